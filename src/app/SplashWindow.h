#pragma once
#include <QDialog>
#include <QPoint>
#include <optional>

class QAbstractAnimation;
class QVariantAnimation;
class SplashLayer;
class SplashScene;

/// How the splash layer is drawn: in a 3-D scene (the program's way), or flat on a widget
/// (for tests, where the offscreen platform has no OpenGL).
enum class SplashView { Scene, Flat };

/// The animated greeting shown at start: the layer swings in, the maker's name slides in, the
/// product name and then the logo, the links and "进入地面站" fade in. It stays until
/// "进入地面站" is clicked (only once it has appeared) or Esc is pressed.
class SplashWindow : public QDialog {
  Q_OBJECT
 public:
  /// True where the 3-D scene of the splash can be made.
  static bool sceneAvailable();

  /// The margins beside the layer are see-through where the window system composes
  /// translucent windows (`translucent` unset: as it finds the system; tests say).
  explicit SplashWindow(QWidget* parent = nullptr, SplashView view = SplashView::Scene,
                        std::optional<bool> translucent = std::nullopt);
  ~SplashWindow() override;

  SplashLayer* layer() const { return m_layer; }
  bool translucent() const { return m_translucent; }
  /// The whole chain has run: "进入地面站" is there to be clicked.
  bool enterReady() const { return m_enterReady; }
  /// Layer coordinates of a point of this window (the layer sits centred at the top).
  QPointF toLayer(const QPointF& windowPos) const;

  // Handlers.
  void FormCreate();
  void FloatAnimation2Finish();
  void FloatAnimation3Finish();
  void FloatAnimation4Process(qreal value);
  void Text_gwClick();
  void Text_ltClick();
  void Text_tbClick();
  void Text_ok_kfzClick();

  // Mouse input from the view, in window coordinates.
  void viewPress(const QPointF& pos, const QPoint& globalPos);
  void viewMove(const QPointF& pos, const QPoint& globalPos, bool buttonDown);
  void viewRelease(const QPointF& pos);

  static QString forumUrl();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void hoverText(int element);

  SplashLayer* m_layer = nullptr;
  SplashScene* m_scene = nullptr;
  bool m_translucent = false;
  QVariantAnimation* m_float[4] = {};
  QVariantAnimation* m_colour[7] = {};
  QAbstractAnimation* m_makerChain = nullptr;
  bool m_started = false;
  bool m_enterReady = false;
  int m_hovered = -1;
  int m_pressedText = -1;
  QPoint m_dragFrom;
  QPoint m_windowFrom;
};
