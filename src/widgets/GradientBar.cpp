#include "GradientBar.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

GradientBar::GradientBar(QWidget* parent) : QProgressBar(parent) {
  setRange(0, 100);
  setValue(50);
  setTextVisible(true);
  // Every paint covers the whole bar: nothing behind it needs painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientBar::setPercent(int percent) {
  const int v = std::clamp(percent, 0, 100);
  if (v == value()) return;
  // QProgressBar paints at once, inside setValue, whenever its text changes: fourteen bars a
  // tick would cost milliseconds. Take the value quietly and paint with the next event loop
  // pass instead, like every other widget.
  setUpdatesEnabled(false);
  setValue(v);
  setUpdatesEnabled(true);  // schedules the update
}

void GradientBar::setColours(const QColor& from, const QColor& to) {
  m_from = from;
  m_to = to;
  update();
}

QSize GradientBar::sizeHint() const { return QSize(120, 14); }
QSize GradientBar::minimumSizeHint() const { return QSize(20, 10); }

void GradientBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  p.fillRect(rect(), palette().color(QPalette::Base));
  const int filled = (width() - 2) * value() / 100;
  if (filled > 0) {
    QLinearGradient g(0, 1, 0, height() - 1);
    g.setColorAt(0, m_from);
    g.setColorAt(1, m_to);
    p.fillRect(QRect(1, 1, filled, height() - 2), g);
  }
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(frame);
  QFont f = font();
  f.setPixelSize(std::max(7, height() - 4));
  p.setFont(f);
  p.setPen(palette().color(QPalette::Text));
  p.drawText(rect(), Qt::AlignCenter, QString::number(value()) + '%');
}
