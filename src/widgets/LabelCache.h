#pragma once
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

class QPainter;
class QRect;

/// Texts that a chart draws frame after frame (tick labels, legend entries), laid out once.
/// QPainter::drawText(QRect, flags, text) and QFontMetrics::horizontalAdvance shape their text
/// afresh on every call, which costs far more than putting the glyphs on the picture.
class LabelCache {
 public:
  /// QFontMetrics(font).horizontalAdvance(text).
  int advance(const QFont& font, const QString& text);
  /// Draws what p.drawText(r, flags, text) draws, pixel for pixel, in the painter's font and
  /// pen. flags are alignment flags only.
  void draw(QPainter& p, const QRect& r, int flags, const QString& text);

 private:
  struct Laid {
    QStaticText text;
    qreal width = 0, height = 0;  // of the laid-out line, as drawText places it
  };
  const Laid& laid(const QFont& font, const QString& text);

  // A text once seen is likely to come back (the ticks move on and back, the legend stays);
  // new ones keep coming while the legend shows last values, so the caches are emptied now
  // and then.
  static constexpr int kMaxTexts = 1024;
  QFont m_drawFont, m_advanceFont;
  QHash<QString, Laid> m_laid;
  QHash<QString, int> m_advances;
};
