/*
 * Builds and drives the camera page's 3-D view. The constructor hands buildScene to a SceneView,
 * which calls it with the window once a scene can be made; buildScene then sets up the camera, a
 * light, a grid of thin boxes and an aircraft model under one carrier transform. setCarrier stores
 * the latest pose. applyCarrier writes that pose to the transform only while rendering is on, and
 * asks for frames only when the pose changed. setRendering switches the view on or off and applies
 * any pose stored while the page was hidden.
 */
#include "CameraScene.h"

#include <QVBoxLayout>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QConeMesh>
#include <Qt3DExtras/QCuboidMesh>
#include <Qt3DExtras/QCylinderMesh>
#include <Qt3DExtras/QForwardRenderer>
#include <Qt3DExtras/QPhongMaterial>
#include <Qt3DRender/QCamera>
#include <Qt3DRender/QDirectionalLight>

#include "SceneParts.h"

using sceneparts::addPart;
using sceneparts::box;

CameraScene::CameraScene(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // buildScene runs later, called by the view. Until it does, m_window and m_carrier stay null,
  // which applyCarrier checks.
  m_view = new sceneparts::SceneView(
      [this](sceneparts::SceneWindow* window) { buildScene(window); }, QColor(20, 24, 32), this);
  layout->addWidget(m_view);
}

CameraScene::~CameraScene() = default;

void CameraScene::buildScene(sceneparts::SceneWindow* window) {
  m_window = window;
  m_window->defaultFrameGraph()->setClearColor(QColor(20, 24, 32));
  m_root = new Qt3DCore::QEntity;
  Qt3DRender::QCamera* cam = m_window->camera();
  cam->lens()->setPerspectiveProjection(45.0f, 1.0f, 0.1f, 100.0f);
  // The camera sits above and behind the grid centre and looks down at (5, −5, 0) with z as up.
  cam->setPosition(QVector3D(5, -13, 12));
  cam->setUpVector(QVector3D(0, 0, 1));
  cam->setViewCenter(QVector3D(5, -5, 0));

  auto* lightEntity = new Qt3DCore::QEntity(m_root);
  auto* light = new Qt3DRender::QDirectionalLight(lightEntity);
  light->setWorldDirection(QVector3D(-0.3f, 0.5f, -1.0f));
  lightEntity->addComponent(light);

  // Grid1: 10 × 10 cells of one unit, centred at (5, −5, 0).
  const QColor gridColour(110, 140, 170);
  // Eleven lines each way give ten cells: horizontal lines at y = 0 … −10 and vertical lines at x
  // = 0 … 10.
  for (int i = 0; i <= 10; ++i) {
    addPart(m_root, box(10.0f, 0.03f, 0.01f), gridColour, QVector3D(5, -i, 0));
    addPart(m_root, box(0.03f, 10.0f, 0.01f), gridColour, QVector3D(i, -5, 0));
  }

  // Dummy_planerota carries Dummy_plane: about 2.4 units long and 2.5 across, nose along +y.
  auto* carrier = new Qt3DCore::QEntity(m_root);
  m_carrier = new Qt3DCore::QTransform(carrier);
  m_carrier->setTranslation(QVector3D(5, -5, 0));
  carrier->addComponent(m_carrier);
  auto* plane = new Qt3DCore::QEntity(carrier);
  auto* lift = new Qt3DCore::QTransform(plane);
  // The lift raises the model 0.3 units off the grid, so the carrier's translation stays the point
  // on the ground.
  lift->setTranslation(QVector3D(0, 0, 0.3f));
  plane->addComponent(lift);
  const QColor body(230, 230, 235), wing(40, 130, 230), accent(240, 120, 40);
  auto* fuselage = new Qt3DExtras::QCylinderMesh;
  fuselage->setRadius(0.16f);
  fuselage->setLength(2.0f);
  // The 2.0-long body shifted by −0.1 spans y −1.1 to 0.9. The nose cone centred at 1.1 reaches
  // 1.3, giving the 2.4 length.
  addPart(plane, fuselage, body, QVector3D(0, -0.1f, 0));
  auto* nose = new Qt3DExtras::QConeMesh;
  nose->setBottomRadius(0.16f);
  nose->setLength(0.4f);
  addPart(plane, nose, accent, QVector3D(0, 1.1f, 0));
  addPart(plane, box(2.5f, 0.5f, 0.06f), wing, QVector3D(0, 0.2f, 0));
  addPart(plane, box(1.0f, 0.3f, 0.05f), wing, QVector3D(0, -0.95f, 0));
  addPart(plane, box(0.05f, 0.3f, 0.45f), accent, QVector3D(0, -0.95f, 0.22f));

  m_window->setRootEntity(m_root);
}

void CameraScene::setCarrier(const QVector3D& position, float angleDegrees) {
  m_position = position;
  m_angle = angleDegrees;
  if (m_rendering) applyCarrier();
}

void CameraScene::applyCarrier() {
  if (!m_carrier) return;
  const float turn = -m_angle;  // image angles grow clockwise: a negative turn about z
  // An unchanged pose returns early, so no frame is requested.
  if (m_carrier->translation() == m_position && m_carrier->rotationZ() == turn) return;
  m_carrier->setTranslation(m_position);
  m_carrier->setRotationZ(turn);
  // Frames are requested because a scene that does not change draws nothing.
  m_window->requestFrames();
}

void CameraScene::setRendering(bool on) {
  m_rendering = on;
  m_view->setActive(on);
  // A scene that does not change draws nothing; while hidden the carrier is not touched, and
  // the latest pose is applied when the page shows again.
  if (on) applyCarrier();
}
