// Faults that only show with the whole program on a real link: what a page does in reaction to
// received data must never feed the receive path again from inside it.
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "CsvRecordingPage.h"
#include "Envelope.h"
#include "MainWindowFixture.h"
#include "Part.h"
#include "PtyPair.h"

namespace {

QByteArray statusFrame(int16_t roll) {
  QByteArray f;
  const uint8_t payload[13] = {
      uint8_t(roll >> 8), uint8_t(roll), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA1};
  f.append(char(0xAA)).append(char(0xAA)).append(char(0x01)).append(char(13));
  f.append(reinterpret_cast<const char*>(payload), 13);
  uint8_t sum = 0;
  for (char c : f) sum = uint8_t(sum + uint8_t(c));
  return f.append(char(sum));
}

class ReceivePathFaults : public MainWindowFixture {};

// Recording to a full disk while frames stream: the failure is shown once the chunk is done.
// The message handler runs an event loop as a modal box does; the parser must never be entered
// again from inside that, and it goes on decoding afterwards.
TEST_F(ReceivePathFaults, CsvRecordingToAFullDiskWhileFramesStream) {
  if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  setMessageHandler([this](MessageKind, const QString& text) {
    messages << text;
    QEventLoop modal;
    QTimer::singleShot(300, &modal, &QEventLoop::quit);
    modal.exec();
  });
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  MainWindow* w = openLinkOn(pty.slavePath(), "921600");
  ASSERT_TRUE(w->Link_OK()) << messages.join('\n').toStdString();

  CsvRecordingPage* csv = w->page<CsvRecordingPage>();
  for (QCheckBox* c : csv->sCheckBox) c->setChecked(true);
  csv->edt_saveaddr->setText("/dev/full");
  csv->cbb_writeevt->setCurrentText("Angle-ROL");
  QTest::mouseClick(csv->btn_begin, Qt::LeftButton);
  ASSERT_TRUE(csv->recording()) << messages.join('\n').toStdString();

  // About two seconds of STATUS frames in bursts, far more rows than any buffer holds.
  int16_t roll = 0;
  for (int burst = 0; burst < 100; ++burst) {
    QByteArray b;
    for (int k = 0; k < 40; ++k) b += statusFrame(++roll);
    ASSERT_TRUE(pty.write(b));
    QTest::qWait(20);
  }
  ASSERT_TRUE(waitUntil([&] { return !csv->recording() && !messages.isEmpty(); }, 10000));
  ASSERT_TRUE(waitUntil(
      [&] { return w->state().tele.ANGLE_X == static_cast<float>(roll / 100.0L); }, 10000))
      << w->state().tele.ANGLE_X;
  EXPECT_EQ(w->receive().parser().reentries(), 0u);
  EXPECT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
  EXPECT_TRUE(messages.value(0).contains("/dev/full")) << messages.value(0).toStdString();
  EXPECT_TRUE(QFileInfo::exists("/dev/full"));  // a device is written to, never replaced
  // Still decoding.
  ASSERT_TRUE(pty.write(statusFrame(-1234)));
  EXPECT_TRUE(waitUntil([&] { return w->state().tele.ANGLE_X == -12.34f; }, 5000));
}

}  // namespace
