/*
 * Tests the instrument page in three layers: the pure helpers in instrument (percent scaling,
 * status texts, indicator sizing, model rotation, swing angle), the CameraRig's mouse and wheel
 * handling, and the InstrumentPage itself. The page tests build the page on a FakeHost, and the
 * host's active caption decides whether a tick refreshes anything. They stop the page's timer and
 * call tim_uiTimer by hand, so each test writes telemetry into host.state().tele and then ticks
 * once. The last test runs the page inside the main window, where changing the tab starts and
 * stops the 3D scene.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include "AttitudeIndicator.h"
#include "FakeHost.h"
#include "FcSettingsPage.h"
#include "GradientBar.h"
#include "InstrumentMath.h"
#include "InstrumentPage.h"
#include "InstrumentScene.h"
#include "MainWindowFixture.h"
#include "NumericEdit.h"
#include "PageControl.h"
#include "Part.h"
#include "SlidingScale.h"

namespace {

using instrument::CameraRig;

// The stick range is 1000..2000, mapped to 0..100 with halves rounded to even. For example, 1015
// gives 1.5 and rounds to 2, 1025 gives 2.5 and also rounds to 2, 1005 gives 0.5 and rounds to 0,
// and 1995 gives 99.5 and rounds to 100. Anything below 1000 reads 0 and anything above 2000 reads
// 100.
TEST(InstrumentPercent, ReceiverClampsOutsideTheStickRangeAndRoundsHalvesToEven) {
  const struct {
    int32_t value;
    int percent;
  } cases[] = {{-5, 0},     {999, 0},    {1000, 0},   {1005, 0},   {1015, 2},
               {1025, 2},   {1035, 4},   {1500, 50},  {1994, 99},  {1995, 100},
               {2000, 100}, {2001, 100}, {2500, 100}, {65535, 100}};
  for (const auto& c : cases) EXPECT_EQ(instrument::receiverPercent(c.value), c.percent) << c.value;
}

// This is the value divided by ten with halves rounded to even. So 15 gives 2, 5 gives 0, 995
// gives 100 and −15 gives −2, while 1500 stays at 150 because nothing clamps it.
TEST(InstrumentPercent, MotorDividesByTenWithoutClamping) {
  const struct {
    int32_t value;
    int percent;
  } cases[] = {{0, 0}, {5, 0}, {15, 2}, {994, 99}, {995, 100}, {1000, 100}, {1500, 150}, {-15, -2}};
  for (const auto& c : cases) EXPECT_EQ(instrument::motorPercent(c.value), c.percent) << c.value;
}

// Only fix states 0, 2 and 3 have words; any other state shows as its number. Only modes 1 to 3
// are named, and every other mode, negative ones included, gets the same fallback text.
TEST(InstrumentTexts, FixStateAndFlightMode) {
  const struct {
    uint32_t sta;
    const char* text;
  } fixes[] = {{0, "NO"}, {1, "1"}, {2, "2D-FIX"}, {3, "3D-FIX"}, {4, "4"}, {255, "255"}};
  for (const auto& f : fixes) EXPECT_EQ(instrument::fixStateText(f.sta), f.text) << f.sta;
  const struct {
    int32_t mode;
    const char* text;
  } modes[] = {{-1, "未知"}, {0, "未知"}, {1, "姿态"}, {2, "定高"}, {3, "定点"}, {4, "未知"}};
  for (const auto& m : modes)
    EXPECT_EQ(instrument::flightModeText(m.mode), QString::fromUtf8(m.text)) << m.mode;
}

// The side is the smaller of w − 10 and h, never below 0, and it is centred in the panel. For
// 300×490 the side is 290, x = (300 − 290)/2 = 5 and y = (490 − 290)/2 = 100. For 9×100 the side
// is 0 and x = 4.5, which rounds to the even 4.
TEST(InstrumentSizing, SquareCentredAndNeverNegative) {
  const struct {
    int w, h;
    QRect expected;
  } cases[] = {
      {300, 490, {5, 100, 290, 290}},  // narrow panel: width − 10
      {400, 300, {50, 0, 300, 300}},   // wide panel: the height
      {310, 300, {5, 0, 300, 300}},    // w − 10 == h takes the height
      {300, 491, {5, 100, 290, 290}},  // 100.5 rounds to the even 100
      {300, 493, {5, 102, 290, 290}},  // 101.5 rounds to the even 102
      {9, 100, {4, 50, 0, 0}},         // narrower than 10: nothing, not negative
      {0, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(instrument::indicatorRect(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

// The absolute value of the dot product of the two unit quaternions is 1 only for the same
// rotation, whatever the sign, and 1e-5 allows for float error.
bool sameTurn(const QQuaternion& a, const QQuaternion& b) {
  // q and −q are the same turn.
  return std::abs(QQuaternion::dotProduct(a.normalized(), b.normalized())) > 1 - 1e-5f;
}

// A positive pitch turns the model by the negative angle about x; roll turns it about y and yaw
// about z, each with its own sign.
TEST(InstrumentRotation, EachAxisWithItsSign) {
  const struct {
    float roll, pitch, yaw;
    QQuaternion expected;
  } cases[] = {
      {0, 10, 0, QQuaternion::fromAxisAndAngle(1, 0, 0, -10)},  // pitch inverted about x
      {10, 0, 0, QQuaternion::fromAxisAndAngle(0, 1, 0, 10)},   // roll about y
      {0, 0, 10, QQuaternion::fromAxisAndAngle(0, 0, 1, 10)},   // yaw about z
      {0, 0, 0, QQuaternion()},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(sameTurn(instrument::modelRotation(c.roll, c.pitch, c.yaw), c.expected))
        << c.roll << " " << c.pitch << " " << c.yaw;
  }
}

TEST(InstrumentRotation, YawFirstThenPitchThenRollAboutTheTurnedAxes) {
  // Yawed a quarter turn and pitched up 10°: the nose (+y) swings to −x and still tips by the
  // pitch; had the pitch been applied about the fixed x after the yaw it would stay level.
  const QVector3D nose = instrument::modelRotation(0, 10, 90).rotatedVector({0, 1, 0});
  // A quarter yaw takes +y to −x, and the pitch then tips the nose down in z. That gives (−cos
  // 10°, 0, −sin 10°).
  EXPECT_NEAR(nose.x(), -std::cos(qDegreesToRadians(10.0f)), 1e-5);
  EXPECT_NEAR(nose.y(), 0, 1e-5);
  EXPECT_NEAR(nose.z(), -std::sin(qDegreesToRadians(10.0f)), 1e-5);

  // Pitched and rolled: the roll turns about the pitched y, so the right wing (+x) stays in
  // the plane the pitch left it in.
  const QQuaternion q = instrument::modelRotation(20, 10, 0);
  const QQuaternion expected =
      QQuaternion::fromAxisAndAngle(1, 0, 0, -10) * QQuaternion::fromAxisAndAngle(0, 1, 0, 20);
  EXPECT_TRUE(sameTurn(q, expected));
  // The product in the other order must give a different turn, which proves that the order of
  // composition matters.
  EXPECT_FALSE(sameTurn(
      q, QQuaternion::fromAxisAndAngle(0, 1, 0, 20) * QQuaternion::fromAxisAndAngle(1, 0, 0, -10)));
}

// Only a move with the right button held changes the rig. The X offset becomes orbitZ (−2 + 30 =
// 28), a move of 10 up lowers orbitX by 10, and each such move makes the new point the next Down.
TEST(InstrumentCamera, RightDragOrbitsOneDegreePerPixelAndOtherDragsDoNothing) {
  CameraRig rig;
  rig.orbitZ = -2;
  rig.mouseDown({100, 100});
  EXPECT_FALSE(rig.mouseMove({160, 140}, false));  // left button or none
  EXPECT_EQ(rig.down, QPointF(100, 100)) << "a move without the right button keeps Down";
  EXPECT_EQ(rig.orbitZ, -2);
  EXPECT_EQ(rig.orbitX, CameraRig::kDesignOrbitX);

  EXPECT_TRUE(rig.mouseMove({130, 100}, true));  // 30 pixels to the right
  EXPECT_EQ(rig.orbitZ, 28);
  EXPECT_TRUE(rig.mouseMove({130, 90}, true));  // then 10 up
  EXPECT_EQ(rig.orbitZ, 28);
  EXPECT_EQ(rig.orbitX, CameraRig::kDesignOrbitX - 10);
  EXPECT_EQ(rig.down, QPointF(130, 90));
}

// One notch (120) moves the camera 0.4 along y, so the move is delta/300; 15 gives 0.05. The
// camera's x and z stay at the design values.
TEST(InstrumentCamera, WheelNotchMovesFourTenthsTowardTheModel) {
  const struct {
    int delta;
    float dy;
  } cases[] = {{120, 0.4f}, {-120, -0.4f}, {240, 0.8f}, {15, 0.05f}, {0, 0}};
  for (const auto& c : cases) {
    CameraRig rig;
    rig.wheel(c.delta);
    EXPECT_NEAR(rig.camera.y() - CameraRig::kDesignCamera.y(), c.dy, 1e-5) << c.delta;
    EXPECT_EQ(rig.camera.x(), CameraRig::kDesignCamera.x());
    EXPECT_EQ(rig.camera.z(), CameraRig::kDesignCamera.z());
  }
  // Forward is toward the model pivot at (0, 0, 5), whatever the orbit.
  const QVector3D pivot(0, 0, 5);
  CameraRig rig;
  rig.orbitZ = 70;
  const float before = (rig.pose().position - pivot).length();
  rig.wheel(120);
  // Even with the orbit turned to 70, a notch shortens the distance to the pivot by about 0.4.
  EXPECT_NEAR((rig.pose().position - pivot).length(), before - 0.4f, 0.05f);
}

TEST(InstrumentCamera, DesignPoseLooksDownAtTheModelFromAbove) {
  CameraRig rig;
  rig.orbitZ = 0;
  const CameraRig::Pose p = rig.pose();
  EXPECT_GT(p.position.z(), 5);  // above the model
  EXPECT_LT(p.position.y(), 0);  // in front of the back wall
  // The line of sight passes close to the model pivot.
  const QVector3D dir = (p.viewCenter - p.position).normalized();
  const QVector3D toPivot = QVector3D(0, 0, 5) - p.position;
  // The direction is a unit vector, so the length of the cross product is the distance from the
  // pivot to the line of sight.
  const float miss = QVector3D::crossProduct(dir, toPivot).length();
  EXPECT_LT(miss, 1.5f);
}

// The swing runs from 30 at t = 0 to 60 at t = 5 and back by t = 10, passing 45 at 2.5. It repeats
// every 10 seconds, so 1234.5 = 123·10 + 4.5 gives the same angle as 4.5.
TEST(InstrumentSwing, ThirtyToSixtyAndBackInTenSeconds) {
  EXPECT_NEAR(instrument::swingAngle(0), 30, 1e-4);
  EXPECT_NEAR(instrument::swingAngle(2.5), 45, 1e-4);
  EXPECT_NEAR(instrument::swingAngle(5), 60, 1e-4);
  EXPECT_NEAR(instrument::swingAngle(10), 30, 1e-4);
  EXPECT_NEAR(instrument::swingAngle(1234.5), instrument::swingAngle(4.5), 1e-3);
}

class InstrumentPageTest : public ::testing::Test {
 protected:
  // The caption is set before construction so that the page counts as the active tab from its
  // first tick.
  void SetUp() override {
    host.activeCaption = QStringLiteral("飞控状态");
    page = std::make_unique<InstrumentPage>(host);
    page->tim_ui.stop();  // ticks are driven by the tests
  }
  orv::Telemetry& tele() { return host.state().tele; }

  FakeHost host;
  std::unique_ptr<InstrumentPage> page;
};

// These are the values before any tick. The GPS label starts at "NO" while the GPS box already
// reads "3D-FIX".
TEST_F(InstrumentPageTest, StartsWithTheDesignTexts) {
  EXPECT_EQ(page->RzLabel_flymodel->text(), "姿态");
  EXPECT_EQ(page->RzLabel_armed->text(), "锁定");
  EXPECT_EQ(page->RzLabel_gps_sta->text(), "NO");
  EXPECT_EQ(page->edt_gps_sta->text(), "3D-FIX");
  EXPECT_EQ(page->RzLabel_fast_yaw->text(), "0.0");
  EXPECT_EQ(page->nbe_rc[0]->text(), "1500");
  EXPECT_EQ(page->prs_rc[0]->value(), 50);
  EXPECT_EQ(page->RzLabel19->toolTip(), "双击校准加速度计");
  EXPECT_EQ(page->RzLabel22->toolTip(), "双击校准陀螺仪");
  EXPECT_EQ(page->RzLabel27->toolTip(), "双击校准磁罗盘");
  // Offscreen there is no OpenGL: the scene is a notice and everything else is there.
  EXPECT_FALSE(page->dxScene1->hasScene());
  // With no OpenGL scene, the notice label stands in the scene widget, so the rest of the page
  // still lays out and still takes clicks.
  EXPECT_NE(page->dxScene1->findChild<QLabel*>("lbl_scene_notice"), nullptr);
}

// Each field keeps its own format: angles and altitude in the labels use "%.1f", so 181.96 shows
// as "182.0". The altitude boxes have two decimals (52.349 shows as "52.35"), voltage and current
// have none (11.6 shows as "12"), and the coordinates have fourteen.
TEST_F(InstrumentPageTest, TickCopiesEveryValueWithItsFormat) {
  orv::Telemetry& t = tele();
  t.FLY_MODEL = 2;
  t.FLY_ARMED = true;
  t.ANGLE_X = 12.25f;
  t.ANGLE_Y = -3.04f;
  t.ANGLE_Z = 181.96f;
  t.ALT_PRS = 52.349f;
  t.ALT_CSB = 1.234f;
  t.PLANE_VOTAGE = 11.6f;
  t.PLANE_CURRENT = 9.4f;
  t.RC_THROT = 2500;
  t.RC_YAW = 999;
  t.RC_ROLL = 1015;
  t.RC_AUX6 = 1005;
  t.MOTO_PWM_1 = 1500;
  t.MOTO_PWM_2 = 995;
  t.MOTO_PWM_8 = 1000;
  t.ACC_Z = 4096;
  t.MAG_X = -280;
  t.Gps_Data.Longitude = 113.943112345678912;
  t.Gps_Data.Latitude = -22.5;
  t.Gps_Data.Svn = 12;
  t.Gps_Data.Sta = 2;
  t.Gps_Data.Hac = 1.255;
  page->tim_uiTimer();

  EXPECT_EQ(page->RzLabel_flymodel->text(), "定高");
  EXPECT_EQ(page->RzLabel_armed->text(), "解锁");
  EXPECT_EQ(page->RzLabel_gps_sta->text(), "2D-FIX");
  EXPECT_EQ(page->edt_gps_sta->text(), "2D-FIX");
  EXPECT_EQ(page->RzLabel_fast_rol->text(), "12.3");  // "%.1f": 12.25 is exact, away from 0
  EXPECT_EQ(page->RzLabel_fast_pit->text(), "-3.0");
  EXPECT_EQ(page->RzLabel_fast_yaw->text(), "182.0");
  EXPECT_EQ(page->RzLabel_fast_alt->text(), "52.3");

  const struct {
    int index;
    const char* number;
    int bar;
  } rc[] = {{0, "2500", 100}, {1, "999", 0}, {2, "1015", 2}, {9, "1005", 0}, {3, "0", 0}};
  // Receiver slots 0, 1, 2 and 9 are read from throttle, yaw, roll and AUX6. Slot 3 was never set,
  // so it shows 0 on both the box and the bar.
  for (const auto& r : rc) {
    EXPECT_EQ(page->nbe_rc[r.index]->text(), r.number) << r.index;
    EXPECT_EQ(page->prs_rc[r.index]->value(), r.bar) << r.index;
  }
  const struct {
    int index;
    const char* number;
    int bar;
  } moto[] = {{0, "1500", 100}, {1, "995", 100}, {7, "1000", 100}, {2, "0", 0}};
  // The motor bar tops out at 100 even when motorPercent gives 150 for 1500, while the box still
  // shows the raw value.
  for (const auto& m : moto) {
    EXPECT_EQ(page->nbe_moto[m.index]->text(), m.number) << m.index;
    EXPECT_EQ(page->prs_moto[m.index]->value(), m.bar) << m.index;
  }
  EXPECT_EQ(page->nbe_moto[0]->value(), 1500) << "the box keeps what the bar cannot show";

  EXPECT_EQ(page->nbe_acc_z->text(), "4096");
  EXPECT_EQ(page->nbe_mag_x->text(), "-280");
  EXPECT_EQ(page->nbe_alt_prs->text(), "52.35");
  EXPECT_EQ(page->nbe_alt_csb->text(), "1.23");
  EXPECT_EQ(page->nbe_votage->text(), "12");
  EXPECT_EQ(page->nbe_current->text(), "9");
  EXPECT_EQ(page->nbe_gps_lng->text(), "113.94311234567891");
  EXPECT_EQ(page->nbe_gps_lat->text(), "-22.50000000000000");
  EXPECT_EQ(page->nbe_gps_svnum->text(), "12");

  EXPECT_FLOAT_EQ(page->AbVCInd->roll(), 12.25f);
  EXPECT_FLOAT_EQ(page->AbVCInd->pitch(), -3.04f);
  EXPECT_FLOAT_EQ(page->AbVCInd->course(), 181.96f);
  EXPECT_TRUE(sameTurn(page->dxScene1->modelRotation(),
                       instrument::modelRotation(12.25f, -3.04f, 181.96f)));
}

// Each tick sets both the text and the sky colour. The sky uses the palette's Highlight when armed
// and a fixed colour when not, and the sequence true, false, true checks both directions of the
// change.
TEST_F(InstrumentPageTest, ArmedStateChangesTextAndSkyOnTheNextTick) {
  const QColor disarmed(180, 128, 255);
  const QColor armed = QApplication::palette().color(QPalette::Highlight);
  ASSERT_NE(armed, disarmed);
  for (bool on : {true, false, true}) {
    tele().FLY_ARMED = on;
    page->tim_uiTimer();
    EXPECT_EQ(page->RzLabel_armed->text(), on ? "解锁" : "锁定");
    EXPECT_EQ(page->AbVCInd->skyColour(), on ? armed : disarmed);
  }
}

// With another caption active, a tick leaves every widget at its start value, even though the
// telemetry has changed.
TEST_F(InstrumentPageTest, RefreshesOnlyWhileItsTabIsActive) {
  host.activeCaption = QStringLiteral("数据波形");
  tele().ANGLE_Z = 45;
  tele().RC_THROT = 2000;
  tele().Gps_Data.Sta = 3;
  page->tim_uiTimer();
  EXPECT_EQ(page->RzLabel_fast_yaw->text(), "0.0");
  EXPECT_EQ(page->prs_rc[0]->value(), 50);
  EXPECT_EQ(page->RzLabel_gps_sta->text(), "NO");
  EXPECT_EQ(page->AbVCInd->course(), 0);
  EXPECT_TRUE(page->dxScene1->modelRotation().isIdentity());

  // Its own timer catches up within a tick once the tab is active.
  host.activeCaption = QStringLiteral("飞控状态");
  // qWaitFor runs the event loop, so the restarted timer fires and refreshes the page now that its
  // caption is active.
  page->tim_ui.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->RzLabel_fast_yaw->text() == "45.0"; }, 5000));
  EXPECT_EQ(page->prs_rc[0]->value(), 100);
  EXPECT_EQ(page->RzLabel_gps_sta->text(), "3D-FIX");
}

// The indicator is placed again as soon as its panel is resized, with no wait. A 6×200 panel gives
// a side of max(−4, 0) = 0 at x = 3 and y = 100.
TEST_F(InstrumentPageTest, IndicatorFollowsItsPanel) {
  page->resize(1117, 707);
  page->show();
  const struct {
    QSize panel;
    QRect expected;
  } cases[] = {{{300, 490}, {5, 100, 290, 290}},
               {{400, 300}, {50, 0, 300, 300}},
               {{6, 200}, {3, 100, 0, 0}}};
  for (const auto& c : cases) {
    page->RzPanel_dpy->resize(c.panel);
    EXPECT_EQ(page->AbVCInd->geometry(), c.expected) << c.panel.width() << "x" << c.panel.height();
  }
  // Laid out again: the altitude scale is as tall as the side panel.
  page->resize(1117, 708);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->RzSizePanel1->height() > 400; }, 5000));
  EXPECT_EQ(page->iSlidingScale_alt_prs->height(), page->RzSizePanel1->height());
  EXPECT_EQ(page->RzSizePanel1->width(), 448);
  const QRect ind = page->AbVCInd->geometry();
  EXPECT_EQ(ind.width(), ind.height());
  EXPECT_EQ(ind,
            instrument::indicatorRect(page->RzPanel_dpy->width(), page->RzPanel_dpy->height()));
}

// The event carries both the local and the global position and is delivered synchronously. button
// is the one that changed and held is the set of buttons down during the event.
void sendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons held) {
  QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// The first show moves orbitZ from the design value to kShownOrbitZ and starts rendering. A right
// drag of 30 pixels then leaves orbitZ at 28, a left drag changes nothing, and showing the page
// again keeps 28.
TEST_F(InstrumentPageTest, FirstShowTurnsTheOrbitAndLaterShowsKeepTheUsersOrbit) {
  EXPECT_EQ(page->dxScene1->rig().orbitZ, CameraRig::kDesignOrbitZ);
  page->show();
  EXPECT_EQ(page->dxScene1->rig().orbitZ, CameraRig::kShownOrbitZ);
  EXPECT_TRUE(page->dxScene1->rendering());

  // Drag on the scene (here its notice) with the right button, then with the left.
  QWidget* scene = page->dxScene1;
  sendMouse(scene, QEvent::MouseButtonPress, {50, 50}, Qt::RightButton, Qt::RightButton);
  sendMouse(scene, QEvent::MouseMove, {80, 50}, Qt::NoButton, Qt::RightButton);
  EXPECT_EQ(page->dxScene1->rig().orbitZ, 28);
  sendMouse(scene, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
  sendMouse(scene, QEvent::MouseMove, {90, 90}, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(page->dxScene1->rig().orbitZ, 28);
  EXPECT_EQ(page->dxScene1->rig().orbitX, CameraRig::kDesignOrbitX);

  page->hide();
  EXPECT_FALSE(page->dxScene1->rendering());
  page->show();
  EXPECT_EQ(page->dxScene1->rig().orbitZ, 28);
}

// A tick while hidden still updates the stored rotation: a pitch of 10 becomes −10 about x. The
// scene only renders it once the page is shown again.
TEST_F(InstrumentPageTest, HiddenSceneKeepsTheLastPoseUntilShownAgain) {
  // While hidden the pose is remembered; it is what the scene shows when it renders again.
  page->show();
  page->hide();
  tele().ANGLE_Y = 10;
  page->tim_uiTimer();
  EXPECT_TRUE(
      sameTurn(page->dxScene1->modelRotation(), QQuaternion::fromAxisAndAngle(1, 0, 0, -10)));
  EXPECT_FALSE(page->dxScene1->rendering());
  page->show();
  EXPECT_TRUE(page->dxScene1->rendering());
}

// The labels reach the buttons only through the host, so the settings page must exist on the same
// FakeHost. The presses are recorded in click order: mag, then acc, then gyr.
TEST_F(InstrumentPageTest, DoubleClicksPressTheCalibrationButtons) {
  // The settings page on the same host owns the buttons; the two pages know only the host.
  FcSettingsPage settings(host);
  QToolButton& acc = *settings.btn_cal_acc;
  QStringList pressed;
  QObject::connect(&acc, &QToolButton::clicked, [&] { pressed << "acc"; });
  QObject::connect(settings.btn_cal_gyr, &QToolButton::clicked, [&] { pressed << "gyr"; });
  QObject::connect(settings.btn_cal_mag, &QToolButton::clicked, [&] { pressed << "mag"; });
  page->show();
  QTest::mouseDClick(page->RzLabel27, Qt::LeftButton);
  QTest::mouseDClick(page->RzLabel19, Qt::LeftButton);
  QTest::mouseDClick(page->RzLabel22, Qt::LeftButton);
  QTest::mouseClick(page->RzLabel19, Qt::LeftButton);  // a single click is nothing
  EXPECT_EQ(pressed, (QStringList{"mag", "acc", "gyr"}));
  // A disabled button does what a click on it does: nothing.
  acc.setEnabled(false);
  // A disabled button emits no clicked signal, so the list stays at three entries.
  QTest::mouseDClick(page->RzLabel19, Qt::LeftButton);
  EXPECT_EQ(pressed.size(), 3);
}

class InstrumentPageInWindow : public MainWindowFixture {};

TEST_F(InstrumentPageInWindow, SceneRendersOnlyWhileItsTabIsShown) {
  MainWindow* w = start();
  InstrumentPage* page = w->page<InstrumentPage>();
  PageControl* tabs = part<PageControl>(w, "RzPageControl_form");
  // The tab is found by its caption, not by its position.
  int stateTab = -1;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->tabText(i) == QStringLiteral("飞控状态")) stateTab = i;
  ASSERT_GE(stateTab, 0);
  // Switching to another tab before showing the state tab proves that rendering begins only on
  // that tab.
  tabs->setCurrentIndex(stateTab == 0 ? 1 : 0);
  EXPECT_FALSE(page->dxScene1->rendering());
  w->state().tele.ANGLE_Z = 33;
  // Selecting the state tab starts rendering at once. The yaw of 33 written while it was away
  // reaches the label on a later timer tick, and the orbit is the shown value set by the first
  // show.
  tabs->setCurrentIndex(stateTab);
  EXPECT_TRUE(page->dxScene1->rendering());
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->RzLabel_fast_yaw->text() == "33.0"; }, 5000));
  EXPECT_EQ(page->dxScene1->rig().orbitZ, CameraRig::kShownOrbitZ);
  tabs->setCurrentIndex(stateTab + 1);
  EXPECT_FALSE(page->dxScene1->rendering());
}

}  // namespace
