#pragma once
#include <QPixmap>
#include <QTimer>
#include <QWidget>

/// A status pane whose caption scrolls from right to left (2 pixels every 40 ms) or stands
/// still; a click emits clicked(). The caption is laid out once into a picture, so a step of
/// the scroll is one small copy instead of shaping the text again.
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
  void changeEvent(QEvent* e) override;

 private:
  void step();
  const QPixmap& picture();

  QString m_caption;
  QPixmap m_picture;  // the caption as drawn, made again when it, the font or colours change
  bool m_pictureStale = true;
  QTimer m_timer;
  int m_offset = 0;
};
