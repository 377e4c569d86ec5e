/*
 * Draws a dark vertical scale whose middle is the current value: ticks one unit apart are placed
 * by their distance from that value, every fifth tick is longer and numbered, and a fixed amber
 * pointer at half height carries the value to two decimals. The setters repaint only on a real
 * change, and the accessible description follows the value.
 */
#include "SlidingScale.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

SlidingScale::SlidingScale(QWidget* parent) : QWidget(parent) {
  setAccessibleName(QStringLiteral("高度"));
  setAccessibleDescription(QStringLiteral("0.00"));
}

void SlidingScale::setValue(double value) {
  if (value == m_value) return;
  m_value = value;
  setAccessibleDescription(QString::number(value, 'f', 2));
  update();
}

void SlidingScale::setSpan(double span) {
  // A span of zero or less is ignored, since the pixels per unit are found by dividing by it.
  if (span <= 0) return;
  m_span = span;
  update();
}

void SlidingScale::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(24, 24, 28));
  const double h = height();
  // A non-finite value gives no usable tick range, so only the background is drawn.
  if (h <= 0 || !std::isfinite(m_value)) return;
  const double pxPerUnit = h / m_span;
  const double mid = h / 2.0;
  const int xLine = width() - 22;
  p.setPen(QColor(200, 200, 200));
  p.drawLine(xLine, 0, xLine, height());
  QFont f = font();
  f.setPixelSize(10);
  p.setFont(f);
  // Minor ticks every unit, numbered every five.
  const double first = std::floor(m_value - m_span / 2.0) - 1;
  const double last = std::ceil(m_value + m_span / 2.0) + 1;
  for (double u = first; u <= last; u += 1) {
    // Greater values lie higher: y falls as u rises above the value.
    const double y = mid - (u - m_value) * pxPerUnit;
    const bool major = std::fmod(std::fabs(u), 5.0) == 0;
    p.drawLine(QPointF(xLine, y), QPointF(xLine + (major ? 12 : 6), y));
    if (major) {
      p.drawText(QRectF(2, y - 7, xLine - 4, 14), Qt::AlignRight | Qt::AlignVCenter,
                 QString::number(u, 'f', 0));
    }
  }
  // The fixed pointer with the value.
  QPainterPath arrow;
  arrow.moveTo(xLine, mid);
  arrow.lineTo(xLine + 10, mid - 6);
  arrow.lineTo(width() - 1, mid - 6);
  arrow.lineTo(width() - 1, mid + 6);
  arrow.lineTo(xLine + 10, mid + 6);
  arrow.closeSubpath();
  p.fillPath(arrow, QColor(255, 190, 40));
  const QRectF box(1, mid - 9, xLine - 2, 18);
  p.fillRect(box, Qt::black);
  p.setPen(QColor(255, 190, 40));
  p.drawRect(box);
  p.drawText(box, Qt::AlignCenter, QString::number(m_value, 'f', 2));
}
