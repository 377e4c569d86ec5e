// Frames and log lines handed over from worker threads.
#include <QComboBox>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <atomic>
#include <thread>

#include "Envelope.h"
#include "MainWindowFixture.h"
#include "Part.h"
#include "PtyPair.h"

namespace {

using WorkerThreads = MainWindowFixture;

// Four threads each send 150 frames and 150 log lines at once; the test checks that no frame is
// split or mixed with another and that each thread's order survives.
TEST_F(WorkerThreads, FramesArriveWholeAndLogLinesInOrder) {
  PtyPair pty;
  MainWindow* w = start();
  part<QComboBox>(w, "cbb_comname")->setEditText(pty.slavePath());
  part<QComboBox>(w, "cbb_baud")->setEditText("921600");
  QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
  ASSERT_TRUE(w->Link_OK());

  constexpr int kThreads = 4;
  constexpr int kFrames = 150;
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([t, &done] {
      for (int i = 0; i < kFrames; ++i) {
        // An 18-byte payload makes a 23-byte frame: two header bytes, a sender byte of 0x10 plus
        // the thread, one more byte, the payload from offset 4, and the sum at offset 22.
        std::vector<uint8_t> payload(18, static_cast<uint8_t>(t));
        payload[0] = static_cast<uint8_t>(i);
        const std::vector<uint8_t> f = orv::buildUplink(static_cast<uint8_t>(0x10 + t), payload);
        LinkSend(QByteArray(reinterpret_cast<const char*>(f.data()), qsizetype(f.size())));
        AddLog(QStringLiteral("w%1 %2").arg(t).arg(i));
      }
      ++done;
    });
  }
  QByteArray received;
  ASSERT_TRUE(waitUntil(
      [&] {
        // With minBytes 0 and 5 ms, each poll takes what is waiting and returns at the first empty
        // read, so the condition is checked often. The loop ends once all four workers are done
        // and 4 × 150 × 23 = 13800 bytes have arrived.
        received += pty.read(0, 5);
        return done == kThreads && received.size() >= kThreads * kFrames * 23;
      },
      20000));
  for (auto& th : workers) th.join();
  // Runs pending events once more before the log panel is read.
  QCoreApplication::processEvents();

  // Every 23-byte frame is whole: walk them in order and check each sum and body.
  ASSERT_EQ(received.size(), kThreads * kFrames * 23);
  std::vector<int> next(kThreads, 0);
  const auto* p = reinterpret_cast<const uint8_t*>(received.constData());
  for (int k = 0; k < kThreads * kFrames; ++k, p += 23) {
    ASSERT_EQ(p[0], 0xAA);
    ASSERT_EQ(p[1], 0xAF);
    // Turns the sender byte back into a thread index; a value outside 0 to 3 means the walk has
    // lost frame alignment.
    const int t = p[2] - 0x10;
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    // Frames of different threads may interleave, but each thread's frame numbers must rise by one
    // from 0.
    EXPECT_EQ(p[4], next[t]++) << "frames of one sender stay in order";
    EXPECT_EQ(p[22], orv::frameSum(p, 22));
    for (int b = 5; b < 22; ++b) ASSERT_EQ(p[b], t);
  }
  EXPECT_EQ(w->link().TX_BYTES.load(), kThreads * kFrames * 23);

  // Each worker's lines reach the log in the order it wrote them.
  const QStringList log = logLines();
  for (int t = 0; t < kThreads; ++t) {
    int expected = 0;
    for (const QString& line : log) {
      // The trailing space keeps one worker's prefix from matching another's lines.
      if (line.startsWith(QStringLiteral("w%1 ").arg(t))) {
        EXPECT_EQ(line, QStringLiteral("w%1 %2").arg(t).arg(expected++));
      }
    }
    EXPECT_EQ(expected, kFrames);
  }
}

TEST_F(WorkerThreads, CancelledWorkerSendsAndLogsNothingMore) {
  PtyPair pty;
  MainWindow* w = start();
  part<QComboBox>(w, "cbb_comname")->setEditText(pty.slavePath());
  QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
  ASSERT_TRUE(w->Link_OK());
  auto cancel = std::make_shared<std::atomic<bool>>(true);
  bool sent = true;
  std::thread worker([&] {
    // The flag is already true before the worker registers it, so the next send and log on this
    // thread are refused.
    setCurrentWorkerCancel(cancel);
    sent = LinkSend("late");
    AddLog("late line");
  });
  worker.join();
  QCoreApplication::processEvents();
  EXPECT_FALSE(sent);
  EXPECT_FALSE(logLines().contains("late line"));
  // Waits the whole 100 ms; any byte read means the cancelled send reached the port.
  EXPECT_TRUE(pty.read(0, 100).isEmpty());
}

}  // namespace
