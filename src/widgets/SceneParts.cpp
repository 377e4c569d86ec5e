/*
 * Probes once per process whether an OpenGL context can be made and whether the processor draws
 * it, and builds 3-D views on that answer. SceneView decides between a notice label and a
 * SceneWindow in a window container on its first show, or at construction on the offscreen and
 * minimal platforms, and runs the build function once to fill the scene. SceneWindow drives the Qt
 * 3D aspect engine in manual mode: requestFrames pushes a deadline forward, and a 16 ms timer
 * processes one frame per tick until the deadline passes, unless continuous mode keeps it going.
 * The engine receives the root entity only on the first activation.
 */
#include "SceneParts.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <Qt3DCore/QAspectEngine>
#include <Qt3DCore/QCoreAspect>
#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QCuboidMesh>
#include <Qt3DExtras/QForwardRenderer>
#include <Qt3DExtras/QPhongMaterial>
#include <Qt3DExtras/Qt3DWindow>
#include <Qt3DInput/QInputAspect>
#include <Qt3DInput/QInputSettings>
#include <Qt3DLogic/QLogicAspect>
#include <Qt3DRender/QCamera>
#include <Qt3DRender/QRenderAspect>
#include <Qt3DRender/QRenderSettings>
#include <algorithm>

namespace sceneparts {

namespace {

// With a null value, any non-empty setting other than "0" counts as set; otherwise the setting
// must equal value exactly.
bool envSays(const char* name, const char* value) {
  const QByteArray v = qgetenv(name);
  return value ? v == value : !v.isEmpty() && v != "0";
}

OpenGlInfo probe() {
  OpenGlInfo info;
  const QString platform = QGuiApplication::platformName();
  // These platforms show no real windows, so no context is tried and the default result,
  // unavailable, is returned.
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return info;
  QOpenGLContext ctx;
  // Creating the context is the test of availability; the renderer name below is read only if the
  // context can also be made current, and stays empty otherwise.
  if (!ctx.create()) return info;
  info.available = true;
  QOffscreenSurface surface;
  surface.setFormat(ctx.format());
  surface.create();
  if (ctx.makeCurrent(&surface)) {
    const auto* name = reinterpret_cast<const char*>(ctx.functions()->glGetString(GL_RENDERER));
    info.renderer = QString::fromLatin1(name ? name : "");
    ctx.doneCurrent();
  }
  const QString r = info.renderer.toLower();
  // Software means either that the environment asks for a software path or that the lower-cased
  // renderer name contains one of the software rasteriser names.
  info.software = envSays("LIBGL_ALWAYS_SOFTWARE", nullptr) ||
                  envSays("QT_QUICK_BACKEND", "software") || envSays("QT_OPENGL", "software") ||
                  r.contains(QLatin1String("llvmpipe")) || r.contains(QLatin1String("softpipe")) ||
                  r.contains(QLatin1String("software")) || r.contains(QLatin1String("swrast")) ||
                  r.contains(QLatin1String("swiftshader"));
  return info;
}

}  // namespace

const OpenGlInfo& openGl() {
  // A function-local static: the probe runs on the first call only, and every later call returns
  // the same result.
  static const OpenGlInfo info = probe();
  return info;
}

bool openGlAvailable() { return openGl().available; }

QLabel* makeNotice(QWidget* parent) {
  auto* notice = new QLabel(QStringLiteral("此处无法显示三维场景（没有可用的 OpenGL）"), parent);
  notice->setObjectName("lbl_scene_notice");
  notice->setAlignment(Qt::AlignCenter);
  notice->setWordWrap(true);
  notice->setFrameShape(QFrame::Box);
  return notice;
}

Qt3DCore::QEntity* addPart(Qt3DCore::QEntity* parent, Qt3DCore::QComponent* mesh,
                           const QColor& colour, const QVector3D& at, const QVector3D& turn) {
  auto* e = new Qt3DCore::QEntity(parent);
  auto* material = new Qt3DExtras::QPhongMaterial(e);
  material->setDiffuse(colour);
  // The ambient term is a much darker shade of the same colour, so faces out of the light still
  // show the part's hue.
  material->setAmbient(colour.darker(250));
  auto* t = new Qt3DCore::QTransform(e);
  t->setTranslation(at);
  t->setRotationX(turn.x());
  t->setRotationY(turn.y());
  t->setRotationZ(turn.z());
  e->addComponent(mesh);
  e->addComponent(material);
  e->addComponent(t);
  return e;
}

Qt3DExtras::QCuboidMesh* box(float x, float y, float z) {
  auto* m = new Qt3DExtras::QCuboidMesh;
  m->setXExtent(x);
  m->setYExtent(y);
  m->setZExtent(z);
  return m;
}

SceneWindow::SceneWindow()
    : m_engine(new Qt3DCore::QAspectEngine),
      m_root(new Qt3DCore::QEntity),
      m_camera(new Qt3DRender::QCamera(m_root)),
      m_frameGraph(new Qt3DExtras::QForwardRenderer),
      m_settings(new Qt3DRender::QRenderSettings) {
  Qt3DExtras::setupWindowSurface(this, Qt3DRender::API::RHI);
  // No multisampling: with a software renderer every extra sample is paid for on every pixel
  // of every frame.
  QSurfaceFormat format = this->format();
  format.setSamples(0);
  setFormat(format);
  resize(640, 480);
  // The program calls each frame; Qt 3D's own loop would call one every vertical refresh.
  m_engine->setRunMode(Qt3DCore::QAspectEngine::Manual);
  m_engine->registerAspect(new Qt3DCore::QCoreAspect);
  m_engine->registerAspect(new Qt3DRender::QRenderAspect);
  m_engine->registerAspect(new Qt3DInput::QInputAspect);
  m_engine->registerAspect(new Qt3DLogic::QLogicAspect);
  m_frameGraph->setCamera(m_camera);
  m_frameGraph->setSurface(this);
  m_settings->setActiveFrameGraph(m_frameGraph);
  // On demand, the renderer may skip frames in which nothing changed, on top of the frames this
  // window drives itself.
  m_settings->setRenderPolicy(Qt3DRender::QRenderSettings::OnDemand);
  auto* input = new Qt3DInput::QInputSettings;
  input->setEventSource(this);
  m_root->addComponent(m_settings);
  m_root->addComponent(input);
  // One tick every 16 ms, about sixty frames a second while frames are wanted.
  m_tick.setInterval(16);
  connect(&m_tick, &QTimer::timeout, this, &SceneWindow::tick);
}

SceneWindow::~SceneWindow() {
  m_tick.stop();
  // The engine owns the root once it was given it.
  delete m_engine;
  // Before the first activation the root was never handed to the engine, so it is still this
  // window's to delete, and the camera goes with it as its child.
  if (!m_started) delete m_root;
}

void SceneWindow::setRootEntity(Qt3DCore::QEntity* root) {
  // Setting the same root again does nothing; a previous root is detached from the hidden root,
  // not deleted, and the new one is placed under it.
  if (m_userRoot == root) return;
  if (m_userRoot) m_userRoot->setParent(static_cast<Qt3DCore::QNode*>(nullptr));
  if (root) root->setParent(m_root);
  m_userRoot = root;
  requestFrames();
}

void SceneWindow::setActive(bool on) {
  m_active = on;
  if (!on) {
    m_tick.stop();
    return;
  }
  if (!m_started) {
    // The engine receives the root only here, on the first activation; from then on the engine
    // owns it, which is why the destructor deletes the root only when m_started is false.
    m_engine->setRootEntity(Qt3DCore::QEntityPtr(m_root));
    m_started = true;
  }
  // Meshes, text and shaders are made over the first frames.
  requestFrames(m_frames == 0 ? 1500 : 100);
}

void SceneWindow::requestFrames(int ms) {
  // The clock is started by the first request and never restarted, so m_untilMs is a point on one
  // timeline: asking for 60 ms at 1000 ms elapsed sets it to 1060, unless an earlier request
  // already reaches further.
  if (!m_until.isValid()) m_until.start();
  m_untilMs = std::max(m_untilMs, m_until.elapsed() + ms);
  // While inactive only the deadline moves; the timer starts on the next setActive(true), which
  // requests frames itself.
  if (m_active && !m_tick.isActive()) m_tick.start();
}

void SceneWindow::setContinuous(bool on) {
  m_continuous = on;
  requestFrames();
}

void SceneWindow::tick() {
  if (!m_active || !m_started) {
    m_tick.stop();
    return;
  }
  m_engine->processFrame();
  ++m_frames;
  // Continuous mode ticks past the deadline; otherwise the timer stops once elapsed time reaches
  // m_untilMs.
  if (!m_continuous && m_until.elapsed() >= m_untilMs) m_tick.stop();
}

void SceneWindow::exposeEvent(QExposeEvent* e) {
  QWindow::exposeEvent(e);
  if (isExposed()) requestFrames();
}

void SceneWindow::resizeEvent(QResizeEvent* e) {
  QWindow::resizeEvent(e);
  // Height is held to at least 1, so a collapsed window gives no division by zero.
  m_camera->setAspectRatio(float(width()) / std::max(1.0f, float(height())));
  requestFrames();
}

SceneView::SceneView(Build build, const QColor& fill, QWidget* parent)
    : QWidget(parent), m_build(std::move(build)), m_fill(fill) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Where no context can ever be made the notice is there at once; elsewhere the question
  // waits for the first show.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) ensureScene();
}

void SceneView::ensureScene() {
  // Runs at most once: afterwards either a window or a notice exists, never both.
  if (m_window || m_notice) return;
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  if (!openGlAvailable()) {
    m_notice = makeNotice(this);
    layout->addWidget(m_notice);
    return;
  }
  m_window = new SceneWindow;
  QWidget* container = QWidget::createWindowContainer(m_window, this);
  if (openGl().software) {
    // The processor draws every pixel of every frame: a smaller picture, centred on the
    // scene's own fill colour.
    container->setMaximumSize(kSoftwareMaxSize);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, m_fill);
    setPalette(p);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(container, 100);
    row->addStretch(1);
    layout->addStretch(1);
    layout->addLayout(row, 100);
    layout->addStretch(1);
  } else {
    layout->addWidget(container);
  }
  // The build runs once, after the window is in the layout; the window then takes the view's
  // active state, which may have been set before the scene existed.
  m_build(m_window);
  m_window->setActive(m_active);
}

void SceneView::setActive(bool on) {
  m_active = on;
  // Activating makes the scene if needed, so a page activated before its first show still gets
  // one.
  if (on) ensureScene();
  if (m_window) m_window->setActive(on);
}

void SceneView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  ensureScene();
}

}  // namespace sceneparts
