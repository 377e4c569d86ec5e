// The program against the flight-controller simulator on a real pseudo-terminal.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSerialPort>
#include <QTest>
#include <QToolButton>

#include "FcSettingsPage.h"
#include "GlyphStatus.h"
#include "GradientBar.h"
#include "InstrumentMath.h"
#include "InstrumentPage.h"
#include "MainWindowFixture.h"
#include "NumericEdit.h"
#include "PageControl.h"
#include "Part.h"
#include "PidSpinBox.h"
#include "PtyPair.h"
#include "SimProcess.h"
#include "UplinkSend.h"

namespace {

class SimulatorPeer : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    m_savedTimeout = ACK_TIMEOUT.load();
  }
  void TearDown() override {
    ACK_TIMEOUT = m_savedTimeout;
    MainWindowFixture::TearDown();
    sim.stop();
  }
  /// Starts the simulator and opens the program's link on it.
  void connectTo(const QStringList& simOptions) {
    ASSERT_TRUE(sim.start(simOptions)) << sim.stderrText().toStdString();
    MainWindow* w = window ? window.get() : start();
    part<QComboBox>(w, "cbb_comname")->setEditText(sim.device());
    part<QComboBox>(w, "cbb_baud")->setEditText("115200");
    QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
    ASSERT_TRUE(w->Link_OK()) << messages.join('\n').toStdString();
  }
  bool logHas(const QString& line) const { return logLines().contains(line); }
  int pidValue(int row, int term) const {
    return window->page<FcSettingsPage>()->spe_pid[row - 1][term]->value();
  }

  SimProcess sim;
  int m_savedTimeout = 1000;
};

TEST_F(SimulatorPeer, LiveTelemetryReachesTheRecordAndTheStatusBar) {
  connectTo({});
  MainWindow* w = window.get();
  ASSERT_TRUE(waitUntil([&] { return w->state().tele.PLANE_VOTAGE > 10.0f; }, 5000));
  const float yaw = w->state().tele.ANGLE_Z;
  const int64_t rx = w->receive().RX_BYTES;
  ASSERT_TRUE(waitUntil([&] { return w->receive().RX_BYTES > rx + 2000; }, 5000));
  EXPECT_FALSE(w->receive().parser().DATA_ERROR);
  EXPECT_TRUE(w->state().tele.FLY_ARMED);
  EXPECT_GT(w->state().tele.ACC_Z, 0);
  EXPECT_NE(w->state().tele.Gps_Data.Latitude, 0.0);
  EXPECT_GT(w->state().tele.MOTO_PWM_1, 0);
  EXPECT_NE(w->state().tele.ANGLE_Z, yaw) << "the craft turns slowly";
  w->tim_listItems1Timer();
  EXPECT_EQ(part<GlyphStatus>(w, "RzGlyphStatus_armed")->caption(), QStringLiteral("解锁"));
}

TEST_F(SimulatorPeer, ReadRequestFillsThePidRowsAndAnUploadIsAcknowledged) {
  connectTo({});
  QTest::mouseClick(window->page<FcSettingsPage>()->btn_read_set, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return pidValue(1, 0) == 150; }, 5000));
  ASSERT_TRUE(waitUntil([&] { return pidValue(11, 0) == 100; }, 5000));
  EXPECT_EQ(pidValue(1, 2), 300);
  EXPECT_EQ(pidValue(3, 0), 200);
  EXPECT_EQ(pidValue(7, 1), 10);

  window->page<FcSettingsPage>()->spe_pid[0][0]->setValue(321);     // row 1 P
  window->page<FcSettingsPage>()->spe_pid[17][2]->setValue(65535);  // row 18 D
  QTest::mouseClick(window->page<FcSettingsPage>()->btn_write_set, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return logHas(QStringLiteral("PID数据帧6发送成功！")); }, 10000))
      << logLines().join('\n').toStdString();
  for (int n = 1; n <= 6; ++n)
    EXPECT_TRUE(logHas(QStringLiteral("PID数据帧%1发送成功！").arg(n))) << n;
  EXPECT_FALSE(logHas(QStringLiteral("发送失败!")));

  // The simulator stored the rows: reading them back shows the written values.
  window->page<FcSettingsPage>()->spe_pid[0][0]->setValue(0);
  QTest::mouseClick(window->page<FcSettingsPage>()->btn_read_set, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return pidValue(1, 0) == 321; }, 5000));
  EXPECT_EQ(pidValue(18, 2), -1);  // read back signed
}

TEST_F(SimulatorPeer, DroppedAcknowledgementsGiveTheRetryLines) {
  ACK_TIMEOUT = 150;
  connectTo({"--ack-drop", "1"});
  answers << 0;  // write without reading first
  QTest::mouseClick(window->page<FcSettingsPage>()->btn_write_set, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return logHas(QStringLiteral("发送失败!")); }, 10000));
  QStringList expected = {QStringLiteral("发送PID数据帧1....")};
  for (int a = 1; a <= 5; ++a) expected << QStringLiteral("等待校验数据超时，重试%1").arg(a);
  expected << QStringLiteral("发送失败!");
  const QStringList log = logLines();
  EXPECT_EQ(log.mid(log.indexOf(expected[0])), expected);
  EXPECT_FALSE(logHas(QStringLiteral("发送PID数据帧2....")));
}

TEST_F(SimulatorPeer, CorruptedAcknowledgementIsACheckError) {
  // Every acknowledgement arrives, so the default timeout costs nothing and never runs out
  // before a reply that the receive pump has yet to read.
  connectTo({"--ack-corrupt", "1"});
  answers << 0;  // write without reading first
  QTest::mouseClick(window->page<FcSettingsPage>()->btn_write_set, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return logHas(QStringLiteral("发送失败!")); }, 10000));
  for (int a = 1; a <= 5; ++a) EXPECT_TRUE(logHas(QStringLiteral("校验出错，重试%1").arg(a))) << a;
}

TEST_F(SimulatorPeer, UnpluggedSimulatorClosesThePort) {
  // The simulator's clock to the unplug starts with it: the window is up before, so that only
  // opening the port has to fit in before the unplug, however slowly a loaded machine builds it.
  MainWindow* w = start();
  connectTo({"--unplug-after", "2"});
  ASSERT_TRUE(waitUntil([&] { return !w->link().ComPort1->isOpen(); }, 20000));
  EXPECT_TRUE(logLines().last().contains(QStringLiteral("已断开")));
  // The link shows closed at once, so one click opens it again.
  EXPECT_FALSE(w->Link_OK());
  EXPECT_EQ(part<QToolButton>(w, "btn_link")->text(), QStringLiteral("打开连接"));
}

TEST_F(SimulatorPeer, InstrumentPageFollowsTheCraftAndItsCaptionsCalibrate) {
  connectTo({});
  MainWindow* w = window.get();
  PageControl* tabs = part<PageControl>(w, "RzPageControl_form");
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->tabText(i) == QStringLiteral("飞控状态")) tabs->setCurrentIndex(i);
  InstrumentPage* page = w->page<InstrumentPage>();
  ASSERT_TRUE(
      waitUntil([&] { return page->RzLabel_armed->text() == QStringLiteral("解锁"); }, 5000));
  const QString yaw = page->RzLabel_fast_yaw->text();
  ASSERT_TRUE(waitUntil([&] { return page->RzLabel_fast_yaw->text() != yaw; }, 5000))
      << "the model turns";
  EXPECT_GT(page->nbe_moto[0]->value(), 0);
  EXPECT_GT(page->prs_moto[0]->value(), 0);
  EXPECT_GT(page->nbe_acc_z->value(), 3000);
  page->tim_uiTimer();
  EXPECT_EQ(page->edt_gps_sta->text(), instrument::fixStateText(w->state().tele.Gps_Data.Sta));

  // The captions' double clicks go through the settings page's buttons onto the line.
  QString simLog;
  const struct {
    QLabel* label;
    const char* logged;
  } shortcuts[] = {{page->RzLabel19, "calibration: accelerometer"},
                   {page->RzLabel22, "calibration: gyroscope"},
                   {page->RzLabel27, "calibration: compass"}};
  for (const auto& s : shortcuts) {
    QTest::mouseDClick(s.label, Qt::LeftButton);
    EXPECT_TRUE(waitUntil(
        [&] {
          simLog += sim.stderrText();
          return simLog.contains(QLatin1String(s.logged));
        },
        5000))
        << s.logged << "\n"
        << simLog.toStdString();
  }
}

}  // namespace
