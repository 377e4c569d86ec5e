#pragma once
#include <QRect>
#include <QScrollBar>
#include <QStyle>

/// Scroll bar of views that follow live data (the chart pages, the received-text view).
/// Following moves its range and position together every step, and once the range is much longer
/// than a page the slider sits at its smallest length at the end of the groove, so those steps
/// change nothing on screen: the bar repaints only when what it would draw is different from what
/// it drew last.
class PagingScrollBar : public QScrollBar {
 public:
  explicit PagingScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

  /// Moves the end of the range and the position to it in one step (following the data):
  /// the position on its own would first stand a pixel short of the new end.
  void setMaximumAndValue(int maximum) { setPageMaximumAndValue(pageStep(), maximum, maximum); }
  /// Sets the page step, the end of the range and the position in one step: the states in
  /// between are never drawn.
  void setPageMaximumAndValue(int pageStep, int maximum, int value);
  /// How many times the bar was painted.
  quint64 paints() const { return m_paints; }

 protected:
  void sliderChange(SliderChange change) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  // Everything of the bar's state that the style draws from, besides the widget's own
  // attributes (size, palette, hover), whose changes repaint the bar by themselves.
  struct Look {
    QRect slider;
    QStyle::State state;
    QStyle::SubControls active;
    // Where position and value stand against the ends (arrows may be drawn greyed there).
    int ends = 0;
    bool operator==(const Look& o) const {
      return slider == o.slider && state == o.state && active == o.active && ends == o.ends;
    }
  };
  Look currentLook() const;

  Look m_painted;
  bool m_batch = false, m_changed = false;
  bool m_havePainted = false;
  quint64 m_paints = 0;
};
