#pragma once
#include <QElapsedTimer>
#include <QQuaternion>
#include <QWidget>

#include "InstrumentMath.h"

namespace Qt3DCore {
class QEntity;
class QTransform;
}  // namespace Qt3DCore
namespace Qt3DExtras {
class Qt3DWindow;
}
class QLabel;

/// The "飞控状态" page's 3-D view: floor and two walls of grid, the orbiting camera, the
/// swinging product name and the quadcopter on its pivot. Where no OpenGL context can be made
/// it shows a plain notice instead. It renders only while rendering is on, and only when the
/// model, the camera or the swing changes.
class InstrumentScene : public QWidget {
  Q_OBJECT
 public:
  explicit InstrumentScene(QWidget* parent = nullptr);
  ~InstrumentScene() override;

  /// The turn of the model pivot `Dummy_roate`; shown by the next advance().
  void setModelRotation(const QQuaternion& q);
  QQuaternion modelRotation() const { return m_rotation; }
  /// Shows the latest model turn and moves the swinging text to where its clock says, at most
  /// once per kFramePeriodMs and only while rendering; called from the page's refresh.
  void advance();
  static constexpr int kFramePeriodMs = 90;
  void setRendering(bool on);
  bool rendering() const { return m_rendering; }
  bool hasScene() const { return m_window != nullptr; }
  /// The 3-D window and its root entity (null without OpenGL), for frame-time measurements.
  Qt3DExtras::Qt3DWindow* view() const { return m_window; }
  Qt3DCore::QEntity* root() const { return m_root; }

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
  void buildScene();
  void buildGrids();
  void buildModel(Qt3DCore::QEntity* pivot);

  Qt3DExtras::Qt3DWindow* m_window = nullptr;
  Qt3DCore::QEntity* m_root = nullptr;
  Qt3DCore::QTransform* m_pivot = nullptr;  // Dummy_roate
  Qt3DCore::QTransform* m_text = nullptr;   // the swinging product name
  QLabel* m_notice = nullptr;
  instrument::CameraRig m_rig;
  QQuaternion m_rotation;
  QElapsedTimer m_swingClock;
  QElapsedTimer m_frameClock;  // since the scene last changed
  qint64 m_swingBase = 0;      // swing time already spent before the last pause, ms
  bool m_rendering = false;
};
