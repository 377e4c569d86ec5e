/*
 * Shows the splash layer as a texture on a 3-D plane inside a Qt3D window embedded in this widget.
 * The layer's changed signal both repaints the texture and turns the plane to the layer's
 * rotation. The camera is set once at construction from the view size and the chosen middle point.
 * Input reaches the embedded window rather than the widget, so an event filter on that window
 * turns it into the widget's signals.
 */
#include "SplashScene.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSurfaceFormat>
#include <QVBoxLayout>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QForwardRenderer>
#include <Qt3DExtras/QPlaneMesh>
#include <Qt3DExtras/QTextureMaterial>
#include <Qt3DExtras/Qt3DWindow>
#include <Qt3DRender/QCamera>
#include <Qt3DRender/QPaintedTextureImage>
#include <Qt3DRender/QRenderSettings>
#include <Qt3DRender/QTexture>
#include <cmath>

#include "SplashLayer.h"

namespace {

// A texture image of the layer's full 500 × 300 size; its paint runs again each time update() is
// called on it.
class LayerTexture : public Qt3DRender::QPaintedTextureImage {
 public:
  explicit LayerTexture(SplashLayer* layer) : m_layer(layer) {
    setSize(QSize(SplashLayer::kWidth, SplashLayer::kHeight));
  }

 protected:
  void paint(QPainter* p) override {
    // The black fill gives the texture an opaque base under whatever the layer leaves uncovered.
    p->fillRect(QRect(0, 0, SplashLayer::kWidth, SplashLayer::kHeight), Qt::black);
    m_layer->paint(*p);
  }

 private:
  SplashLayer* m_layer;
};

constexpr float kFieldOfView = 30.0f;

}  // namespace

SplashScene::SplashScene(SplashLayer* layer, QSize size, QPointF layerMiddle, bool translucent,
                         QWidget* parent)
    : QWidget(parent), m_layer(layer) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  m_window = new Qt3DExtras::Qt3DWindow;
  if (translucent) {
    // A scene with an alpha channel cleared to nothing: only the layer covers the desktop.
    QSurfaceFormat format = m_window->format();
    format.setAlphaBufferSize(8);
    m_window->setFormat(format);
    m_window->defaultFrameGraph()->setClearColor(Qt::transparent);
  } else {
    m_window->defaultFrameGraph()->setClearColor(QColor(8, 18, 28));
  }
  // OnDemand draws a new frame only when the scene changes, such as a texture update or a new
  // turn, instead of rendering continuously.
  m_window->renderSettings()->setRenderPolicy(Qt3DRender::QRenderSettings::OnDemand);
  // The embedded QWindow receives the mouse and key events, not the container widget, hence the
  // filter on the window itself.
  m_window->installEventFilter(this);
  QWidget* container = QWidget::createWindowContainer(m_window, this);
  container->setObjectName("splash_view");
  box->addWidget(container);

  auto* root = new Qt3DCore::QEntity;
  const QSize view = size;
  Qt3DRender::QCamera* cam = m_window->camera();
  // The aspect ratio follows the view so layer units stay square; for the splash window's 301
  // pixel height the distance below is 150.5 / tan 15°, about 561.7 units.
  cam->lens()->setPerspectiveProjection(kFieldOfView, float(view.width()) / view.height(), 10.0f,
                                        5000.0f);
  // At this distance the window's height spans exactly its pixel count at the layer's depth.
  const float distance =
      float(view.height()) / 2.0f / std::tan(kFieldOfView / 2.0f * float(M_PI) / 180.0f);
  // Aim so that the layer point asked for lands in the middle of the view.
  const QPointF middle = layerMiddle;
  // Layer y grows downwards and scene y upwards, hence the reversed difference for dy; the splash
  // window's middle maps to layer point (250, 150), which gives dx = dy = 0, so the camera looks
  // straight at the plane's centre.
  const float dx = float(middle.x() - SplashLayer::kWidth / 2.0);
  const float dy = float(SplashLayer::kHeight / 2.0 - middle.y());
  cam->setPosition(QVector3D(dx, dy, distance));
  cam->setViewCenter(QVector3D(dx, dy, 0));
  cam->setUpVector(QVector3D(0, 1, 0));

  auto* plane = new Qt3DCore::QEntity(root);
  auto* mesh = new Qt3DExtras::QPlaneMesh;
  mesh->setWidth(SplashLayer::kWidth);
  mesh->setHeight(SplashLayer::kHeight);
  auto* texture = new Qt3DRender::QTexture2D;
  texture->setMinificationFilter(Qt3DRender::QAbstractTexture::Linear);
  texture->setMagnificationFilter(Qt3DRender::QAbstractTexture::Linear);
  m_texture = new LayerTexture(layer);
  texture->addTextureImage(m_texture);
  auto* material = new Qt3DExtras::QTextureMaterial;
  material->setTexture(texture);
  m_turn = new Qt3DCore::QTransform;
  plane->addComponent(mesh);
  plane->addComponent(material);
  plane->addComponent(m_turn);
  m_window->setRootEntity(root);

  connect(layer, &SplashLayer::changed, this, &SplashScene::layerChanged);
  // Called once here so the plane's turn and texture match the layer's state before the first
  // frame.
  layerChanged();
}

SplashScene::~SplashScene() = default;

void SplashScene::layerChanged() {
  // The plane lies flat, facing up; a quarter turn stands it up before the viewer.
  m_turn->setRotationX(90.0f + float(m_layer->rotationX()));
  // For example a layer rotation of 90 gives 180, the plane edge-on to the camera, and 0 gives 90,
  // facing it.
  m_texture->update();
}

// Each left press, move and left release on the window is consumed and re-emitted in widget
// coordinates; presses and releases of other buttons are consumed without a signal.
bool SplashScene::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton)
          emit pressed(me->position(), me->globalPosition().toPoint());
        return true;
      }
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        emit moved(me->position(), me->globalPosition().toPoint(), me->buttons() & Qt::LeftButton);
        return true;
      }
      case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) emit released(me->position());
        return true;
      }
      // Leaving reports (-1, -1), a point outside every link, so the hover clears; unlike the
      // mouse events, Leave still goes on to the base filter.
      case QEvent::Leave:
        emit moved(QPointF(-1, -1), QPoint(), false);
        break;
      case QEvent::KeyPress:
        // Keys typed into the scene reach the window around it (Esc).
        if (parentWidget()) QCoreApplication::sendEvent(parentWidget(), event);
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}
