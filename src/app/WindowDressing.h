#pragma once
#include <QObject>
#include <QPointer>
#include <functional>

class SplashWindow;
class WindowShadow;
class QWidget;

/// What dresses the borderless window when it first shows without "-fast": the splash window,
/// modal until the user enters, then the drop shadow (where a compositor can draw one).
class WindowDressing : public QObject {
  Q_OBJECT
 public:
  explicit WindowDressing(QWidget& window);
  ~WindowDressing() override;

  void start();
  /// The window closes: the splash goes, the shadow too, and none comes after.
  void end();
  /// The splash window while it is open, and the drop shadow once it exists.
  SplashWindow* splash() const;
  WindowShadow* shadow() const { return m_shadow; }
  /// Makes the splash window, or returns null where none can be shown (tests give a flat one).
  void setSplashFactory(std::function<SplashWindow*(QWidget* parent)> factory) {
    m_splashFactory = std::move(factory);
  }
  /// Says whether a shadow window can be shown here (tests allow one offscreen).
  void setShadowCheck(std::function<bool()> check) { m_shadowCheck = std::move(check); }

 private:
  void createShadow();

  QWidget& m_window;
  bool m_ended = false;
  std::function<SplashWindow*(QWidget*)> m_splashFactory;
  std::function<bool()> m_shadowCheck;
  QPointer<SplashWindow> m_splash;
  WindowShadow* m_shadow = nullptr;
};
