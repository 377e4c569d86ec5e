// The two-dimensional waveform page: Y against X with a kept-points limit.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "FakeHost.h"
#include "Wave2Plot.h"
#include "XYWavePage.h"

namespace {

class Wave2PageTest : public ::testing::Test {
 protected:
  // host is declared before page, so it is fully constructed by the time the page's constructor
  // receives it.
  Wave2PageTest() : page(host) {}
  FakeHost host;
  XYWavePage page;
};

TEST_F(Wave2PageTest, LayoutAndDefaults) {
  auto* x = page.findChild<QComboBox*>("RzComboBox1");
  auto* y = page.findChild<QComboBox*>("RzComboBox2");
  auto* rate = page.findChild<QSpinBox*>("RzNumericEdit1");
  auto* keep = page.findChild<QSpinBox*>("RzNumericEdit2");
  auto* button = page.findChild<QPushButton*>("RzButton1");
  ASSERT_TRUE(x && y && rate && keep && button && page.findChild<Wave2Plot*>("cht1"));
  EXPECT_EQ(32, x->count());
  EXPECT_EQ(QString("User_Data1"), x->itemText(0));
  EXPECT_EQ(QString("Angle-YAW"), x->itemText(31));
  EXPECT_EQ(QString("ACC-X"), x->currentText());
  EXPECT_EQ(QString("Angle-ROL"), y->currentText());
  EXPECT_EQ(1, rate->minimum());
  EXPECT_EQ(500, rate->maximum());
  EXPECT_EQ(100, rate->value());
  EXPECT_EQ(10000, keep->maximum());
  EXPECT_EQ(100, keep->value());
  EXPECT_EQ(QString("开始/暂停"), button->text());
  EXPECT_EQ(QSize(108, 45), button->size());
  EXPECT_TRUE(page.cht1->series1().empty());
}

TEST_F(Wave2PageTest, PlotsYAgainstXKeepingTheNewestPoints) {
  orv::Telemetry& t = host.state().tele;
  page.RzComboBox1->setCurrentText("User_Data3");
  page.RzComboBox2->setCurrentText("GYR-Z");
  page.RzNumericEdit2->setValue(5);
  // This direct call plots one point even though the timer is stopped, and the clear on the next
  // line discards it, so the counts below start from an empty chart.
  page.tim_plotTimer();  // not started: the handler still plots when driven directly
  page.cht1->clear();

  QTest::mouseClick(page.RzButton1, Qt::LeftButton);
  EXPECT_TRUE(page.running());
  // The interval is 1000 / rate milliseconds, so the default 100 Hz gives 10 ms and the later rate
  // of 4 gives 250 ms.
  EXPECT_EQ(10, page.tim_plot->interval());  // 100 Hz
  // Eight points are plotted: x = 0.5·i from USER_DATA[2] (User_Data3), y = −i from GYRO_Z. With a
  // limit of 5, only i = 4 to 8 survive, from (2.0, −4) to (4.0, −8).
  for (int i = 1; i <= 8; ++i) {
    t.USER_DATA[2] = 0.5f * i;
    t.GYRO_Z = -i;
    page.tim_plotTimer();
  }
  const auto& pts = page.cht1->series1();
  ASSERT_EQ(5u, pts.size());
  EXPECT_EQ(QPointF(2.0, -4), pts.front());  // the three oldest dropped off
  EXPECT_EQ(QPointF(4.0, -8), pts.back());
  // series2 holds just the previous point and the newest one, i = 7 and 8.
  ASSERT_EQ(2, page.cht1->series2().size());  // the newest step as a line
  EXPECT_EQ(QPointF(3.5, -7), page.cht1->series2()[0]);
  EXPECT_EQ(QPointF(4.0, -8), page.cht1->series2()[1]);

  page.RzNumericEdit2->setValue(2);  // a smaller limit applies from the next point
  // One more tick appends (4.0, −8) again, and trimming to the new limit leaves 2 points.
  page.tim_plotTimer();
  EXPECT_EQ(2u, page.cht1->series1().size());

  page.RzNumericEdit1->setValue(4);
  EXPECT_EQ(250, page.tim_plot->interval());
  QTest::mouseClick(page.RzButton1, Qt::LeftButton);
  EXPECT_FALSE(page.running());
}

TEST_F(Wave2PageTest, RunningTimerAddsPoints) {
  host.state().tele.ANGLE_X = 3;
  page.RzNumericEdit1->setValue(500);
  page.RzButton1Click();
  // At 500 Hz the running timer should add points quickly; the macro pumps events for up to 5 s
  // until three exist.
  QTRY_VERIFY_WITH_TIMEOUT(page.cht1->series1().size() >= 3, 5000);
  page.RzButton1Click();
  // With the default Y choice, each point's y here is ANGLE_X, which was set to 3.
  EXPECT_EQ(3.0, page.cht1->series1().back().y());
}

}  // namespace
