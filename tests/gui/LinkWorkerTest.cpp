// The worker plumbing shared by the PID upload and the firmware upgrade.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "LinkWorker.h"

namespace {

struct Owner : LinkWorkerOwner {
  Owner(orv::AckChannel& ack, AckUser user) : LinkWorkerOwner(ack, user, nullptr) {}
  ~Owner() override { stopAll(); }
  using LinkWorkerOwner::adopt;
  using LinkWorkerOwner::holdAck;
  void allEnded() override { ++ends; }
  int ends = 0;
};

// Posts a report, then asks its owner for a value and waits for it.
struct AskingWorker : LinkWorker {
  explicit AskingWorker(QObject* owner) : LinkWorker(owner) {}
  void work() override {
    post([this] { ++reportsDelivered; });
    asking = true;
    int v = 0;
    answered = callOnOwner(
                   [this] {
                     askedOn = QThread::currentThread();
                     return 42;
                   },
                   &v)
                   ? v
                   : 0;
  }
  std::atomic<bool> asking{false};
  std::atomic<int> answered{-1};
  std::atomic<QThread*> askedOn{nullptr};
  int reportsDelivered = 0;  // owner's thread only
};

TEST(LinkWorker, AsksItsOwnerOnTheOwnersThreadAndHandsTheAckPairBackAtTheEnd) {
  orv::AckChannel ack;
  Owner owner(ack, AckUser::PidUpload);
  ASSERT_TRUE(owner.holdAck());
  auto* w = new AskingWorker(&owner);
  owner.adopt(w);
  w->start();
  QTRY_VERIFY(w->answered.load() != -1);
  EXPECT_EQ(w->answered.load(), 42);
  EXPECT_EQ(w->askedOn.load(), QCoreApplication::instance()->thread());
  QTRY_COMPARE(owner.ends, 1);
  EXPECT_EQ(w->reportsDelivered, 1);
  EXPECT_FALSE(owner.isRunning());
  EXPECT_EQ(ackGuard().owner(), AckUser::None);
}

// The owner's thread blocks in stopAll() until the worker has ended, while the worker waits
// for the owner's thread: the cancel must end the wait, and neither the question nor the
// report may run afterwards.
TEST(LinkWorker, ACancelEndsTheWaitForAnOwnerThatIsItselfWaiting) {
  orv::AckChannel ack;
  Owner owner(ack, AckUser::Firmware);
  ASSERT_TRUE(owner.holdAck());
  auto* w = new AskingWorker(&owner);
  owner.adopt(w);
  w->start();
  while (!w->asking.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  owner.stopAll();  // no events are processed here
  EXPECT_TRUE(w->isFinished());
  EXPECT_EQ(w->answered.load(), 0);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(w->askedOn.load(), nullptr);
  EXPECT_EQ(w->reportsDelivered, 0);
  QTRY_COMPARE(owner.ends, 1);
  EXPECT_EQ(ackGuard().owner(), AckUser::None);
}

TEST(LinkWorker, OnlyOneKindOfUserHoldsTheAckPair) {
  orv::AckChannel ack;
  Owner pid(ack, AckUser::PidUpload);
  Owner firmware(ack, AckUser::Firmware);
  ASSERT_TRUE(pid.holdAck());
  EXPECT_TRUE(pid.holdAck());  // held already: no second hold
  EXPECT_FALSE(firmware.holdAck());
  auto* w = new AskingWorker(&pid);
  pid.adopt(w);
  w->start();
  QTRY_COMPARE(pid.ends, 1);
  EXPECT_TRUE(firmware.holdAck());
  EXPECT_FALSE(pid.holdAck());
}

TEST(LinkWorker, AckWaitAnswersTimesOutOrIsCancelled) {
  orv::AckChannel ack;
  ack.Event_GetCheck.set();
  EXPECT_EQ(waitForAck(ack, 1000, nullptr), AckWait::Answered);
  EXPECT_FALSE(ack.Event_GetCheck.isSet()) << "an answer is taken once";
  EXPECT_EQ(waitForAck(ack, 20, nullptr), AckWait::TimedOut);

  std::atomic<bool> cancel{false};
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cancel = true;
    ack.Event_GetCheck.wakeAll();
  });
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(waitForAck(ack, 60000, &cancel), AckWait::Cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
  waker.join();
  // A cancel wins over an answer that is there too.
  ack.Event_GetCheck.set();
  EXPECT_EQ(waitForAck(ack, 1000, &cancel), AckWait::Cancelled);
}

}  // namespace
