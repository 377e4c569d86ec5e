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
class SplashWindow;

/// The splash's 3-D scene: the layer as a textured plane that turns about its horizontal axis,
/// seen so that, facing the viewer, one layer unit is one pixel of the window.
class SplashScene : public QWidget {
  Q_OBJECT
 public:
  SplashScene(SplashLayer* layer, SplashWindow* splash);
  ~SplashScene() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layerChanged();

  SplashLayer* m_layer;
  SplashWindow* m_splash;
  Qt3DExtras::Qt3DWindow* m_window = nullptr;
  Qt3DCore::QTransform* m_turn = nullptr;
  Qt3DRender::QPaintedTextureImage* m_texture = nullptr;
};
