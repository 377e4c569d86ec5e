#pragma once
#include <QColor>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QVector3D>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace Qt3DCore {
class QAspectEngine;
class QComponent;
class QEntity;
}  // namespace Qt3DCore
namespace Qt3DExtras {
class QCuboidMesh;
class QForwardRenderer;
}  // namespace Qt3DExtras
namespace Qt3DRender {
class QCamera;
class QRenderSettings;
}  // namespace Qt3DRender
class QLabel;

/// Small pieces shared by the program's 3-D views.
namespace sceneparts {

/// What this machine's OpenGL is, asked once.
struct OpenGlInfo {
  bool available = false;  // a context can be made (never on the offscreen or minimal platform)
  bool software = false;   // drawn by the processor: Mesa's llvmpipe/softpipe, or asked for
  QString renderer;        // GL_RENDERER
};
const OpenGlInfo& openGl();

/// Whether an OpenGL context can be made here (never on the offscreen or minimal platform).
bool openGlAvailable();

/// The label shown in place of a 3-D view where no OpenGL context can be made.
QLabel* makeNotice(QWidget* parent);

/// One mesh entity under parent with a Phong material of colour, placed at `at` and turned by
/// `turn` (degrees about x, y and z).
Qt3DCore::QEntity* addPart(Qt3DCore::QEntity* parent, Qt3DCore::QComponent* mesh,
                           const QColor& colour, const QVector3D& at, const QVector3D& turn = {});

Qt3DExtras::QCuboidMesh* box(float x, float y, float z);

/// A Qt 3D window whose frames the program drives. Qt 3D's own loop runs sixty frames a second
/// for every scene, shown or not, even when nothing changed; here frames run only while the
/// window is active and something asked for them (a change, an expose, a resize).
class SceneWindow : public QWindow {
  Q_OBJECT
 public:
  SceneWindow();
  ~SceneWindow() override;
  Qt3DRender::QCamera* camera() const { return m_camera; }
  Qt3DExtras::QForwardRenderer* defaultFrameGraph() const { return m_frameGraph; }
  Qt3DRender::QRenderSettings* renderSettings() const { return m_settings; }
  void setRootEntity(Qt3DCore::QEntity* root);
  /// Inactive (a hidden page), no frame runs; active, frames run as asked for.
  void setActive(bool on);
  bool active() const { return m_active; }
  /// Runs frames for the next ms milliseconds: a change shows in the frames after it, and
  /// what the scene loads (meshes, shaders) may take a few.
  void requestFrames(int ms = 60);
  /// Frames without pause while active (frame-time measurements).
  void setContinuous(bool on);
  quint64 framesProcessed() const { return m_frames; }

 protected:
  void exposeEvent(QExposeEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void tick();

  Qt3DCore::QAspectEngine* m_engine;
  Qt3DCore::QEntity* m_root;
  Qt3DRender::QCamera* m_camera;
  Qt3DExtras::QForwardRenderer* m_frameGraph;
  Qt3DRender::QRenderSettings* m_settings;
  Qt3DCore::QEntity* m_userRoot = nullptr;
  QTimer m_tick;
  QElapsedTimer m_until;  // frames run while m_untilMs has not passed on it
  qint64 m_untilMs = 0;
  bool m_active = false, m_started = false, m_continuous = false;
  quint64 m_frames = 0;
};

/// A 3-D view, or a notice in its place where no OpenGL context can be made. The scene is made
/// by `build` when the view is first shown, so a page that is never shown costs no 3-D engine,
/// no window and no graphics memory. On a software renderer the picture is held to a size the
/// processor can afford (kSoftwareMaxSize); real GPUs draw the whole area.
class SceneView : public QWidget {
  Q_OBJECT
 public:
  using Build = std::function<void(SceneWindow*)>;
  SceneView(Build build, const QColor& fill, QWidget* parent = nullptr);
  /// The scene's window: null before the first show, and where OpenGL is missing.
  SceneWindow* window3d() const { return m_window; }
  QLabel* notice() const { return m_notice; }
  /// Makes the scene now if it was not made yet (or the notice, where it cannot be).
  void ensureScene();
  /// Frames run only while active (the page shown).
  void setActive(bool on);
  static constexpr QSize kSoftwareMaxSize{512, 340};

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  Build m_build;
  QColor m_fill;
  SceneWindow* m_window = nullptr;
  QLabel* m_notice = nullptr;
  bool m_active = false;
};

}  // namespace sceneparts
