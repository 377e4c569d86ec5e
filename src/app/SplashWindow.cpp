/*
 * Builds the splash dialog, runs its intro animation and turns mouse input into window dragging,
 * link hover and link clicks. The constructor picks a 3-D SplashScene or a FlatView; both feed the
 * same viewPress, viewMove and viewRelease slots with window coordinates, which toLayer maps onto
 * the layer. FormCreate sets the layer's start state and builds the animations; showEvent starts
 * them once, and each finished animation starts the next until m_enterReady opens the links to
 * clicks.
 */
#include "SplashWindow.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPauseAnimation>
#include <QScreen>
#include <QSequentialAnimationGroup>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "LinkServices.h"
#include "MakerLinks.h"
#include "SceneParts.h"
#include "SplashLayer.h"
#include "SplashScene.h"
#include "WindowShadow.h"

namespace {

// Around the 500 × 300 layer this leaves 51.5 pixels on each side and 0.5 above and below.
constexpr int kClientWidth = 603;
constexpr int kClientHeight = 301;
// Behind the layer where the window cannot be see-through.
const QColor kBackdrop(8, 18, 28);
const QColor kHoverColour(0x1E, 0xE6, 0xA2);

/// The layer drawn flat with the same turn about its horizontal axis, in perspective.
class FlatView : public QWidget {
 public:
  FlatView(SplashLayer* layer, SplashWindow* splash)
      : QWidget(splash), m_layer(layer), m_splash(splash) {
    setMouseTracking(true);
    connect(layer, &SplashLayer::changed, this, qOverload<>(&QWidget::update));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Nothing under the layer: the window's own background shows there (see-through where
    // the system composes translucent windows).
    QPainter p(this);
    // origin is the layer point at the window's top-left, (-51.5, -0.5) with these sizes, so the
    // first translation is (301.5, 150.5): the layer's centre goes to the window's middle, and the
    // turn about the X axis pivots there.
    const QPointF origin = m_splash->toLayer(QPointF(0, 0));
    QTransform t;
    t.translate(-origin.x() + SplashLayer::kWidth / 2.0, -origin.y() + SplashLayer::kHeight / 2.0);
    // QTransform::rotate about the X axis adds perspective, so the layer foreshortens instead of
    // just shrinking in height.
    t.rotate(m_layer->rotationX(), Qt::XAxis);
    t.translate(-SplashLayer::kWidth / 2.0, -SplashLayer::kHeight / 2.0);
    p.setTransform(t);
    m_layer->paint(p);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton)
      m_splash->viewPress(e->position(), e->globalPosition().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    m_splash->viewMove(e->position(), e->globalPosition().toPoint(), e->buttons() & Qt::LeftButton);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) m_splash->viewRelease(e->position());
  }
  // Like the scene's Leave, this sends (-1, -1) so no link stays hovered.
  void leaveEvent(QEvent*) override { m_splash->viewMove(QPointF(-1, -1), QPoint(), false); }

 private:
  SplashLayer* m_layer;
  SplashWindow* m_splash;
};

QVariantAnimation* floatAnimation(QObject* parent, qreal from, qreal to, int ms,
                                  QEasingCurve::Type curve) {
  auto* a = new QVariantAnimation(parent);
  a->setStartValue(from);
  a->setEndValue(to);
  a->setDuration(ms);
  a->setEasingCurve(curve);
  return a;
}

}  // namespace

bool SplashWindow::sceneAvailable() { return sceneparts::openGlAvailable(); }

QString SplashWindow::forumUrl() { return QStringLiteral("https://forum.orvex.example/"); }

SplashWindow::SplashWindow(QWidget* parent, SplashView view, std::optional<bool> translucent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("Form_load");
  setWindowTitle(QStringLiteral("ORVEX地面站v4"));
  // Fixed before the view is built, because the scene's camera is set from size() and from toLayer
  // of the window's middle.
  setFixedSize(kClientWidth, kClientHeight);
  // The same test as the drop shadow's: a compositor shows translucent windows as such.
  m_translucent = translucent.value_or(WindowShadow::supported());
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackdrop);
  setPalette(pal);
  // Without translucency the dialog fills itself with kBackdrop; with it nothing paints the
  // margins, so the desktop shows through there.
  setAutoFillBackground(!m_translucent);
  setAttribute(Qt::WA_TranslucentBackground, m_translucent);
  m_layer = new SplashLayer(this);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  if (view == SplashView::Scene) {
    // The layer sits centred at the top of the window.
    m_scene = new SplashScene(m_layer, size(), toLayer(QPointF(width() / 2.0, height() / 2.0)),
                              m_translucent, this);
    // The scene reports its own widget's coordinates, which equal the dialog's because the view
    // fills the dialog with zero margins.
    connect(m_scene, &SplashScene::pressed, this, &SplashWindow::viewPress);
    connect(m_scene, &SplashScene::moved, this, &SplashWindow::viewMove);
    connect(m_scene, &SplashScene::released, this, &SplashWindow::viewRelease);
    box->addWidget(m_scene);
  } else {
    auto* flat = new FlatView(m_layer, this);
    flat->setObjectName("splash_view");
    box->addWidget(flat);
  }
  // Centred on the screen the program starts on.
  if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(kClientWidth / 2, kClientHeight / 2));
  FormCreate();
}

SplashWindow::~SplashWindow() = default;

// Subtracts the margins around the centred layer: window point (301.5, 150.5) maps to layer point
// (250, 150), the layer's middle.
QPointF SplashWindow::toLayer(const QPointF& windowPos) const {
  return windowPos - QPointF((kClientWidth - SplashLayer::kWidth) / 2.0,
                             (kClientHeight - SplashLayer::kHeight) / 2.0);
}

void SplashWindow::FormCreate() {
  // Start state: the maker's name at x 500, just past the layer's right edge, the other images and
  // texts invisible, and the layer turned 90° so it is seen edge-on.
  m_layer->setX(SplashLayer::Image_maker, 500);
  for (auto e : {SplashLayer::Image_product, SplashLayer::Text_ok_kfz, SplashLayer::Image_logo,
                 SplashLayer::Text_gw, SplashLayer::Text_lt, SplashLayer::Text_tb})
    m_layer->setOpacity(e, 0);
  m_layer->setRotationX(90);

  // FloatAnimation1: the layer swings in.
  m_float[0] = floatAnimation(this, 90, 0, 1000, QEasingCurve::OutBack);
  connect(m_float[0], &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { m_layer->setRotationX(v.toReal()); });
  // FloatAnimation2: the maker's name slides in from the right after one second.
  m_float[1] = floatAnimation(this, 500, 90, 800, QEasingCurve::OutBack);
  connect(m_float[1], &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { m_layer->setX(SplashLayer::Image_maker, v.toReal()); });
  // The group takes ownership of m_float[1]; its 1000 ms pause matches the swing's length, so the
  // slide starts as the swing ends and is done near 1.8 s, the product fade ends near 2.6 s and
  // the last fade near 2.8 s.
  auto* chain = new QSequentialAnimationGroup(this);
  chain->addPause(1000);
  chain->addAnimation(m_float[1]);
  connect(chain, &QAbstractAnimation::finished, this, &SplashWindow::FloatAnimation2Finish);
  m_makerChain = chain;
  // FloatAnimation3: the product name fades in.
  m_float[2] = floatAnimation(this, 0, 1, 800, QEasingCurve::Linear);
  connect(m_float[2], &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_layer->setOpacity(SplashLayer::Image_product, v.toReal());
  });
  connect(m_float[2], &QAbstractAnimation::finished, this, &SplashWindow::FloatAnimation3Finish);
  // FloatAnimation4: "进入地面站", the logo and the links fade in together.
  m_float[3] = floatAnimation(this, 0, 1, 200, QEasingCurve::Linear);
  connect(m_float[3], &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { FloatAnimation4Process(v.toReal()); });
  // Full opacity is set once more just before m_enterReady lets presses reach the links.
  connect(m_float[3], &QAbstractAnimation::finished, this, [this] {
    FloatAnimation4Process(1.0);
    m_enterReady = true;
  });
  // A text the mouse enters flashes green and fades back to white.
  for (auto e : {SplashLayer::Text_gw, SplashLayer::Text_lt, SplashLayer::Text_tb,
                 SplashLayer::Text_ok_kfz}) {
    // Only these four texts get a flash animation; the other entries of m_colour stay null, which
    // hoverText checks.
    auto* a = new QVariantAnimation(this);
    a->setStartValue(kHoverColour);
    a->setEndValue(QColor(Qt::white));
    a->setDuration(800);
    connect(a, &QVariantAnimation::valueChanged, this,
            [this, e](const QVariant& v) { m_layer->setTextColor(e, v.value<QColor>()); });
    m_colour[e] = a;
  }
}

void SplashWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The chain runs from the first showing, so that a slow start does not eat the animation.
  if (!m_started) {
    m_started = true;
    m_float[0]->start();
    m_makerChain->start();
  }
}

void SplashWindow::FloatAnimation2Finish() { m_float[2]->start(); }
void SplashWindow::FloatAnimation3Finish() { m_float[3]->start(); }

void SplashWindow::FloatAnimation4Process(qreal value) {
  m_layer->setOpacity(SplashLayer::Text_ok_kfz, value);
  for (auto e :
       {SplashLayer::Image_logo, SplashLayer::Text_gw, SplashLayer::Text_lt, SplashLayer::Text_tb})
    m_layer->setOpacity(e, value);
}

void SplashWindow::Text_gwClick() { OpenUrl(orv::makerWebUrl()); }
void SplashWindow::Text_ltClick() { OpenUrl(forumUrl()); }
void SplashWindow::Text_tbClick() { OpenUrl(orv::makerShopUrl()); }
void SplashWindow::Text_ok_kfzClick() { accept(); }

void SplashWindow::keyPressEvent(QKeyEvent* event) {
  // Esc always lets the user in, whatever the animation is doing.
  if (event->key() == Qt::Key_Escape) {
    // accept rather than QDialog's default reject on Esc, so Esc ends the splash as clicking the
    // enter text does.
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Acts only when the hovered element changes, so moving within one link does not restart its
// flash; a newly entered link's flash is stopped, set back to green and run again, while -1 only
// records that nothing is hovered.
void SplashWindow::hoverText(int element) {
  if (element == m_hovered) return;
  m_hovered = element;
  if (element >= 0 && m_colour[element]) {
    m_colour[element]->stop();
    m_layer->setTextColor(static_cast<SplashLayer::Element>(element), kHoverColour);
    m_colour[element]->start();
  }
}

void SplashWindow::viewPress(const QPointF& pos, const QPoint& globalPos) {
  // The links take clicks once they have appeared; elsewhere the mouse drags the window.
  const int text = m_enterReady ? m_layer->textAt(toLayer(pos)) : -1;
  m_pressedText = text;
  // Drag anchors: the global press point and the window's position at that moment.
  m_dragFrom = globalPos;
  m_windowFrom = this->pos();
}

void SplashWindow::viewMove(const QPointF& pos, const QPoint& globalPos, bool buttonDown) {
  // For example, pressed at global (100, 100) with the window at (400, 300), a move to (130, 90)
  // puts the window at (430, 290); a null m_dragFrom means no press is under way.
  if (buttonDown && m_pressedText < 0 && !m_dragFrom.isNull()) {
    move(m_windowFrom + globalPos - m_dragFrom);
    return;
  }
  hoverText(m_enterReady ? m_layer->textAt(toLayer(pos)) : -1);
}

void SplashWindow::viewRelease(const QPointF& pos) {
  // Drag state is cleared before any early return, so every release ends a drag.
  const int pressed = m_pressedText;
  m_pressedText = -1;
  m_dragFrom = QPoint();
  // A click counts only when press and release fall on the same link, so sliding off a link before
  // releasing cancels it.
  if (pressed < 0 || !m_enterReady || m_layer->textAt(toLayer(pos)) != pressed) return;
  switch (pressed) {
    case SplashLayer::Text_gw:
      Text_gwClick();
      break;
    case SplashLayer::Text_lt:
      Text_ltClick();
      break;
    case SplashLayer::Text_tb:
      Text_tbClick();
      break;
    case SplashLayer::Text_ok_kfz:
      Text_ok_kfzClick();
      break;
    default:
      break;
  }
}
