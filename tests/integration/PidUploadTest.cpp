// The acknowledged PID upload over a real serial line, with the test as the flight controller.
#include <QToolButton>
#include <algorithm>

#include "AckGuard.h"
#include "AckLinkFixture.h"
#include "FcSettingsPage.h"
#include "PidRowIndicator.h"
#include "PidSpinBox.h"
#include "UiMessages.h"
#include "UplinkSend.h"

namespace {

QString startText(int n) { return QStringLiteral("发送PID数据帧%1....").arg(n); }
QString okText(int n) { return QStringLiteral("PID数据帧%1发送成功！").arg(n); }
QString timeoutText(int a) { return QStringLiteral("等待校验数据超时，重试%1").arg(a); }
QString mismatchText(int a) { return QStringLiteral("校验出错，重试%1").arg(a); }
const QString kFailText = QStringLiteral("发送失败!");

QStringList fullUploadLog() {
  QStringList l;
  for (int n = 1; n <= 6; ++n) l << startText(n) << okText(n);
  return l;
}

uint8_t fn(const QByteArray& frame) { return static_cast<uint8_t>(frame[2]); }
int valueAt(const QByteArray& frame, int k) {
  return static_cast<uint8_t>(frame[4 + 2 * k]) * 256 + static_cast<uint8_t>(frame[5 + 2 * k]);
}

class PidUploadTest : public AckLinkFixture {
 protected:
  void SetUp() override {
    AckLinkFixture::SetUp();
    m_savedTimeout = ACK_TIMEOUT.load();
    page = std::make_unique<FcSettingsPage>(host);
    hooks.onPidFrame = [this](int n, const int16_t(&v)[9]) { page->setPidFrameValues(n, v); };
    // These tests write whatever the boxes hold: the question before a blind write says yes.
    m_oldQuestion = setQuestionHandler([](const QString&, const QStringList&, int) { return 0; });
  }
  void TearDown() override {
    setQuestionHandler(m_oldQuestion);
    page.reset();  // joins any upload still running
    ACK_TIMEOUT = m_savedTimeout;
    AckLinkFixture::TearDown();
  }

  void clickWrite() { page->btn_write_set->click(); }
  bool uploadEnded(int timeoutMs = 5000) {
    return waitFor([this] { return !page->uploader().isRunning(); }, timeoutMs);
  }
  PidSpinBox* box(int row, int col) { return page->spe_pid[row - 1][col]; }
  PidRowIndicator* dot(int row) { return page->ind_pid[row - 1]; }
  void expectRows(int first, int last, PidFrameState state) {
    for (int r = first; r <= last; ++r) EXPECT_EQ(dot(r)->state(), state) << "row " << r;
  }

  std::unique_ptr<FcSettingsPage> page;

 private:
  int m_savedTimeout = 1000;
  QuestionHandler m_oldQuestion;
};

TEST_F(PidUploadTest, SixFramesGoOutInTurnEachCarryingTheValuesShownWhenItIsBuilt) {
  box(1, 0)->setValue(300);
  box(18, 2)->setValue(65535);
  box(4, 0)->setValue(1);
  onFrame = [this](const QByteArray& f) {
    // The user edits row 4 while frame 1 is on the wire: frame 2 must carry the new value.
    if (fn(f) == 0x10) box(4, 0)->setValue(777);
    ackFrame(f);
  };
  clickWrite();
  expectRows(1, 18, PidFrameState::Pending);
  ASSERT_TRUE(uploadEnded());

  EXPECT_EQ(log(), fullUploadLog());
  ASSERT_EQ(frames.size(), 6);
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(fn(frames[n - 1]), 0x0F + n);
  EXPECT_EQ(frames[0].mid(4, 2), QByteArray("\x01\x2C", 2));
  EXPECT_EQ(valueAt(frames[1], 0), 777);
  EXPECT_EQ(frames[5].mid(20, 2), QByteArray("\xFF\xFF", 2));
  expectRows(1, 18, PidFrameState::Acked);
  EXPECT_EQ(ackGuard().owner(), AckUser::None);
}

TEST_F(PidUploadTest, NoReplyGivesFiveTimeoutsThenFailureAndNothingMore) {
  ACK_TIMEOUT = 60;
  clickWrite();
  ASSERT_TRUE(uploadEnded());

  EXPECT_EQ(log(), (QStringList{startText(1), timeoutText(1), timeoutText(2), timeoutText(3),
                                timeoutText(4), timeoutText(5), kFailText}));
  ASSERT_EQ(frames.size(), 5);
  for (const QByteArray& f : frames) EXPECT_EQ(f, frames[0]);
  EXPECT_EQ(fn(frames[0]), 0x10);
  expectRows(1, 3, PidFrameState::Failed);
  expectRows(4, 18, PidFrameState::Skipped);
}

TEST_F(PidUploadTest, AckWithTheWrongValueIsRetried) {
  // All values 0: frame 1's sum is 0x7B, and BA 01 7B is not BA 00 7B.
  int copiesOfFrame1 = 0;
  onFrame = [&](const QByteArray& f) {
    if (fn(f) == 0x10 && ++copiesOfFrame1 == 1) return ack(0x017B);
    ackFrame(f);
  };
  clickWrite();
  ASSERT_TRUE(uploadEnded());

  QStringList expected = fullUploadLog();
  expected.insert(1, mismatchText(1));
  EXPECT_EQ(log(), expected);
  EXPECT_EQ(copiesOfFrame1, 2);
}

TEST_F(PidUploadTest, LateAckAnswersTheNextAttemptAtOnce) {
  // Nothing answers frame 1's first copy, so its short wait times out for certain. Its reply
  // comes in just after that timeout, before attempt 2 is even sent (the timeout line and the
  // send reach the GUI thread in this order). It stays signalled and answers attempt 2's wait
  // at once: the peer never acknowledges that second copy, and from then on an unanswered wait
  // would run for a minute and fail the upload's deadline instead of adding a line.
  ACK_TIMEOUT = 100;
  int copiesOfFrame1 = 0;
  onFrame = [&](const QByteArray& f) {
    if (fn(f) == 0x10) {
      ++copiesOfFrame1;
      return;
    }
    ackFrame(f);
  };
  linkHost.onLog = [this](const QString& line) {
    if (line != timeoutText(1)) return;
    ACK_TIMEOUT = 60000;
    receiveNow(0xF0, {0xBA, 0x00, 0x7B});  // all values 0: frame 1's sum is 0x7B
  };
  clickWrite();
  ASSERT_TRUE(uploadEnded(20000)) << log().join('\n').toStdString();

  QStringList expected = fullUploadLog();
  expected.insert(1, timeoutText(1));
  EXPECT_EQ(log(), expected);
  EXPECT_EQ(copiesOfFrame1, 2);
  expectRows(1, 18, PidFrameState::Acked);
}

TEST_F(PidUploadTest, AnAckLeftSignalledAnswersTheNextWaitEvenOfTheNextFrame) {
  // The event is reset only after a wait that found it set, never before a send: an extra
  // acknowledgement of frame 1 that is in before frame 2 goes out answers frame 2's first wait
  // (with frame 1's value, so frame 2 goes out again) instead of being lost.
  int copiesOfFrame2 = 0;
  onFrame = [&](const QByteArray& f) {
    if (fn(f) == 0x11 && ++copiesOfFrame2 == 1) return;
    ackFrame(f);
  };
  QObject::connect(&page->uploader(), &PidUploader::frameStateChanged, page.get(),
                   [this](int n, PidFrameState state, const orv::PidFrameValues&) {
                     if (n == 2 && state == PidFrameState::Sending)
                       receiveNow(0xF0, {0xBA, 0x00, 0x7B});
                   });
  clickWrite();
  ASSERT_TRUE(uploadEnded());

  QStringList expected = fullUploadLog();
  expected.insert(3, mismatchText(1));
  EXPECT_EQ(log(), expected);
  EXPECT_EQ(copiesOfFrame2, 2);
}

TEST_F(PidUploadTest, PortLostDuringTheUploadEndsItAsAFailure) {
  // The cable is pulled as frame 1 reaches the flight controller. Whether the program notices
  // the lost port or a failed write first, the log says so, the upload ends with the failure
  // line, and no frame is reported sent.
  onFrame = [this](const QByteArray&) { pty.closeMaster(); };
  clickWrite();
  ASSERT_TRUE(uploadEnded(20000)) << log().join('\n').toStdString();

  const QStringList& l = log();
  ASSERT_FALSE(l.isEmpty());
  EXPECT_EQ(l.first(), startText(1));
  EXPECT_EQ(l.last(), kFailText) << l.join('\n').toStdString();
  EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const QString& line) {
    return line.contains(QStringLiteral("已断开")) ||
           line == QStringLiteral("发送失败,请检查串口!!");
  })) << l.join('\n').toStdString();
  for (int n = 1; n <= 6; ++n) EXPECT_FALSE(l.contains(okText(n))) << n;
  EXPECT_FALSE(l.contains(startText(2)));
  EXPECT_FALSE(services->ComPort1->isOpen());
  expectRows(1, 3, PidFrameState::Failed);
  expectRows(4, 18, PidFrameState::Skipped);
  EXPECT_EQ(ackGuard().owner(), AckUser::None);
}

TEST_F(PidUploadTest, SecondClickStopsTheFirstUploadWhichSendsAndLogsNothingMore) {
  // A long timeout: were the first upload not stopped, it would hold the line for seconds and
  // then log its timeout.
  ACK_TIMEOUT = 5000;
  box(1, 0)->setValue(1);
  int ackFrom = 1 << 30;
  onFrame = [&](const QByteArray& f) {
    if (frames.size() > ackFrom) ackFrame(f);
  };
  clickWrite();
  ASSERT_TRUE(waitFor([&] { return frames.size() == 1; }));
  box(1, 0)->setValue(2);
  ackFrom = frames.size();
  clickWrite();
  ASSERT_TRUE(uploadEnded(4000));

  QStringList expected = fullUploadLog();
  expected.prepend(startText(1));  // all the first upload said
  EXPECT_EQ(log(), expected);
  ASSERT_EQ(frames.size(), 7);
  EXPECT_EQ(valueAt(frames[0], 0), 1);
  EXPECT_EQ(valueAt(frames[1], 0), 2);
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(fn(frames[n]), 0x0F + n);
  expectRows(1, 18, PidFrameState::Acked);
}

TEST_F(PidUploadTest, FirmwareUpgradeAndPidUploadExcludeEachOther) {
  ASSERT_TRUE(ackGuard().tryAcquire(AckUser::Firmware));
  clickWrite();
  EXPECT_FALSE(page->uploader().isRunning());
  EXPECT_EQ(log(), QStringList{QStringLiteral("固件升级正在进行，暂不能写入PID参数")});
  ackGuard().release(AckUser::Firmware);

  ACK_TIMEOUT = 5000;  // stays on frame 1 until stopped
  clickWrite();
  ASSERT_TRUE(waitFor([&] { return frames.size() == 1; }));
  EXPECT_FALSE(ackGuard().tryAcquire(AckUser::Firmware));
  EXPECT_EQ(ackGuard().owner(), AckUser::PidUpload);

  stopAllUploads();  // what the main window does when it closes
  EXPECT_TRUE(uploadEnded(1000));
  EXPECT_EQ(ackGuard().owner(), AckUser::None);
  EXPECT_EQ(log().mid(1), QStringList{startText(1)});
  EXPECT_EQ(services->TX_BYTES.load(), 23);
}

TEST_F(PidUploadTest, WriteWithTheLinkClosedDoesNothing) {
  services->Link_OK = false;
  clickWrite();
  EXPECT_FALSE(page->uploader().isRunning());
  EXPECT_TRUE(log().isEmpty());
  EXPECT_EQ(ackGuard().owner(), AckUser::None);
  EXPECT_EQ(services->TX_BYTES.load(), 0);
}

TEST_F(PidUploadTest, ReadBackThatDiffersFromTheWriteMarksItsRows) {
  box(1, 0)->setValue(65535);  // comes back as −1: the same 16 bits, no difference
  box(2, 1)->setValue(40);
  box(3, 2)->setValue(7);
  onFrame = [this](const QByteArray& f) { ackFrame(f); };
  clickWrite();
  ASSERT_TRUE(uploadEnded());

  // Frame 1 read back: row 2's I is 41 instead of 40, the rest as written.
  sendDownlink(0x10, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 41, 0, 0, 0, 0, 0, 0, 0, 7});
  ASSERT_TRUE(waitFor([&] { return box(2, 1)->value() == 41; }));
  EXPECT_EQ(box(1, 0)->value(), -1);
  EXPECT_FALSE(dot(1)->mismatch());
  EXPECT_TRUE(dot(2)->mismatch());
  EXPECT_TRUE(dot(2)->toolTip().contains(QStringLiteral("I 写入40，读回41")))
      << dot(2)->toolTip().toStdString();
  EXPECT_FALSE(dot(3)->mismatch());

  // Writing again confirms the shown values and clears the mark.
  clickWrite();
  ASSERT_TRUE(uploadEnded());
  EXPECT_FALSE(dot(2)->mismatch());
}

}  // namespace
