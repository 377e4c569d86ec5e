#pragma once
#include <QWidget>

class Marquee;
class QTimer;
class QToolButton;

/// The borderless window's own title bar: logo, title, the banner that shows each log line for
/// five seconds before it scrolls its caption again, and the move, maximise and close buttons.
/// Pressing the bar moves the window; its outer pixels and the frame's edges resize it.
class TitleBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kEdge = 5;  // width of the resizing edge around the window
  /// frame: the window's outer panel, whose edges resize the window.
  TitleBar(QWidget& window, QWidget& frame);

  /// Shows a log line in the banner: it stands still for five seconds.
  void showLine(const QString& text);
  /// The banner's timer went off: a line has stood long enough, or the caption scrolls again.
  void bannerTimer();
  static QString defaultCaption();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Qt::Edges edgesAt(const QPoint& framePos) const;

  QWidget& m_window;
  QWidget& m_frame;
  Marquee* m_marquee = nullptr;
  QToolButton* m_move = nullptr;
  QToolButton* m_max = nullptr;
  QTimer* m_banner = nullptr;  // "tim_listItem2"
};
