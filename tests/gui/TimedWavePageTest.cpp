// The timed waveform page: sampling rounds driven through its timer handler.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "FakeHost.h"
#include "LinkServices.h"
#include "MavlinkPage.h"
#include "ModalProbe.h"
#include "TimedWavePage.h"
#include "TimedWaveSettingsDialog.h"
#include "WaveChart.h"
#include "XYWavePage.h"

namespace {

class Wave3PageTest : public ::testing::Test {
 protected:
  // Each test gets a fresh page built on a FakeHost, so telemetry, the chart store and the
  // settings start from the host's state.
  Wave3PageTest() : page(host) {}
  // Finds the drop-down for source slot n (1-based) by its object name; the drop-down test checks
  // that slots 1 to 20 exist.
  QComboBox* source(int n) {
    return page.findChild<QComboBox*>(QStringLiteral("cbb_wave_%1").arg(n));
  }
  // Samples live in chart1's store, and slot n feeds curve n − 1: the tests read curve 0 after
  // setting source 1.
  orv::SampleStore& store() { return page.chart1->store(); }
  orv::Telemetry& tele() { return host.state().tele; }
  // Calls the timer handler directly n times, so a test runs sampling rounds without waiting for
  // the real timer.
  void rounds(int n) {
    for (int i = 0; i < n; ++i) page.tim1Timer();
  }
  FakeHost host;
  TimedWavePage page;
};

// A link host that only records log lines, so a test can count how often a message was logged;
// errors are dropped.
class LogRecorder : public LinkHost {
 public:
  void appendLog(const QString& text) override { log << text; }
  void reportError(const QString&) override {}
  QStringList log;
};

TEST_F(Wave3PageTest, FullMemoryBudgetStopsSamplingOnceAndKeepsThePoints) {
  LogRecorder logHost;
  LinkServices services(&logHost);
  // Installs the recording services for the whole program; the reset to null at the end clears the
  // pointer before services goes out of scope.
  setLinkServices(&services);
  // 2 << 20 is 2 MiB, which the settings dialog below must report as "上限 2 MB".
  store().setMemoryBudget(2 << 20);
  source(1)->setCurrentText("Ang.rol");
  source(2)->setCurrentText("Acc.x");
  page.nbe_time->setValue(page.nbe_time->maximum());  // the test drives the rounds
  // Starts sampling; the matching click near the end toggles back to paused.
  page.RzButton_beginClick();
  int n = 0;
  // Loops until the store reports full. The cap of a million rounds makes a store that never fills
  // fail at the assertion instead of hanging. The Y value cycles through 0 to 49.
  for (; n < 1000000 && !store().full(); ++n) {
    tele().ANGLE_X = float(n % 50);
    page.tim1Timer();
  }
  ASSERT_TRUE(store().full());
  // The kept count and the last Y become the reference: later rounds and follow steps must neither
  // add points nor replace them.
  const size_t kept = store().size(0);
  ASSERT_GT(kept, 10000u);
  const float lastY = store().y(0, kept - 1);
  rounds(500);
  page.followStep();
  page.followStep();
  EXPECT_EQ(kept, store().size(0));
  EXPECT_EQ(lastY, store().y(0, kept - 1));
  // The limit message must be logged exactly once, not once per round after the store fills; the
  // whole log is printed on failure.
  const QStringList said = logHost.log.filter(QStringLiteral("波形内存已达上限"));
  EXPECT_EQ(1, said.size()) << logHost.log.join('\n').toStdString();
  EXPECT_TRUE(page.lbl_wave_memory->isVisibleTo(&page));
  EXPECT_TRUE(page.lbl_wave_memory->text().contains(QStringLiteral("停止记录")));
  {
    // A settings dialog built on the page reads the same store, so it must show the 2 MB limit and
    // "已满" (full).
    TimedWaveSettingsDialog dialog(page);
    EXPECT_TRUE(dialog.lbl_memory->text().contains(QStringLiteral("上限 2 MB")))
        << dialog.lbl_memory->text().toStdString();
    EXPECT_TRUE(dialog.lbl_memory->text().contains(QStringLiteral("已满")));
  }
  // Clearing makes room: sampling goes on and the label goes.
  page.clearWaves();
  EXPECT_FALSE(page.lbl_wave_memory->isVisibleTo(&page));
  // The sources are still set, so ten rounds after clearing give exactly ten points on curve 0.
  rounds(10);
  EXPECT_EQ(10u, store().size(0));
  page.RzButton_beginClick();
  setLinkServices(nullptr);
}

// All 20 slots start at "Null". Item 10 and the last item 32 pin the order of the list.
TEST_F(Wave3PageTest, DropDownsStartOnNullWithTheFullSourceList) {
  for (int n = 1; n <= 20; ++n) {
    QComboBox* box = source(n);
    ASSERT_NE(nullptr, box) << n;
    EXPECT_EQ(QString("Null"), box->currentText());
    // 33 entries are "Null" plus the 32 named sources that the field test below walks.
    ASSERT_EQ(33, box->count());
    EXPECT_EQ(QString("Ang.rol"), box->itemText(10));
    EXPECT_EQ(QString("flow_m_y"), box->itemText(32));
  }
  QStringList labels;
  for (QLabel* l : page.findChildren<QLabel*>()) labels << l->text();
  EXPECT_TRUE(labels.contains("S-1") && labels.contains("S-20") && labels.contains("刷新间隔/ms"));
  EXPECT_EQ(QString("开始"), page.RzButton_begin->text());
  EXPECT_FALSE(page.tim1->isActive());
  // Qt::PreciseTimer keeps millisecond accuracy, which matters for periods as short as the 1 ms
  // used below.
  EXPECT_EQ(Qt::PreciseTimer, page.tim1->timerType());
  EXPECT_EQ(QString("Series1"), page.chart1->curve(0).title);
}

// X is counted per curve: curve 0 runs 0 to 99, and curve 1 starts again at 0 when its source is
// set at round 50. WAVE_XCNT counts the rounds.
TEST_F(Wave3PageTest, EachCurveCountsItsOwnX) {
  source(1)->setCurrentText("Ang.rol");
  tele().ANGLE_X = 1.5f;
  rounds(50);
  source(2)->setCurrentText("Acc.x");
  tele().ACC_X = -300;
  rounds(50);
  ASSERT_EQ(100u, store().size(0));
  for (size_t i = 0; i < 100; ++i) ASSERT_EQ(double(i), store().x(0, i));  // X = 0 is plotted
  EXPECT_EQ(1.5f, store().y(0, 99));
  ASSERT_EQ(50u, store().size(1));
  EXPECT_EQ(0, store().x(1, 0));  // starts at 0 while curve 0 is at 50
  EXPECT_EQ(-300.0f, store().y(1, 0));
  // 50 + 50 rounds give WAVE_XCNT 100, although curve 1 holds only 50 points.
  EXPECT_EQ(100, page.WAVE_XCNT);

  source(1)->setCurrentText("Null");  // stops curve 0, keeps its points
  rounds(5);
  EXPECT_EQ(100u, store().size(0));
  // Curve 1 keeps going, 50 + 5 = 55 points, and the counter reaches 100 + 5 = 105 even though
  // curve 0 takes no points.
  EXPECT_EQ(55u, store().size(1));
  EXPECT_EQ(105, page.WAVE_XCNT);
}

TEST_F(Wave3PageTest, RoundsWithoutSourcesAddNothing) {
  // Unknown names and the empty string act like "Null": no points are added, and rounds with no
  // sampling source leave WAVE_XCNT at 0.
  for (const char* text : {"Null", "nonsense", ""}) {
    for (int n = 1; n <= 20; ++n) source(n)->setCurrentText(text);
    rounds(10);
    EXPECT_EQ(0u, store().totalPoints()) << text;
    EXPECT_EQ(0, page.WAVE_XCNT) << text;
  }
}

// One round with seven sources checks a sample of names against telemetry fields and against the
// optical-flow data of a MavlinkPage built on the same host.
TEST_F(Wave3PageTest, SourcesReadTheirTelemetryFieldsAndOpticalFlow) {
  tele().GYRO_Z = 12;
  tele().ANGLE_Z = -7.25f;
  tele().RC_AUX6 = 1900;
  tele().MOTO_PWM_8 = 1234;
  tele().RC_PITCH = 1600;
  MavlinkPage mav(host);
  mav.MAV_DATA_optical_flow.flow_comp_m_x = 0.75f;
  mav.MAV_DATA_optical_flow.flow_comp_m_y = -0.5f;
  const std::pair<const char*, float> cases[] = {
      {"Gyr.z", 12},       {"Ang.yaw", -7.25f}, {"Rc_in.aux6", 1900}, {"Pwm_out.8", 1234},
      {"Rc_in.pit", 1600}, {"flow_m_x", 0.75f}, {"flow_m_y", -0.5f},
  };
  // Slot i + 1 lands on curve i, and the check below relies on that.
  for (int i = 0; i < 7; ++i) source(i + 1)->setCurrentText(cases[i].first);
  rounds(1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(cases[i].second, store().y(i, 0)) << cases[i].first;
}

TEST_F(Wave3PageTest, EverySourceOfTheTimedAndTwoDimensionalListsReadsItsOwnField) {
  // Each field holds its own value (its row number): a name wired to another field reads
  // another row's number.
  orv::Telemetry& t = tele();
  MavlinkPage mav(host);
  orv::T_mavlink_optical_flow& flow = mav.MAV_DATA_optical_flow;
  struct Row {
    QString timed, twoD;  // the name in each page's list, empty where a list lacks it
    std::function<void(int)> set;
  };
  // 32 rows for the timed list; only the first 12 also have a name in the two-dimensional list.
  std::vector<Row> rows = {
      {"Acc.x", "ACC-X", [&](int v) { t.ACC_X = v; }},
      {"Acc.y", "ACC-Y", [&](int v) { t.ACC_Y = v; }},
      {"Acc.z", "ACC-Z", [&](int v) { t.ACC_Z = v; }},
      {"Gyr.x", "GYR-X", [&](int v) { t.GYRO_X = v; }},
      {"Gyr.y", "GYR-Y", [&](int v) { t.GYRO_Y = v; }},
      {"Gyr.z", "GYR-Z", [&](int v) { t.GYRO_Z = v; }},
      {"Mag.x", "MAG-X", [&](int v) { t.MAG_X = v; }},
      {"Mag.y", "MAG-Y", [&](int v) { t.MAG_Y = v; }},
      {"Mag.z", "MAG-Z", [&](int v) { t.MAG_Z = v; }},
      {"Ang.rol", "Angle-ROL", [&](int v) { t.ANGLE_X = float(v); }},
      {"Ang.pit", "Angle-PIT", [&](int v) { t.ANGLE_Y = float(v); }},
      {"Ang.yaw", "Angle-YAW", [&](int v) { t.ANGLE_Z = float(v); }},
      {"Rc_in.thr", "", [&](int v) { t.RC_THROT = v; }},
      {"Rc_in.yaw", "", [&](int v) { t.RC_YAW = v; }},
      {"Rc_in.rol", "", [&](int v) { t.RC_ROLL = v; }},
      {"Rc_in.pit", "", [&](int v) { t.RC_PITCH = v; }},
      {"Rc_in.aux1", "", [&](int v) { t.RC_AUX1 = v; }},
      {"Rc_in.aux2", "", [&](int v) { t.RC_AUX2 = v; }},
      {"Rc_in.aux3", "", [&](int v) { t.RC_AUX3 = v; }},
      {"Rc_in.aux4", "", [&](int v) { t.RC_AUX4 = v; }},
      {"Rc_in.aux5", "", [&](int v) { t.RC_AUX5 = v; }},
      {"Rc_in.aux6", "", [&](int v) { t.RC_AUX6 = v; }},
      {"Pwm_out.1", "", [&](int v) { t.MOTO_PWM_1 = v; }},
      {"Pwm_out.2", "", [&](int v) { t.MOTO_PWM_2 = v; }},
      {"Pwm_out.3", "", [&](int v) { t.MOTO_PWM_3 = v; }},
      {"Pwm_out.4", "", [&](int v) { t.MOTO_PWM_4 = v; }},
      {"Pwm_out.5", "", [&](int v) { t.MOTO_PWM_5 = v; }},
      {"Pwm_out.6", "", [&](int v) { t.MOTO_PWM_6 = v; }},
      {"Pwm_out.7", "", [&](int v) { t.MOTO_PWM_7 = v; }},
      {"Pwm_out.8", "", [&](int v) { t.MOTO_PWM_8 = v; }},
      {"flow_m_x", "", [&](int v) { flow.flow_comp_m_x = float(v); }},
      {"flow_m_y", "", [&](int v) { flow.flow_comp_m_y = float(v); }},
  };
  // The 20 user-data rows exist only in the two-dimensional list.
  for (int k = 0; k < 20; ++k)
    rows.push_back({"", QStringLiteral("User_Data%1").arg(k + 1),
                    [&t, k](int v) { t.USER_DATA[k] = float(v); }});
  // Row r holds r + 1: Acc.x is 1, Ang.yaw is 12, User_Data1 is 33.
  for (size_t r = 0; r < rows.size(); ++r) rows[r].set(int(r) + 1);

  QStringList timedNames, twoDNames;
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    // -1 is never a row value, so a lookup that returns true without writing v still fails the
    // equality check.
    double v = -1;
    if (!row.timed.isEmpty()) {
      timedNames << row.timed;
      // Wavesource_value is static and receives the telemetry and the mavlink data as arguments,
      // so it is checked without going through the page's own state.
      EXPECT_TRUE(TimedWavePage::Wavesource_value(row.timed, t, &host.state().mavlink, &v))
          << row.timed.toStdString();
      EXPECT_EQ(double(r + 1), v) << row.timed.toStdString();
    }
    if (!row.twoD.isEmpty()) {
      twoDNames << row.twoD;
      EXPECT_TRUE(XYWavePage::valueOf(row.twoD, t, &v)) << row.twoD.toStdString();
      EXPECT_EQ(double(r + 1), v) << row.twoD.toStdString();
    }
  }
  // The table covers both lists whole (the timed list leads with "Null").
  EXPECT_EQ(TimedWavePage::sourceList().mid(1), timedNames);
  // The two-dimensional list puts the 20 user-data names first and the 12 sensor names after them.
  // Rotating the collected names by 12 produces that order.
  twoDNames = twoDNames.mid(12) + twoDNames.mid(0, 12);
  EXPECT_EQ(XYWavePage::valueNames(), twoDNames);
}

// Slot 1's zoom of 5 times Mag.y = 3 must store 15.
TEST_F(Wave3PageTest, ZoomFactorsApplyToSamples) {
  page.WAVE_ZOOM[0] = 5.0f;
  source(1)->setCurrentText("Mag.y");
  tele().MAG_Y = 3;
  rounds(1);
  EXPECT_EQ(15.0f, store().y(0, 0));
}

TEST_F(Wave3PageTest, StartAndPauseDriveTheTimerAndTheFollowStep) {
  page.WAVE_PAGENUM = 100;
  page.WAVE_XCNT = 500;
  page.followStep();  // paused: the window stays
  // Paused, the scroll bar's maximum stays 0.
  EXPECT_EQ(0, page.scr_wave_b->maximum());

  page.nbe_time->setValue(25);
  QTest::mouseClick(page.RzButton_begin, Qt::LeftButton);
  EXPECT_EQ(QString("暂停"), page.RzButton_begin->text());
  EXPECT_TRUE(page.tim1->isActive());
  // The period is read from nbe_time when sampling starts.
  EXPECT_EQ(25, page.tim1->interval());
  page.nbe_time->setValue(40);  // takes effect at the next start
  EXPECT_EQ(25, page.tim1->interval());
  page.followStep();
  // With WAVE_PAGENUM 100 and WAVE_XCNT 500, the window becomes 500 − 100 = 400 to 500. The scroll
  // bar's maximum is that left edge, 400.
  EXPECT_EQ(400, page.scr_wave_b->maximum());
  EXPECT_EQ(400, page.chart1->bottomMin());
  EXPECT_EQ(500, page.chart1->bottomMax());

  // A second click pauses and stops the timer; a third restarts it with the 40 ms set in the
  // meantime.
  QTest::mouseClick(page.RzButton_begin, Qt::LeftButton);
  EXPECT_EQ(QString("开始"), page.RzButton_begin->text());
  EXPECT_FALSE(page.tim1->isActive());
  QTest::mouseClick(page.RzButton_begin, Qt::LeftButton);
  EXPECT_EQ(40, page.tim1->interval());
}

// Under a real 1 ms timer the counter and the X values must still agree: WAVE_XCNT equals the
// point count n, and the last X is n − 1.
TEST_F(Wave3PageTest, RunningTimerTakesAlignedSamples) {
  source(1)->setCurrentText("Ang.rol");
  page.nbe_time->setValue(1);
  page.RzButton_beginClick();
  // Processes events for up to 5 s until the timer has produced 20 samples.
  QTRY_VERIFY_WITH_TIMEOUT(store().size(0) >= 20, 5000);
  page.RzButton_beginClick();
  const size_t n = store().size(0);
  EXPECT_EQ(static_cast<int>(n), page.WAVE_XCNT);
  EXPECT_EQ(double(n - 1), store().x(0, n - 1));
}

// After clearing, the store is empty, the counter is 0, and the next sample starts again at X = 0.
TEST_F(Wave3PageTest, ClearRestartsEveryCurveAtZero) {
  source(1)->setCurrentText("Acc.z");
  rounds(30);
  page.clearWaves();
  EXPECT_EQ(0u, store().totalPoints());
  EXPECT_EQ(0, page.WAVE_XCNT);
  rounds(1);
  EXPECT_EQ(0, store().x(0, 0));
}

// Closing writes WAVESET3.INI with the period, the zooms and the curve visibility; a new page
// restores those but not the chosen sources.
TEST_F(Wave3PageTest, SettingsFileKeepsThePeriodButNotTheSources) {
  EXPECT_EQ(10, page.nbe_time->value());  // no file yet
  page.nbe_time->setValue(25);
  page.WAVE_ZOOM[4] = 5.0f;
  page.chart1->setCurveVisible(9, true);
  source(3)->setCurrentText("Gyr.x");
  bool canClose = true;
  // The close handler is what writes the file; canClose is its out flag.
  page.FormCloseQuery(nullptr, canClose);
  QFile f(host.dataDir() + "WAVESET3.INI");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  // Lines in the file end in CRLF, and DRAW_TIME follows LINE_WITH directly.
  EXPECT_TRUE(text.contains("LINE_WITH=1\r\nDRAW_TIME=25\r\n")) << text.toStdString();
  // The page writes its own suffixed file, not the plain name.
  EXPECT_FALSE(QFile::exists(host.dataDir() + "WAVESET.INI"));

  TimedWavePage again(host);
  EXPECT_EQ(25, again.nbe_time->value());
  EXPECT_EQ(5.0f, again.WAVE_ZOOM[4]);
  EXPECT_TRUE(again.chart1->curve(9).visible);
  EXPECT_EQ(QString("Null"), again.findChild<QComboBox*>("cbb_wave_3")->currentText());
}

TEST_F(Wave3PageTest, SettingsButtonOpensItsOwnDialog) {
  QString cls, title;
  // The probe handles the modal dialog the button opens: it records the dialog's class and title,
  // then rejects it so the modal call returns.
  ModalProbe probe([&](QDialog* d) {
    cls = d->metaObject()->className();
    title = d->windowTitle();
    d->reject();
  });
  QTest::mouseClick(page.btn_chart_set, Qt::LeftButton);
  // answered() confirms that a dialog actually opened.
  ASSERT_TRUE(probe.answered());
  EXPECT_EQ(QString("TimedWaveSettingsDialog"), cls);
  EXPECT_EQ(QString("ORVEX地面站--波形设置"), title);
}

}  // namespace
