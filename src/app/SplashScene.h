#pragma once
#include <QWidget>

namespace Qt3DCore {
class QTransform;
}
namespace Qt3DExtras {
class Qt3DWindow;
}
namespace Qt3DRender {
class QPaintedTextureImage;
}
class SplashLayer;

/// The splash's 3-D scene: the layer as a textured plane that turns about its horizontal axis,
/// seen so that, facing the viewer, one layer unit is one pixel of the window. The mouse on the
/// scene is told by signals, in the coordinates of the scene's widget; keys go to the parent.
class SplashScene : public QWidget {
  Q_OBJECT
 public:
  /// size: the view's size; layerMiddle: the layer point that shows in the middle of the view.
  SplashScene(SplashLayer* layer, QSize size, QPointF layerMiddle, bool translucent,
              QWidget* parent);
  ~SplashScene() override;

 signals:
  void pressed(const QPointF& pos, const QPoint& globalPos);
  /// pos (-1, -1) when the mouse left the scene.
  void moved(const QPointF& pos, const QPoint& globalPos, bool buttonDown);
  void released(const QPointF& pos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layerChanged();

  SplashLayer* m_layer;
  Qt3DExtras::Qt3DWindow* m_window = nullptr;
  Qt3DCore::QTransform* m_turn = nullptr;
  Qt3DRender::QPaintedTextureImage* m_texture = nullptr;
};
