/*
 * Exercises the startup splash's animation chain, its Escape and drag handling, the drop shadow
 * kept around a frameless window, and how the main window's dressing chooses between splash and
 * shadow when it starts. The splash tests build a flat SplashWindow and follow its chain by
 * polling the layer's opacities, positions and rotation under a timeout, then click or press
 * Escape to accept it. The shadow tests attach a WindowShadow to a bare frameless form and check
 * that it tracks the form with a 16-pixel margin and hides along with it. The dressing tests
 * inject a flat splash factory and a shadow check that answers true, because the offscreen
 * platform offers neither.
 */
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "MainWindowFixture.h"
#include "Part.h"
#include "SplashLayer.h"
#include "SplashWindow.h"
#include "WindowDressing.h"
#include "WindowShadow.h"

namespace {

// Window coordinates of the middle of one of the splash layer's elements.
QPoint middleOf(const SplashWindow& s, SplashLayer::Element e) {
  // toLayer maps window points into layer coordinates; negating the layer point of the window
  // origin gives the shift that turns a layer rectangle back into window coordinates, which holds
  // only while the mapping is a plain translation.
  const QPointF offset = -s.toLayer(QPointF(0, 0));
  return (s.layer()->rect(e).center() + offset).toPoint();
}

// Clicks, hovers and drags are sent to this named child view rather than to the dialog itself.
QWidget* viewOf(SplashWindow& s) { return s.findChild<QWidget*>("splash_view"); }

// A generous upper bound for each wait on the animation chain, in milliseconds.
constexpr int kChainTimeout = 15000;

TEST(SplashWindow, EnterAppearsOnlyAfterTheChainAndThenLetsTheUserIn) {
  SplashWindow s(nullptr, SplashView::Flat);
  s.show();
  SplashLayer* layer = s.layer();
  EXPECT_EQ(s.size(), QSize(603, 301));
  EXPECT_TRUE(s.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(s.windowFlags() & Qt::FramelessWindowHint);
  // Start of the chain: everything but the maker's name is invisible, the name is off to the
  // right, and a click where "进入地面站" will be does nothing.
  EXPECT_EQ(layer->opacity(SplashLayer::Text_ok_kfz), 0.0);
  EXPECT_EQ(layer->opacity(SplashLayer::Image_logo), 0.0);
  EXPECT_EQ(layer->opacity(SplashLayer::Image_product), 0.0);
  EXPECT_GT(layer->x(SplashLayer::Image_maker), 400.0);
  // The enter text is still fully transparent here, so a click on its future place must neither
  // close the window nor make entry ready.
  QTest::mouseClick(viewOf(s), Qt::LeftButton, {}, middleOf(s, SplashLayer::Text_ok_kfz));
  EXPECT_TRUE(s.isVisible());
  EXPECT_FALSE(s.enterReady());

  // The maker's name moves only after its one-second delay, while the layer already swings.
  QTRY_VERIFY_WITH_TIMEOUT(layer->rotationX() < 60.0, kChainTimeout);
  QTRY_VERIFY_WITH_TIMEOUT(layer->opacity(SplashLayer::Image_product) > 0.0, kChainTimeout);
  EXPECT_EQ(layer->x(SplashLayer::Image_maker), 90.0);
  EXPECT_EQ(layer->rotationX(), 0.0);
  EXPECT_FALSE(s.enterReady());
  // enterReady turns true only at the chain's end, and by then each of the six listed elements is
  // fully opaque.
  QTRY_VERIFY_WITH_TIMEOUT(s.enterReady(), kChainTimeout);
  for (auto e : {SplashLayer::Image_logo, SplashLayer::Image_product, SplashLayer::Text_gw,
                 SplashLayer::Text_lt, SplashLayer::Text_tb, SplashLayer::Text_ok_kfz})
    EXPECT_EQ(layer->opacity(e), 1.0) << e;
  // The three links and "进入地面站" lie apart on the bottom line.
  EXPECT_LT(layer->rect(SplashLayer::Text_gw).right(), layer->rect(SplashLayer::Text_lt).left());
  EXPECT_LT(layer->rect(SplashLayer::Text_lt).right(), layer->rect(SplashLayer::Text_tb).left());
  EXPECT_LE(layer->rect(SplashLayer::Text_ok_kfz).right(), SplashLayer::kWidth);

  // A text the mouse enters flashes and fades back to white.
  const QPoint overTb = middleOf(s, SplashLayer::Text_tb);
  // A buttonless move over the Text_tb rectangle: its colour must leave white at once and come
  // back to white within the timeout.
  QMouseEvent hover(QEvent::MouseMove, overTb, viewOf(s)->mapToGlobal(overTb), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewOf(s), &hover);
  EXPECT_NE(layer->textColor(SplashLayer::Text_tb), QColor(Qt::white));
  QTRY_COMPARE_WITH_TIMEOUT(layer->textColor(SplashLayer::Text_tb), QColor(Qt::white),
                            kChainTimeout);

  // Once entry is ready, the same click that did nothing at the start closes the splash with
  // Accepted.
  QTest::mouseClick(viewOf(s), Qt::LeftButton, {}, middleOf(s, SplashLayer::Text_ok_kfz));
  EXPECT_FALSE(s.isVisible());
  EXPECT_EQ(s.result(), QDialog::Accepted);
}

// Escape accepts the splash whatever the chain has reached: at once, while the maker's name is
// still left of x 500, and after the chain; each case builds a fresh window.
TEST(SplashWindow, EscapeEntersAtAnyMomentOfTheChain) {
  const struct {
    const char* when;
    std::function<bool(SplashWindow&)> reached;
  } cases[] = {
      {"at once", [](SplashWindow&) { return true; }},
      {"while the name slides in",
       [](SplashWindow& s) { return s.layer()->x(SplashLayer::Image_maker) < 500.0; }},
      {"after the chain", [](SplashWindow& s) { return s.enterReady(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    SplashWindow s(nullptr, SplashView::Flat);
    s.show();
    QTRY_VERIFY_WITH_TIMEOUT(c.reached(s), kChainTimeout);
    QTest::keyClick(&s, Qt::Key_Escape);
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(s.result(), QDialog::Accepted);
  }
}

// A press at (300, 120) followed by a move to (340, 150) with the left button held shifts the
// window by the same (40, 30), and the drag does not close the splash.
TEST(SplashWindow, DraggingTheSceneMovesTheWindow) {
  SplashWindow s(nullptr, SplashView::Flat);
  s.show();
  const QPoint before = s.pos();
  QWidget* view = viewOf(s);
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(300, 120));
  // The buttons argument carries LeftButton so the move matches the press that is still held.
  QMouseEvent move(QEvent::MouseMove, QPointF(340, 150), view->mapToGlobal(QPointF(340, 150)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(340, 150));
  EXPECT_EQ(s.pos(), before + QPoint(40, 30));
  EXPECT_TRUE(s.isVisible());
}

// A frameless form with the shadow attached the way the main window attaches it.
struct ShadowCase : ::testing::Test {
  // The form is shown before the shadow is attached; offset 0 and a black shadow keep the geometry
  // and pixel checks below simple.
  void SetUp() override {
    form.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    form.setGeometry(300, 200, 200, 100);
    form.show();
    shadow.setParentForm(&form);
    shadow.setShadowColor(Qt::black);
    shadow.setShadowOffset(0);
    shadow.setActive(true);
  }
  // The form's frame grown by 16 pixels on every side and then shifted by the offset along both
  // axes; a 200 by 100 form gives 232 by 132.
  QRect expectedAround(int offset = 0) const {
    return form.frameGeometry().adjusted(-16, -16, 16, 16).translated(offset, offset);
  }
  QWidget form;
  WindowShadow shadow;
};

TEST_F(ShadowCase, SitsAroundTheFormAndIsClickThrough) {
  QTRY_VERIFY(shadow.isVisible());
  EXPECT_EQ(shadow.geometry(), expectedAround());
  // 232 by 132 is the form plus 16 pixels on each side; (116, 66) is the centre, under the form,
  // and (14, 66) lies inside the halo where alpha must be strictly between 0 and 255.
  EXPECT_EQ(shadow.image().size(), QSize(232, 132));
  EXPECT_EQ(qAlpha(shadow.image().pixel(0, 0)), 0);
  EXPECT_GE(qAlpha(shadow.image().pixel(116, 66)), 250);  // under the form
  const int edge = qAlpha(shadow.image().pixel(14, 66));
  EXPECT_GT(edge, 0);
  EXPECT_LT(edge, 255);
  // The shadow must never take clicks, focus or activation from the form it surrounds.
  EXPECT_TRUE(shadow.windowFlags() & Qt::WindowTransparentForInput);
  EXPECT_TRUE(shadow.windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_EQ(shadow.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(shadow.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_FALSE(shadow.isActiveWindow());
}

TEST_F(ShadowCase, FollowsMovesAndSizesAndRebuildsItsPicture) {
  QTRY_VERIFY(shadow.isVisible());
  form.setGeometry(420, 260, 260, 120);
  QTRY_COMPARE(shadow.geometry(), expectedAround());
  // The 260 by 120 form gives a 292 by 152 image; setting the offset moves the window at once,
  // without waiting.
  EXPECT_EQ(shadow.image().size(), QSize(292, 152));
  shadow.setShadowOffset(4);
  EXPECT_EQ(shadow.geometry(), expectedAround(4));
  // Recolouring keeps the strength of the halo.
  const QImage black = shadow.image();
  shadow.setShadowColor(QColor(255, 0, 0));
  EXPECT_EQ(qAlpha(shadow.image().pixel(14, 60)), qAlpha(black.pixel(14, 60)));
  const QRgb under = shadow.image().pixel(150, 60);
  // The image is premultiplied, so pure red shows a red channel equal to alpha and no green.
  EXPECT_EQ(qRed(under), qAlpha(under));  // premultiplied pure red
  EXPECT_EQ(qGreen(under), 0);
}

// Maximising and minimising hide the shadow only after a wait, whereas hiding the form or
// deactivating the shadow hides it immediately; after a restore the shadow comes back around the
// restored geometry.
TEST_F(ShadowCase, HidesWhileTheFormIsMaximisedMinimisedHiddenOrInactive) {
  QTRY_VERIFY(shadow.isVisible());
  form.showMaximized();
  QTRY_VERIFY(!shadow.isVisible());
  form.showNormal();
  form.setGeometry(300, 200, 200, 100);
  QTRY_VERIFY(shadow.isVisible());
  QTRY_COMPARE(shadow.geometry(), expectedAround());
  form.showMinimized();
  QTRY_VERIFY(!shadow.isVisible());
  form.showNormal();
  QTRY_VERIFY(shadow.isVisible());
  form.hide();
  EXPECT_FALSE(shadow.isVisible());
  form.show();
  QTRY_VERIFY(shadow.isVisible());
  shadow.setActive(false);
  EXPECT_FALSE(shadow.isVisible());
}

// Tests run on the offscreen platform, where both checks report false; the dressing tests
// therefore inject a splash factory and a shadow check.
TEST(WindowShadow, NotOfferedOnTheOffscreenPlatform) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  EXPECT_FALSE(WindowShadow::supported());
  EXPECT_FALSE(SplashWindow::sceneAvailable());
}

using WindowDressingTest = MainWindowFixture;

// The test waits until the log holds four lines, then drains pending events before checking that
// no splash remains, that a shadow exists only in the case that expects one, and that no modal
// widget or message box is left.
TEST_F(WindowDressingTest, FastStartsBareAndNoSceneStillGetsTheShadow) {
  // The shadow needs a compositor, not a 3-D scene: without OpenGL there is no splash, but
  // the shadow comes all the same.
  const struct {
    const char* name;
    bool fast;
    bool flatSplash;  // false: the program's own choice (no 3-D scene offscreen)
    bool shadow;
  } cases[] = {{"-fast with a splash at hand", true, true, false},
               {"no -fast, no 3-D scene", false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartOptions o;
    o.fast = c.fast;
    window = std::make_unique<MainWindow>(o);
    if (c.flatSplash)
      window->dressing().setSplashFactory(
          [](QWidget* p) { return new SplashWindow(p, SplashView::Flat); });
    // Overrides the platform check, which answers false offscreen, so that the shadow can be
    // created here.
    window->dressing().setShadowCheck([] { return true; });
    window->show();
    QTRY_COMPARE(logLines().size(), 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->dressing().splash(), nullptr);
    EXPECT_EQ(window->dressing().shadow() != nullptr, c.shadow);
    if (c.shadow) {
      EXPECT_TRUE(window->dressing().shadow()->active());
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(messages.isEmpty());
    // Destroying the window between cases lets the next case start from a fresh MainWindow.
    window.reset();
  }
}

// With a compositor the margins beside the picture stay fully transparent; without one they are
// painted opaque in the colour (8, 18, 28), while the picture's centre is opaque either way.
TEST(SplashWindow, MarginsBesideThePictureAreSeeThroughWhereTheSystemComposes) {
  for (bool translucent : {true, false}) {
    SCOPED_TRACE(translucent ? "compositor" : "no compositor");
    SplashWindow splash(nullptr, SplashView::Flat, translucent);
    // As after the swing and the slide: the layer flat, the maker's name in its place.
    splash.layer()->setRotationX(0);
    splash.layer()->setX(SplashLayer::Image_maker, 90);
    QImage shot(splash.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    splash.render(&shot);
    const QPointF origin = splash.toLayer(QPointF(0, 0));
    // Half of the left margin's width, where the margin's width is the negated layer x of the
    // window origin; the right sample mirrors this point.
    const int left = int(-origin.x()) / 2;  // in the middle of the left margin
    const QColor margin = shot.pixelColor(left, splash.height() / 2);
    const QColor right = shot.pixelColor(splash.width() - 1 - left, splash.height() / 2);
    const QColor picture = shot.pixelColor(splash.width() / 2, splash.height() / 2);
    EXPECT_EQ(picture.alpha(), 255);
    if (translucent) {
      EXPECT_EQ(margin.alpha(), 0);
      EXPECT_EQ(right.alpha(), 0);
    } else {
      EXPECT_EQ(margin, QColor(8, 18, 28));
      EXPECT_EQ(right, QColor(8, 18, 28));
    }
  }
}

// The splash comes first as the active modal widget, centred on the screen and with no shadow yet;
// only once its enter text is clicked is the splash released and a black shadow with offset 0
// built around the window's frame with a 16-pixel margin.
TEST_F(WindowDressingTest, SplashHoldsTheWindowThenTheShadowFollows) {
  StartOptions o;
  window = std::make_unique<MainWindow>(o);
  window->dressing().setSplashFactory(
      [](QWidget* p) { return new SplashWindow(p, SplashView::Flat); });
  window->dressing().setShadowCheck([] { return true; });
  window->show();
  QTRY_VERIFY(window->dressing().splash() && window->dressing().splash()->isVisible());
  SplashWindow* splash = window->dressing().splash();
  EXPECT_EQ(QApplication::activeModalWidget(), splash);
  EXPECT_EQ(window->dressing().shadow(), nullptr);
  // Centred on the screen.
  EXPECT_EQ(splash->geometry().center(), splash->screen()->availableGeometry().center());

  QTRY_VERIFY_WITH_TIMEOUT(splash->enterReady(), kChainTimeout);
  QTest::mouseClick(viewOf(*splash), Qt::LeftButton, {},
                    middleOf(*splash, SplashLayer::Text_ok_kfz));
  QTRY_COMPARE(window->dressing().splash(), nullptr);
  ASSERT_NE(window->dressing().shadow(), nullptr);
  WindowShadow* shadow = window->dressing().shadow();
  EXPECT_EQ(shadow->shadowOffset(), 0);
  EXPECT_EQ(shadow->shadowColor(), QColor(Qt::black));
  QTRY_VERIFY(shadow->isVisible());
  EXPECT_EQ(shadow->geometry(), window->frameGeometry().adjusted(-16, -16, 16, 16));

  // The maximise button hides it; a second press brings it back around the window.
  QTest::mousePress(part<QToolButton>(window, "TRzToolButton_max"), Qt::LeftButton);
  QTRY_VERIFY(!shadow->isVisible());
  QTest::mousePress(part<QToolButton>(window, "TRzToolButton_max"), Qt::LeftButton);
  QTRY_VERIFY(shadow->isVisible());
  QTRY_COMPARE(shadow->geometry(), window->frameGeometry().adjusted(-16, -16, 16, 16));

  window->close();
  // Closing the window releases the shadow, so no halo outlives it.
  EXPECT_EQ(window->dressing().shadow(), nullptr);
}

}  // namespace
