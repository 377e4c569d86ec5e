#include "InstrumentScene.h"

#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <Qt3DCore/QAttribute>
#include <Qt3DCore/QBuffer>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QGeometry>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QConeMesh>
#include <Qt3DExtras/QCuboidMesh>
#include <Qt3DExtras/QCylinderMesh>
#include <Qt3DExtras/QExtrudedTextMesh>
#include <Qt3DExtras/QForwardRenderer>
#include <Qt3DExtras/QPerVertexColorMaterial>
#include <Qt3DExtras/QPhongAlphaMaterial>
#include <Qt3DExtras/QTorusMesh>
#include <Qt3DRender/QCamera>
#include <Qt3DRender/QDirectionalLight>
#include <Qt3DRender/QGeometryRenderer>
#include <Qt3DRender/QRenderSettings>
#include <QtMath>
#include <cmath>

#include "SceneParts.h"

using sceneparts::addPart;
using sceneparts::box;

namespace {

const QColor kFill(0x30, 0x30, 0x30);
const QColor kGridLine(0x50, 0x50, 0x50);
constexpr float kGridOpacity = 0.31f;
constexpr float kGridSize = 10.0f;
constexpr float kGridStep = 0.25f;  // frequency
constexpr int kGridMarks = 4;       // every fourth line is a mark
const QVector3D kPivotAt(0, 0, 5);
constexpr float kPlaneScale = 3.0f;
constexpr float kPlaneTurn = -48.0f;  // design turn of Dummy_plane about z

QColor over(const QColor& c, float alpha, const QColor& back) {
  return QColor::fromRgbF(c.redF() * alpha + back.redF() * (1 - alpha),
                          c.greenF() * alpha + back.greenF() * (1 - alpha),
                          c.blueF() * alpha + back.blueF() * (1 - alpha));
}

/// A square grid of lines in its own xy plane, centred at its origin, one entity.
Qt3DCore::QEntity* gridPlane(Qt3DCore::QEntity* parent) {
  // The lines are seen against the fill colour, so their opacity is mixed in once here.
  const QColor minor = over(kGridLine, kGridOpacity, kFill);
  const QColor mark = over(kGridLine.lighter(160), 0.6f, kFill);
  const int n = static_cast<int>(std::lround(kGridSize / kGridStep));
  QByteArray data;
  auto put = [&](float x, float y, const QColor& c) {
    const float v[6] = {x,
                        y,
                        0,
                        static_cast<float>(c.redF()),
                        static_cast<float>(c.greenF()),
                        static_cast<float>(c.blueF())};
    data.append(reinterpret_cast<const char*>(v), sizeof v);
  };
  const float h = kGridSize / 2;
  for (int i = 0; i <= n; ++i) {
    const float at = -h + i * kGridStep;
    const QColor& c = (i % kGridMarks == 0) ? mark : minor;
    put(at, -h, c);
    put(at, h, c);
    put(-h, at, c);
    put(h, at, c);
  }
  auto* e = new Qt3DCore::QEntity(parent);
  auto* geometry = new Qt3DCore::QGeometry(e);
  auto* buffer = new Qt3DCore::QBuffer(geometry);
  buffer->setData(data);
  const int count = static_cast<int>(data.size() / (6 * sizeof(float)));
  auto* pos = new Qt3DCore::QAttribute(buffer, Qt3DCore::QAttribute::defaultPositionAttributeName(),
                                       Qt3DCore::QAttribute::Float, 3, count, 0, 6 * sizeof(float));
  auto* col = new Qt3DCore::QAttribute(buffer, Qt3DCore::QAttribute::defaultColorAttributeName(),
                                       Qt3DCore::QAttribute::Float, 3, count, 3 * sizeof(float),
                                       6 * sizeof(float));
  geometry->addAttribute(pos);
  geometry->addAttribute(col);
  auto* renderer = new Qt3DRender::QGeometryRenderer(e);
  renderer->setGeometry(geometry);
  renderer->setPrimitiveType(Qt3DRender::QGeometryRenderer::Lines);
  e->addComponent(renderer);
  e->addComponent(new Qt3DExtras::QPerVertexColorMaterial(e));
  return e;
}

Qt3DExtras::QCylinderMesh* cylinder(float radius, float length) {
  auto* m = new Qt3DExtras::QCylinderMesh;
  m->setRadius(radius);
  m->setLength(length);
  m->setSlices(20);
  return m;
}

QVector3D polar(float radius, float degrees, float z) {
  const float a = qDegreesToRadians(degrees);
  return QVector3D(radius * std::cos(a), radius * std::sin(a), z);
}

}  // namespace

InstrumentScene::InstrumentScene(QWidget* parent) : QWidget(parent) {
  setObjectName("dxScene1");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_view = new sceneparts::SceneView(
      [this](sceneparts::SceneWindow* window) { buildScene(window); }, kFill, this);
  layout->addWidget(m_view);
}

InstrumentScene::~InstrumentScene() = default;

bool InstrumentScene::hasScene() const { return m_window != nullptr; }

sceneparts::SceneWindow* InstrumentScene::view() const { return m_window; }

void InstrumentScene::buildScene(sceneparts::SceneWindow* window) {
  m_window = window;
  m_window->defaultFrameGraph()->setClearColor(kFill);
  m_window->installEventFilter(this);
  m_root = new Qt3DCore::QEntity;
  Qt3DRender::QCamera* cam = m_window->camera();
  cam->lens()->setPerspectiveProjection(45.0f, 16.0f / 9.0f, 0.1f, 200.0f);
  applyCamera();

  auto* lightEntity = new Qt3DCore::QEntity(m_root);
  auto* light = new Qt3DRender::QDirectionalLight(lightEntity);
  light->setWorldDirection(QVector3D(0.35f, 0.6f, -1.0f));
  lightEntity->addComponent(light);

  buildGrids();

  // The product name, half-transparent blue, swinging about the upright.
  auto* text = new Qt3DCore::QEntity(m_root);
  auto* mesh = new Qt3DExtras::QExtrudedTextMesh;
  QFont font(QStringLiteral("Microsoft YaHei"), 13);
  font.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑"),
                    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
  mesh->setFont(font);
  mesh->setText(QStringLiteral("ORVEX"));
  mesh->setDepth(0.3f);
  auto* textMaterial = new Qt3DExtras::QPhongAlphaMaterial;
  textMaterial->setDiffuse(QColor(40, 110, 255));
  textMaterial->setAmbient(QColor(20, 50, 140));
  textMaterial->setAlpha(0.5f);
  m_text = new Qt3DCore::QTransform(text);
  m_text->setTranslation(QVector3D(-4, 4, 10));
  m_text->setScale(1.4f);
  text->addComponent(m_text);
  // The glyphs hang around the text's position, so the name stays in view above the walls.
  auto* glyphs = new Qt3DCore::QEntity(text);
  auto* centre = new Qt3DCore::QTransform(glyphs);
  centre->setTranslation(QVector3D(0, -0.5f, 0));
  glyphs->addComponent(mesh);
  glyphs->addComponent(textMaterial);
  glyphs->addComponent(centre);
  m_text->setRotation(QQuaternion::fromAxisAndAngle(0, 0, 1, instrument::swingAngle(0) - 45.0f) *
                      QQuaternion::fromAxisAndAngle(1, 0, 0, 90));

  // Dummy_roate: the pivot that the attitude turns; Dummy_plane: the model in it.
  auto* pivot = new Qt3DCore::QEntity(m_root);
  pivot->setObjectName("Dummy_roate");
  m_pivot = new Qt3DCore::QTransform(pivot);
  m_pivot->setTranslation(kPivotAt);
  m_pivot->setRotation(m_rotation);
  m_shownRotation = m_rotation;
  pivot->addComponent(m_pivot);
  buildModel(pivot);

  m_window->setRootEntity(m_root);
}

void InstrumentScene::buildGrids() {
  // A floor and two walls: the floor in xy, one wall standing at x = −5, one at y = 5.
  struct Wall {
    QVector3D at, turn;
  };
  const Wall walls[] = {{{0, 0, 0}, {0, 0, 0}},
                        {{-kGridSize / 2, 0, kGridSize / 2}, {0, 90, 0}},
                        {{0, kGridSize / 2, kGridSize / 2}, {90, 0, 0}}};
  for (const Wall& w : walls) {
    Qt3DCore::QEntity* g = gridPlane(m_root);
    auto* t = new Qt3DCore::QTransform(g);
    t->setTranslation(w.at);
    t->setRotationX(w.turn.x());
    t->setRotationY(w.turn.y());
    g->addComponent(t);
  }
}

void InstrumentScene::buildModel(Qt3DCore::QEntity* pivot) {
  auto* plane = new Qt3DCore::QEntity(pivot);
  plane->setObjectName("Dummy_plane");
  auto* t = new Qt3DCore::QTransform(plane);
  t->setScale(kPlaneScale);
  t->setRotationZ(kPlaneTurn);
  plane->addComponent(t);

  // The parts are laid out in Dummy_plane's own frame, so that its −48° turn brings the nose
  // to +y: an X frame with its front arms at 45° either side of the nose.
  const float nose = 90.0f - kPlaneTurn;
  const QColor frame(60, 62, 70), front(230, 60, 50), rear(235, 235, 240), motor(40, 40, 44),
      prop(120, 200, 255), battery(250, 170, 40);
  const QVector3D upright(90, 0, 0);  // Qt 3D cylinders stand along y
  addPart(plane, cylinder(0.3f, 0.05f), frame, {0, 0, 0}, upright);
  addPart(plane, cylinder(0.24f, 0.04f), frame, {0, 0, 0.12f}, upright);
  addPart(plane, box(0.22f, 0.36f, 0.12f), battery, polar(0.0f, 0, 0.2f), {0, 0, nose - 90});
  auto* cone = new Qt3DExtras::QConeMesh;
  cone->setBottomRadius(0.06f);
  cone->setLength(0.22f);
  // A cone points along +y; turned about z it points at the nose.
  addPart(plane, cone, front, polar(0.36f, nose, 0.05f), {0, 0, nose - 90});
  for (int i = 0; i < 4; ++i) {
    const float a = nose + (i < 2 ? (i == 0 ? 45.0f : -45.0f) : (i == 2 ? 135.0f : -135.0f));
    const QColor& c = i < 2 ? front : rear;
    constexpr float kArm = 0.8f;
    addPart(plane, box(kArm, 0.07f, 0.045f), c, polar(kArm / 2, a, 0.02f), {0, 0, a});
    addPart(plane, cylinder(0.075f, 0.14f), motor, polar(kArm, a, 0.09f), upright);
    addPart(plane, box(0.05f, 0.05f, 0.22f), frame, polar(kArm, a, -0.1f));
    auto* ring = new Qt3DExtras::QTorusMesh;
    ring->setRadius(0.3f);
    ring->setMinorRadius(0.018f);
    ring->setRings(40);
    ring->setSlices(8);
    addPart(plane, ring, prop, polar(kArm, a, 0.18f));
    addPart(plane, box(0.52f, 0.045f, 0.01f), c.darker(130), polar(kArm, a, 0.17f), {0, 0, a * 3});
  }
}

void InstrumentScene::setModelRotation(const QQuaternion& q) { m_rotation = q; }

namespace {
// Turn between two attitudes, degrees.
float degreesBetween(const QQuaternion& a, const QQuaternion& b) {
  const float dot = std::min(1.0f, std::abs(QQuaternion::dotProduct(a, b)));
  return qRadiansToDegrees(2.0f * std::acos(dot));
}
}  // namespace

void InstrumentScene::advance() {
  if (!m_rendering || !m_pivot) return;
  // Every change draws a frame, and a software-rendered frame of this view costs tens of
  // milliseconds of processor time: the pose and the swing move at most ten times a second
  // (four on a software renderer), so the view never takes the whole machine from the receive
  // pump and the stick frames; a turn too small to see draws nothing.
  const bool software = sceneparts::openGl().software;
  const int period = software ? kSoftwareFramePeriodMs : kFramePeriodMs;
  if (m_frameClock.isValid() && m_frameClock.elapsed() < period) return;
  const float minTurn = software ? 1.0f : 0.2f, minSwing = software ? 2.0f : 0.5f;
  const qint64 ms = m_swingBase + (m_swingClock.isValid() ? m_swingClock.elapsed() : 0);
  const float swing = instrument::swingAngle(ms / 1000.0);
  const bool turned = degreesBetween(m_rotation, m_shownRotation) >= minTurn;
  const bool swung = std::abs(swing - m_shownSwing) >= minSwing;
  if (!turned && !swung) return;
  m_frameClock.start();
  if (turned) {
    m_pivot->setRotation(m_rotation);
    m_shownRotation = m_rotation;
  }
  if (swung) {
    // Upright, facing the camera's side, turned by the swing about the vertical.
    m_text->setRotation(QQuaternion::fromAxisAndAngle(0, 0, 1, swing - 45.0f) *
                        QQuaternion::fromAxisAndAngle(1, 0, 0, 90));
    m_shownSwing = swing;
  }
  ++m_changes;
  m_window->requestFrames();
}

void InstrumentScene::setRendering(bool on) {
  if (on == m_rendering) return;
  m_rendering = on;
  m_view->setActive(on);
  if (on) {
    m_swingClock.start();
    m_frameClock.invalidate();
    applyCamera();
    advance();
  } else if (m_swingClock.isValid()) {
    // The swing stops where it was and goes on from there, so a hidden scene changes nothing
    // and draws nothing.
    m_swingBase += m_swingClock.elapsed();
    m_swingClock.invalidate();
  }
}

void InstrumentScene::applyCamera() {
  if (!m_window) return;
  const instrument::CameraRig::Pose p = m_rig.pose();
  Qt3DRender::QCamera* cam = m_window->camera();
  cam->setPosition(p.position);
  cam->setUpVector(p.up);
  cam->setViewCenter(p.viewCenter);
  m_window->requestFrames();
}

void InstrumentScene::dxScene1MouseDown(const QPointF& at) { m_rig.mouseDown(at); }

void InstrumentScene::dxScene1MouseMove(const QPointF& at, Qt::MouseButtons buttons) {
  if (m_rig.mouseMove(at, buttons.testFlag(Qt::RightButton))) applyCamera();
}

void InstrumentScene::dxScene1MouseWheel(int delta) {
  m_rig.wheel(delta);
  applyCamera();
}

void InstrumentScene::mousePressEvent(QMouseEvent* e) { dxScene1MouseDown(e->position()); }
void InstrumentScene::mouseMoveEvent(QMouseEvent* e) {
  dxScene1MouseMove(e->position(), e->buttons());
}
void InstrumentScene::wheelEvent(QWheelEvent* e) { dxScene1MouseWheel(e->angleDelta().y()); }

bool InstrumentScene::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        mousePressEvent(static_cast<QMouseEvent*>(event));
        break;
      case QEvent::MouseMove:
        mouseMoveEvent(static_cast<QMouseEvent*>(event));
        break;
      case QEvent::Wheel:
        wheelEvent(static_cast<QWheelEvent*>(event));
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}
