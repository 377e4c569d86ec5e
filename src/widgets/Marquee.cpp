/*
 * Scrolls a caption from right to left while the timer runs, and draws it still and left-aligned
 * otherwise. While scrolling, the caption is drawn from a cached pixmap that picture() rebuilds on
 * demand. The pixmap is rebuilt after setCaption, a font, palette or style change, or a height
 * mismatch marks it stale. step() advances the offset and asks for a repaint of only the strip the
 * text crossed.
 */
#include "Marquee.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

Marquee::Marquee(QWidget* parent) : QWidget(parent) {
  m_timer.setInterval(40);  // two pixels a step
  connect(&m_timer, &QTimer::timeout, this, &Marquee::step);
  setCursor(Qt::PointingHandCursor);
  // The banner fills its own background (the palette's window colour): a scroll step then
  // repaints the banner alone, not the bars and the window behind it.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void Marquee::step() {
  if (!isVisible()) return;
  const QRect r = rect().adjusted(4, 0, -4, 0);
  // Logical width: the picture is sized in device pixels.
  const int textWidth = int(picture().width() / picture().devicePixelRatio());
  // Only the strip that the text covers before or after the step changes.
  const int before = r.right() - m_offset;
  m_offset += 2;
  // Restarts at the right edge once the text has fully left on the left. For example, with width
  // 300 and text 100, offset 400 is followed by 0, not 402.
  if (m_offset > width() + textWidth) m_offset = 0;
  const int after = r.right() - m_offset;
  // Covers the old and new text spans together. On a wrap, the two lie far apart and the strip
  // covers the whole inner area; the & r keeps the 4-pixel margins out.
  const int left = std::min(before, after), right = std::max(before, after) + textWidth;
  update(QRect(left, 0, right - left + 1, height()) & r);
}

void Marquee::setCaption(const QString& text) {
  if (text == m_caption) return;
  m_caption = text;
  // Only marks the picture; the next paint or step rebuilds it.
  m_pictureStale = true;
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

void Marquee::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange ||
      e->type() == QEvent::StyleChange)
    m_pictureStale = true;
  QWidget::changeEvent(e);
}

const QPixmap& Marquee::picture() {
  if (!m_pictureStale) return m_picture;
  m_pictureStale = false;
  const QFontMetrics fm = fontMetrics();
  const qreal dpr = devicePixelRatioF();
  // At least 1 by 1, so the pixmap is never null for an empty caption or an unsized widget.
  const QSize size(std::max(1, fm.horizontalAdvance(m_caption)), std::max(1, height()));
  m_picture = QPixmap(size * dpr);
  m_picture.setDevicePixelRatio(dpr);
  m_picture.fill(Qt::transparent);
  QPainter p(&m_picture);
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(QRect(QPoint(0, 0), size), Qt::AlignVCenter | Qt::AlignLeft, m_caption);
  return m_picture;
}

void Marquee::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(e->rect(), palette().brush(QPalette::Window));
  const QRect r = rect().adjusted(4, 0, -4, 0);
  p.setClipRect(r);
  if (m_timer.isActive()) {
    // After a resize, the stale flag makes the picture() call on the next line rebuild it at the
    // new height within this same paint.
    if (picture().height() / picture().devicePixelRatio() != height()) m_pictureStale = true;
    p.drawPixmap(r.right() - m_offset, 0, picture());
  } else {
    p.setPen(palette().color(QPalette::WindowText));
    // Still text goes through drawText, so no picture is built while not scrolling.
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, m_caption);
  }
}

void Marquee::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) emit clicked();
}
