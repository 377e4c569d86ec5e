#include "LabelCache.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace {

// One plain line, laid out left to right, without spaces at its ends: drawText places such a
// text by its natural width, as a static text is placed here.
bool plainLine(const QString& text) {
  if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return false;
  for (const QChar c : text)
    if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator)
      return false;
  return !text.isRightToLeft();
}

}  // namespace

int LabelCache::advance(const QFont& font, const QString& text) {
  if (font != m_advanceFont || m_advances.size() >= kMaxTexts) {
    m_advances.clear();
    m_advanceFont = font;
  }
  auto it = m_advances.constFind(text);
  if (it == m_advances.constEnd())
    it = m_advances.insert(text, QFontMetrics(font).horizontalAdvance(text));
  return *it;
}

const LabelCache::Laid& LabelCache::laid(const QFont& font, const QString& text) {
  if (font != m_drawFont || m_laid.size() >= kMaxTexts) {
    m_laid.clear();
    m_drawFont = font;
  }
  auto it = m_laid.constFind(text);
  if (it != m_laid.constEnd()) return *it;
  Laid l;
  l.text.setText(text);
  l.text.setTextFormat(Qt::PlainText);
  l.text.setPerformanceHint(QStaticText::AggressiveCaching);
  l.text.prepare(QTransform(), font);
  QTextLayout layout(text, font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1e6);
  layout.endLayout();
  l.width = line.naturalTextWidth();
  l.height = line.ascent() + line.descent();  // unrounded, as drawText centres it
  return *m_laid.insert(text, l);
}

void LabelCache::draw(QPainter& p, const QRect& r, int flags, const QString& text) {
  if (!plainLine(text) || !p.transform().isIdentity()) {
    p.drawText(r, flags, text);
    return;
  }
  const Laid& l = laid(p.font(), text);
  qreal x = 0, y = 0;
  if (flags & Qt::AlignBottom)
    y = r.height() - l.height;
  else if (flags & Qt::AlignVCenter)
    y = (r.height() - l.height) / 2;
  if (flags & Qt::AlignRight)
    x = r.width() - l.width;
  else if (flags & Qt::AlignHCenter)
    x = (r.width() - l.width) / 2;
  const QPointF at(r.x() + x, r.y() + y);
  // drawText cuts a text that does not fit its rectangle at the rectangle's edges.
  const bool cut = !QRectF(r).contains(QRectF(at, QSizeF(l.width, l.height)));
  if (cut) {
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
  }
  p.drawStaticText(at, l.text);
  if (cut) p.restore();
}
