#pragma once
#include <QColor>
#include <QPushButton>

/// Button that shows a colour beside its caption and lets the user pick another one.
class ColorButton : public QPushButton {
  Q_OBJECT
 public:
  explicit ColorButton(const QString& text, QWidget* parent = nullptr);
  QColor color() const { return m_color; }
  void setColor(const QColor& c);

 signals:
  void colorChanged(const QColor& c);

 private:
  void pick();
  QColor m_color = Qt::black;
};
