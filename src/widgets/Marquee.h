#pragma once
#include <QTimer>
#include <QWidget>

/// A status pane whose caption scrolls from right to left (2 pixels every 40 ms) or stands
/// still; a click emits clicked().
class Marquee : public QWidget {
  Q_OBJECT
 public:
  explicit Marquee(QWidget* parent = nullptr);
  QString caption() const { return m_caption; }
  void setCaption(const QString& text);
  bool scrolling() const { return m_timer.isActive(); }
  void setScrolling(bool on);
  QSize sizeHint() const override { return QSize(435, 24); }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  QString m_caption;
  QTimer m_timer;
  int m_offset = 0;
};
