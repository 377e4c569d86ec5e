#include "WindowDressing.h"

#include <utility>

#include "SplashWindow.h"
#include "WindowShadow.h"

WindowDressing::WindowDressing(QWidget& window)
    : QObject(&window),
      m_window(window),
      m_splashFactory([](QWidget* parent) -> SplashWindow* {
        return SplashWindow::sceneAvailable() ? new SplashWindow(parent) : nullptr;
      }),
      m_shadowCheck(&WindowShadow::supported) {}

WindowDressing::~WindowDressing() { delete m_shadow; }

SplashWindow* WindowDressing::splash() const { return m_splash.data(); }

void WindowDressing::start() {
  SplashWindow* splash = m_splashFactory ? m_splashFactory(&m_window) : nullptr;
  // Without a 3-D scene the splash could never show its way in: no splash, but the shadow
  // needs no scene, only a compositor.
  if (!splash) return createShadow();
  m_splash = splash;
  splash->setAttribute(Qt::WA_DeleteOnClose);
  // Modal for the whole program: the main window waits until the user enters. The shadow comes
  // only after the splash has gone.
  splash->setWindowModality(Qt::ApplicationModal);
  connect(splash, &QDialog::finished, this, &WindowDressing::createShadow);
  splash->show();
}

void WindowDressing::end() {
  m_ended = true;
  if (m_splash) m_splash->close();
  delete std::exchange(m_shadow, nullptr);
}

void WindowDressing::createShadow() {
  if (m_ended || m_shadow) return;
  // No compositor, or a platform where a program cannot place its own windows: no shadow.
  if (!m_shadowCheck || !m_shadowCheck()) return;
  m_shadow = new WindowShadow;
  m_shadow->setParentForm(&m_window);
  m_shadow->setShadowColor(Qt::black);
  m_shadow->setShadowOffset(0);
  m_shadow->setActive(true);
}
