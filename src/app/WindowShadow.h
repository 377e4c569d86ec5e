#pragma once
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

/// A soft drop shadow behind a frameless window: a click-through, never-activated translucent
/// tool window that sits just behind its form, follows its moves and size changes and hides
/// while the form is maximised, minimised or hidden. Only where the window system composes
/// translucent windows and lets a program place its own windows (see supported()).
class WindowShadow : public QWidget {
  Q_OBJECT
 public:
  explicit WindowShadow(QWidget* parentForm = nullptr);
  ~WindowShadow() override;

  /// True where a translucent shadow window can be shown: Windows and macOS, and X11 while a
  /// compositing manager runs. Not on Wayland (no placing of own windows) nor offscreen.
  static bool supported();

  QWidget* parentForm() const { return m_form; }
  void setParentForm(QWidget* form);
  bool active() const { return m_active; }
  void setActive(bool on);
  QColor shadowColor() const { return m_color; }
  void setShadowColor(const QColor& color);
  int shadowOffset() const { return m_offset; }
  void setShadowOffset(int offset);

  /// Marks the picture for rebuilding and places the shadow again.
  void ResetShadow();
  /// Recolours the picture (taking the strength from the blurred mask when called after a
  /// rebuild) and shows it.
  void AdjustBlendMasks(bool calledFromInternal);

  /// The current shadow picture (premultiplied ARGB), for tests and painting.
  const QImage& image() const { return m_image; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void place();
  void rebuildIfNeeded();
  bool formInNormalState() const;

  QPointer<QWidget> m_form;
  bool m_active = false;
  int m_offset = 4;
  QColor m_color = Qt::black;
  QImage m_mask;   // blurred mask: its blue byte is the strength
  QImage m_image;  // what is painted
  qreal m_constantAlpha = 1.0;
  bool m_needRebuild = true;
};
