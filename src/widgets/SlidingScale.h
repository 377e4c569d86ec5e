#pragma once
#include <QWidget>

/// A vertical scale that slides under a fixed pointer: the middle of the widget is the value,
/// the visible span is `span` units, ticks and numbers move as the value changes.
class SlidingScale : public QWidget {
  Q_OBJECT
 public:
  explicit SlidingScale(QWidget* parent = nullptr);
  void setValue(double value);
  double value() const { return m_value; }
  void setSpan(double span);
  double span() const { return m_span; }
  QSize sizeHint() const override { return QSize(64, 300); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double m_value = 0;
  double m_span = 25;
};
