#include "Marquee.h"

#include <QMouseEvent>
#include <QPainter>

Marquee::Marquee(QWidget* parent) : QWidget(parent) {
  m_timer.setInterval(40);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    m_offset += 2;
    const int textWidth = fontMetrics().horizontalAdvance(m_caption);
    if (m_offset > width() + textWidth) m_offset = 0;
    update();
  });
  setCursor(Qt::PointingHandCursor);
}

void Marquee::setCaption(const QString& text) {
  if (text == m_caption) return;
  m_caption = text;
  update();
}

void Marquee::setScrolling(bool on) {
  if (on == m_timer.isActive()) return;
  if (on) {
    m_offset = 0;
    m_timer.start();
  } else {
    m_timer.stop();
  }
  update();
}

void Marquee::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  const QRect r = rect().adjusted(4, 0, -4, 0);
  p.setClipRect(r);
  if (m_timer.isActive()) {
    p.drawText(QRect(r.right() - m_offset, r.top(), 4000, r.height()),
               Qt::AlignVCenter | Qt::AlignLeft, m_caption);
  } else {
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, m_caption);
  }
}

void Marquee::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) emit clicked();
}
