/*
 * Draws the two-dimensional scatter chart: kept points as red squares and the newest step as a
 * blue line ending in a circle, over a grid whose ranges are recomputed from the data on each
 * paint. addPoint trims the kept points and records the latest step, and each change requests a
 * repaint.
 */
#include "Wave2Plot.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ChartTicks.h"

namespace {

// Data range with a little room around it; a flat range still gets a scale.
void padRange(double& lo, double& hi) {
  // A flat range gets 10% of its value on each side, or 1 around zero: 5..5 becomes 4.5..5.5 and
  // 0..0 becomes -1..1. This keeps the mapping below from dividing by zero.
  if (!(hi > lo)) {
    const double pad = lo == 0 ? 1 : std::fabs(lo) * 0.1;
    lo -= pad;
    hi += pad;
    return;
  }
  // Otherwise the range grows by 5% on each side: 0..10 becomes -0.5..10.5.
  const double pad = (hi - lo) * 0.05;
  lo -= pad;
  hi += pad;
}

}  // namespace

Wave2Plot::Wave2Plot(QWidget* parent) : QWidget(parent) {
  // The paint event fills its whole rect white first, so Qt need not clear the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 150);
}

void Wave2Plot::addPoint(const QPointF& p, int keep) {
  m_points.push_back(p);
  while (static_cast<int>(m_points.size()) > std::max(1, keep)) m_points.pop_front();
  m_newest.clear();
  if (m_points.size() >= 2) m_newest.append(m_points[m_points.size() - 2]);
  m_newest.append(p);
  update();
}

void Wave2Plot::clear() {
  m_points.clear();
  m_newest.clear();
  update();
}

void Wave2Plot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  // With no points the axes span 0..1 before padding, which gives -0.05..1.05.
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
  if (!m_points.empty()) {
    x0 = x1 = m_points.front().x();
    y0 = y1 = m_points.front().y();
    for (const QPointF& q : m_points) {
      x0 = std::min(x0, q.x());
      x1 = std::max(x1, q.x());
      y0 = std::min(y0, q.y());
      y1 = std::max(y1, q.y());
    }
  }
  padRange(x0, x1);
  padRange(y0, y1);
  const QFontMetrics fm(font());
  const orv::AxisTicks yt = orv::niceTicks(y0, y1, std::max(2, height() / 40));
  int labelW = 0;
  for (double v : yt.values)
    labelW = std::max(labelW, m_labels.advance(font(), QString::number(v, 'f', yt.decimals)));
  // The left margin fits the widest y label plus 10 px, and the bottom leaves room for one line of
  // x labels; both sides of the plot stay at least 10 px.
  const QRect plot(labelW + 10, 8, std::max(10, width() - labelW - 26),
                   std::max(10, height() - fm.height() - 18));
  auto map = [&](const QPointF& q) {
    return QPointF(plot.left() + (q.x() - x0) / (x1 - x0) * plot.width(),
                   plot.bottom() - (q.y() - y0) / (y1 - y0) * plot.height());
  };

  p.setPen(Qt::darkGray);
  const orv::AxisTicks xt = orv::niceTicks(x0, x1, std::max(2, plot.width() / 90));
  for (double v : xt.values) {
    const int x = static_cast<int>(map({v, y0}).x());
    p.setPen(QColor(0xE0, 0xE0, 0xE0));
    p.drawLine(x, plot.top(), x, plot.bottom());
    p.setPen(Qt::darkGray);
    m_labels.draw(p, QRect(x - 50, plot.bottom() + 4, 100, fm.height()), Qt::AlignHCenter,
                  QString::number(v, 'f', xt.decimals));
  }
  for (double v : yt.values) {
    const int y = static_cast<int>(map({x0, v}).y());
    p.setPen(QColor(0xE0, 0xE0, 0xE0));
    p.drawLine(plot.left(), y, plot.right(), y);
    p.setPen(Qt::darkGray);
    m_labels.draw(p, QRect(0, y - fm.height() / 2, plot.left() - 5, fm.height()),
                  Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'f', yt.decimals));
  }
  p.drawRect(plot);

  // The clip reaches 3 px past the frame, so the 4 px squares on the border are drawn whole.
  p.setClipRect(plot.adjusted(-3, -3, 3, 3));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xE0, 0x40, 0x40));
  for (const QPointF& q : m_points) {
    const QPointF c = map(q);
    p.drawRect(QRectF(c.x() - 2, c.y() - 2, 4, 4));
  }
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x44, 0x66, 0xA3), 2));
  p.setBrush(Qt::NoBrush);
  // The step line needs two points; with a single point only the circle is drawn.
  if (m_newest.size() == 2) {
    p.drawLine(map(m_newest[0]), map(m_newest[1]));
  }
  if (!m_newest.isEmpty()) p.drawEllipse(map(m_newest.back()), 4, 4);
}
