#pragma once
#include <QElapsedTimer>
#include <QQuaternion>
#include <QWidget>

#include "InstrumentMath.h"

namespace Qt3DCore {
class QEntity;
class QTransform;
}  // namespace Qt3DCore
namespace sceneparts {
class SceneView;
class SceneWindow;
}  // namespace sceneparts

/// The "飞控状态" page's 3-D view: floor and two walls of grid, the orbiting camera, the
/// swinging product name and the quadcopter on its pivot. Where no OpenGL context can be made
/// it shows a plain notice instead. The scene is made when the page is first shown; it renders
/// only while rendering is on, and only when the model, the camera or the swing moved by a
/// visible amount.
class InstrumentScene : public QWidget {
  Q_OBJECT
 public:
  explicit InstrumentScene(QWidget* parent = nullptr);
  ~InstrumentScene() override;

  /// The turn of the model pivot `Dummy_roate`; shown by the next advance().
  void setModelRotation(const QQuaternion& q);
  QQuaternion modelRotation() const { return m_rotation; }
  /// Shows the latest model turn and moves the swinging text to where its clock says, at most
  /// once per frame period and only while rendering, and only what moved by more than can be
  /// seen; called from the page's refresh. A software renderer gets fewer frames and coarser
  /// steps than a GPU.
  void advance();
  static constexpr int kFramePeriodMs = 90;
  static constexpr int kSoftwareFramePeriodMs = 250;
  void setRendering(bool on);
  bool rendering() const { return m_rendering; }
  /// True once the scene was made (the first show, with OpenGL).
  bool hasScene() const;
  /// The 3-D window and its root entity (null before the first show and without OpenGL), for
  /// frame-time measurements.
  sceneparts::SceneWindow* view() const;
  Qt3DCore::QEntity* root() const { return m_root; }
  /// Frames that changed the picture, since the start.
  quint64 changes() const { return m_changes; }

  instrument::CameraRig& rig() { return m_rig; }
  /// Applies the rig to the camera (after the rig was changed directly).
  void applyCamera();

  void dxScene1MouseDown(const QPointF& at);
  void dxScene1MouseMove(const QPointF& at, Qt::MouseButtons buttons);
  void dxScene1MouseWheel(int delta);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildScene(sceneparts::SceneWindow* window);
  void buildGrids();
  void buildModel(Qt3DCore::QEntity* pivot);

  sceneparts::SceneView* m_view = nullptr;
  sceneparts::SceneWindow* m_window = nullptr;
  Qt3DCore::QEntity* m_root = nullptr;
  Qt3DCore::QTransform* m_pivot = nullptr;  // Dummy_roate
  Qt3DCore::QTransform* m_text = nullptr;   // the swinging product name
  instrument::CameraRig m_rig;
  QQuaternion m_rotation;
  QQuaternion m_shownRotation;  // what the picture shows
  float m_shownSwing = -1000;
  quint64 m_changes = 0;
  QElapsedTimer m_swingClock;
  QElapsedTimer m_frameClock;  // since the scene last changed
  qint64 m_swingBase = 0;      // swing time already spent before the last pause, ms
  bool m_rendering = false;
};
