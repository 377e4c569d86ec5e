#pragma once
#include <QVector3D>
#include <QWidget>

namespace Qt3DCore {
class QEntity;
class QTransform;
}  // namespace Qt3DCore
namespace sceneparts {
class SceneView;
class SceneWindow;
}  // namespace sceneparts

/// The camera page's 3-D view: a 10 × 10 grid centred at (5, −5, 0) and an aircraft model on
/// a carrier that the page moves and turns. Where no OpenGL context can be made it shows a
/// plain notice instead. The scene is made when the page is first shown and renders only while
/// the page is visible, when the carrier moved.
class CameraScene : public QWidget {
  Q_OBJECT
 public:
  explicit CameraScene(QWidget* parent = nullptr);
  ~CameraScene() override;
  /// Moves the carrier; the model turns clockwise (seen from above) by angle degrees.
  void setCarrier(const QVector3D& position, float angleDegrees);
  void setRendering(bool on);
  bool hasScene() const { return m_window != nullptr; }

 private:
  void buildScene(sceneparts::SceneWindow* window);
  void applyCarrier();

  sceneparts::SceneView* m_view = nullptr;
  sceneparts::SceneWindow* m_window = nullptr;
  Qt3DCore::QEntity* m_root = nullptr;
  Qt3DCore::QTransform* m_carrier = nullptr;
  QVector3D m_position{5, -5, 0};
  float m_angle = 0;
  bool m_rendering = false;
};
