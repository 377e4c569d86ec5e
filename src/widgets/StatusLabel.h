#pragma once
#include <QElapsedTimer>
#include <QLabel>

/// A label whose text keeps its carriage returns (as the status texts are defined) while it
/// shows each one as a line break. A status text changes many times a second (byte counters):
/// while the new text fits the label's current size, the label holds that size, so that a new
/// number repaints the label alone instead of laying out the whole bar again.
class StatusLabel : public QLabel {
 public:
  explicit StatusLabel(const QString& text = QString(), QWidget* parent = nullptr)
      : QLabel(parent) {
    setText(text);
  }
  QString text() const { return m_raw; }
  /// A new text is drawn at most once in this many ms; one that comes sooner is drawn by a
  /// later setText once the time has passed (a counter set every step).
  void setDrawInterval(int ms) { m_drawInterval = ms; }
  void setText(const QString& text) {
    if (text != m_raw) {
      m_raw = text;
      m_undrawn = true;
    }
    if (!m_undrawn) return;
    if (m_drawInterval > 0 && m_drawn.isValid() && m_drawn.elapsed() < m_drawInterval) return;
    m_drawn.start();
    m_undrawn = false;
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    holdSizeFor(shown);
    QLabel::setText(shown);
  }

 private:
  // A widget of fixed size tells its layout nothing when its text changes.
  void holdSizeFor(const QString& shown) {
    if (!isVisible()) return;
    // Digits are equally wide in the fonts used: a counter that keeps its number of digits
    // keeps its size, and needs no measuring.
    QString shape = shown;
    for (QChar& c : shape)
      if (c.isDigit()) c = QLatin1Char('0');
    if (m_held && shape == m_heldShape) return;
    m_heldShape = shape;
    const QMargins m = contentsMargins();
    const QSize need =
        fontMetrics().size(0, shown) +
        QSize(m.left() + m.right() + 2 * frameWidth(), m.top() + m.bottom() + 2 * frameWidth());
    const bool fits = need.width() <= width() && need.height() <= height();
    if (fits && !m_held) {
      m_free = {minimumSize(), maximumSize()};
      setFixedSize(size());
      m_held = true;
    } else if (!fits && m_held) {
      setMinimumSize(m_free.first);
      setMaximumSize(m_free.second);
      m_held = false;
    }
  }

  QString m_raw;
  QElapsedTimer m_drawn;  // since the text was last handed to the label
  int m_drawInterval = 0;
  bool m_undrawn = false;
  QString m_heldShape;  // the last text measured, every digit a 0
  bool m_held = false;
  std::pair<QSize, QSize> m_free;  // the limits the label had before it was held
};
