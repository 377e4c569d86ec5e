// What the user sees at the bench while the link changes under the program: stale telemetry
// is greyed, the error light counts real errors only, a replay does not silently take the port.
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "GlyphStatus.h"
#include "InstrumentPage.h"
#include "MainWindowFixture.h"
#include "MavlinkPage.h"
#include "OnOffSlider.h"
#include "PageControl.h"
#include "Part.h"
#include "PtyPair.h"
#include "SessionControl.h"
#include "SimProcess.h"

namespace {

QByteArray frame(uint8_t fn, const QByteArray& payload) {
  QByteArray f;
  f.append(char(0xAA)).append(char(0xAA)).append(char(fn)).append(char(payload.size()));
  f += payload;
  uint8_t sum = 0;
  for (char c : f) sum = uint8_t(sum + uint8_t(c));
  return f.append(char(sum));
}
QByteArray armedStatus() { return frame(0x01, QByteArray(12, '\0') + char(0xA1)); }

class AtTheBench : public MainWindowFixture {
 protected:
  void openOn(const QString& device) {
    ASSERT_TRUE(openLinkOn(device)->Link_OK()) << messages.join('\n').toStdString();
  }
  /// Runs status steps until the error light shows the given image.
  bool lightBecomes(int image) {
    return waitUntil(
        [&] {
          window->tim_listItems1Timer();
          return part<GlyphStatus>(window, "RzGlyphStatus_dataerror")->imageIndex() == image;
        },
        3000);
  }
  bool showsStale() const {
    return !part<QLabel>(window, "lbl_nodata")->isHidden() &&
           !part<GlyphStatus>(window, "RzGlyphStatus_armed")->isEnabled();
  }
  bool showsLive() const {
    return part<QLabel>(window, "lbl_nodata")->isHidden() &&
           part<GlyphStatus>(window, "RzGlyphStatus_armed")->isEnabled();
  }
  QString log() const { return logLines().join('\n'); }
};

// After an unplug, or when no frame came for more than a second, the status bar and the
// instruments show the last values greyed with "无数据"; fresh frames bring them back.
TEST_F(AtTheBench, StaleTelemetryIsGreyedUntilFreshFramesArrive) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  MainWindow* w = start();
  w->tim_listItems1Timer();
  EXPECT_TRUE(showsStale());  // no link yet
  openOn(pty.slavePath());
  ASSERT_TRUE(pty.write(armedStatus()));
  ASSERT_TRUE(waitUntil([&] { return showsLive(); }, 3000));
  EXPECT_EQ(part<GlyphStatus>(w, "RzGlyphStatus_armed")->caption(), QStringLiteral("解锁"));
  // The instruments page greys its side too while it is shown.
  part<PageControl>(w, "RzPageControl_form")
      ->setCurrentWidget(
          part<PageControl>(w, "RzPageControl_form")->findChild<QWidget*>("TabSheet_state"));
  InstrumentPage* inst = w->page<InstrumentPage>();

  // Silence for more than a second.
  ASSERT_TRUE(waitUntil([&] { return showsStale(); }, 3000));
  EXPECT_EQ(part<GlyphStatus>(w, "RzGlyphStatus_armed")->caption(),
            QStringLiteral("解锁"));  // kept, but grey
  if (w->activeTabCaption() == QStringLiteral("飞控状态")) {
    inst->tim_uiTimer();
    EXPECT_FALSE(inst->lbl_nodata->isHidden());
  }
  ASSERT_TRUE(pty.write(armedStatus()));
  ASSERT_TRUE(waitUntil([&] { return showsLive(); }, 3000));
  if (w->activeTabCaption() == QStringLiteral("飞控状态")) {
    inst->tim_uiTimer();
    EXPECT_TRUE(inst->lbl_nodata->isHidden());
  }

  // Unplugged: stale at the next step, without waiting a second.
  pty.closeMaster();
  ASSERT_TRUE(waitUntil([&] { return !w->Link_OK(); }, 5000));
  w->tim_listItems1Timer();
  EXPECT_TRUE(showsStale());
}

// MAVLink messages on the same line are no errors: the light stays green on a healthy line,
// and bytes that are neither frames nor MAVLink are counted in its tooltip.
TEST_F(AtTheBench, TheErrorLightCountsRealErrorsOnlyWithMavlinkOnTheLine) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--mavlink"})) << sim.stderrText().toStdString();
  MainWindow* w = start();
  part<OnOffSlider>(w, "sSlider_mavlink")->setOn(true);
  openOn(sim.device());
  ASSERT_TRUE(
      waitUntil([&] { return w->page<MavlinkPage>() && w->receive().RX_BYTES > 4000; }, 8000));
  QTest::qWait(1200);  // past whatever was cut at the open
  const int64_t unknownBefore = w->receive().unknownByteCount();
  int red = 0;
  for (int i = 0; i < 30; ++i) {
    QTest::qWait(50);
    w->tim_listItems1Timer();
    if (part<GlyphStatus>(w, "RzGlyphStatus_dataerror")->imageIndex() == 6) ++red;
  }
  EXPECT_EQ(red, 0) << part<GlyphStatus>(w, "RzGlyphStatus_dataerror")->toolTip().toStdString();
  EXPECT_EQ(w->receive().unknownByteCount(), unknownBefore);
  EXPECT_EQ(w->receive().sumErrorCount(), 0);
  sim.stop();
}

TEST_F(AtTheBench, BytesThatAreNoFrameTurnTheLightRedAndAreCounted) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  MainWindow* w = start();
  openOn(pty.slavePath());
  ASSERT_TRUE(pty.write(armedStatus()));
  ASSERT_TRUE(lightBecomes(7));
  QByteArray bad = armedStatus();
  bad[bad.size() - 1] = char(bad.back() + 1);  // a sum error
  ASSERT_TRUE(pty.write(QByteArray("\x12\x34\x56", 3) + bad + armedStatus()));
  ASSERT_TRUE(waitUntil([&] { return w->receive().sumErrorCount() == 1; }, 3000));
  w->tim_listItems1Timer();
  EXPECT_EQ(part<GlyphStatus>(w, "RzGlyphStatus_dataerror")->imageIndex(), 6);
  EXPECT_GE(w->receive().unknownByteCount(), 3);
  EXPECT_TRUE(part<GlyphStatus>(w, "RzGlyphStatus_dataerror")
                  ->toolTip()
                  .contains(QStringLiteral("校验错误的数据帧1个")))
      << part<GlyphStatus>(w, "RzGlyphStatus_dataerror")->toolTip().toStdString();
  // A second later, with good frames only, it is green again.
  QTest::qWait(1100);
  ASSERT_TRUE(pty.write(armedStatus()));
  ASSERT_TRUE(lightBecomes(7));
}

// Starting a replay while the link is open asks first; the log says the port was closed; ending
// the replay offers the link back.
TEST_F(AtTheBench, AReplayAsksBeforeItClosesTheLinkAndOffersItBack) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  MainWindow* w = start();
  openOn(pty.slavePath());
  SessionControl* s = w->session();
  const QString sample = QStringLiteral(ORV_TEST_DATA "/sessions/sim-4s.orvs");
  // Refused: nothing changes.
  EXPECT_FALSE(s->startReplay(sample));
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions[0].contains(pty.slavePath())) << questions[0].toStdString();
  EXPECT_TRUE(w->Link_OK());
  EXPECT_FALSE(s->isReplaying());
  // Agreed: the port closes and the log says so.
  answers << 0;
  ASSERT_TRUE(s->startReplay(sample));
  EXPECT_FALSE(w->Link_OK());
  EXPECT_TRUE(s->isReplaying());
  EXPECT_TRUE(log().contains(QStringLiteral("串口%1已关闭，开始回放会话").arg(pty.slavePath())))
      << log().toStdString();
  // "结束回放" offers the link back; yes reopens it at its rate.
  answers << 0;
  QTest::mouseClick(s->btn_replay_stop, Qt::LeftButton);
  ASSERT_EQ(questions.size(), 3);
  EXPECT_TRUE(questions[2].contains(QStringLiteral("重新打开"))) << questions[2].toStdString();
  EXPECT_TRUE(w->Link_OK());
  EXPECT_EQ(part<QComboBox>(w, "cbb_baud")->currentText(), "115200");
}

}  // namespace
