#pragma once
#include <QAbstractScrollArea>
#include <QByteArray>
#include <QColor>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QStringDecoder>
#include <array>
#include <deque>
#include <vector>

class QPainter;

/// A read-only view of received text that only grows at its end. An append costs time in
/// proportion to the new text whatever the history (the text wraps by characters and only the
/// last line is laid out again), and the view keeps at least the most recent keepChars()
/// characters, dropping older text from the top in large steps. Appends never move the user's
/// selection, and a view scrolled up stays on the lines it shows. Parts of the text may be drawn
/// in a colour of their own; the colours stay with their characters through trimming and
/// re-wrapping.
class AppendOnlyView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  static constexpr qsizetype kDefaultKeepChars = qsizetype(16) * 1024 * 1024;

  explicit AppendOnlyView(QWidget* parent = nullptr);

  /// Adds text at the end; follows it only when the view showed the end before.
  void appendText(const QString& text);
  /// The same, drawn in `colour` (an invalid colour: the view's own text colour).
  void appendText(const QString& text, const QColor& colour);
  /// Adds 8-bit text of the serial line (the system's code page). The decoder keeps its state
  /// between calls, so a character split between two calls is decoded whole.
  void appendAnsi(const QByteArray& bytes, const QColor& colour = QColor());
  /// Empties the view (the decoder keeps a character that is half received).
  void clear();

  /// Everything the view still holds.
  QString text() const { return m_text.toString(); }
  QString toPlainText() const { return m_text.toString(); }
  qsizetype length() const { return m_text.size(); }
  /// n characters of the text from offset from.
  QString textMid(qsizetype from, qsizetype n) const { return m_text.mid(from, n); }
  /// Bytes the held text takes: one a character while all of it is Latin-1 (a HEX stream, ASCII
  /// text), two from the first character that is not.
  qsizetype heldBytes() const { return m_text.bytes(); }
  /// The least number of most recent characters kept; older text is dropped from the top.
  qsizetype keepChars() const { return m_keep; }
  void setKeepChars(qsizetype n);
  /// Characters dropped from the top since the view was created or cleared.
  qint64 droppedChars() const { return m_dropped; }
  /// Colour of the character at offset; invalid where the view's own text colour applies.
  QColor colourAt(qsizetype offset) const;
  /// Runs of text held in a colour of their own (neighbouring runs of one colour are one).
  int colouredRuns() const { return int(m_tints.size()); }

  /// Selection as offsets into text(); start == end when nothing is selected.
  bool hasSelection() const { return m_anchor != m_pos; }
  qsizetype selectionStart() const;
  qsizetype selectionEnd() const;
  QString selectedText() const;
  void setSelection(qsizetype anchor, qsizetype position);
  void selectAll();
  /// Puts the selected text on the clipboard.
  void copy() const;

  /// Wrapped lines at the current width, and the first one shown.
  int lineCount();
  int firstVisibleLine() const;
  /// Offset into text() where wrapped line k begins.
  qsizetype lineStart(int k);
  bool isAtBottom() const;
  void scrollToBottom();
  /// Scrolls so that the line holding offset is shown (the view then stops following the end
  /// unless that line is on the last page).
  void scrollToOffset(qsizetype offset);
  /// Offset of the character nearest to a point of the viewport.
  qsizetype offsetAt(const QPoint& viewportPoint);
  /// Where the character at offset is drawn, in viewport coordinates; empty when not shown.
  QRect characterRect(qsizetype offset);

 signals:
  void selectionChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  qreal advance(qsizetype i, int* units) const;
  void fontChanged();
  void ensureLayout();
  void layoutFrom(size_t line);
  size_t lineOf(qsizetype offset) const;
  qsizetype lineEnd(size_t line) const;  // end of line's text, without its line break
  int visibleLines() const;
  /// Sets the scroll range and position; changedFrom: the first wrapped line whose text
  /// changed (the view then moves what it already shows and draws only the rest), or npos
  /// for a whole new picture.
  void updateScrollRange(bool follow, qsizetype keepOffset, size_t changedFrom = size_t(-1));
  void trimTop();
  QString displayText(qsizetype from, qsizetype to) const;
  /// Prepares characters [from, to) as one run of cached glyphs when all of them are characters
  /// of HEX rows and time stamps; false: the row is shaped as text. Drawn like drawText() draws
  /// them, without shaping the row again.
  bool asciiRun(qsizetype from, qsizetype to);
  void drawRow(QPainter& p, const QPointF& base, qsizetype from, qsizetype to, bool ascii,
               QString& shown) const;
  qreal xOf(size_t line, qsizetype offset) const;
  void setPosition(qint64 absolute, bool keepAnchor);

  // A run of text in its own colour, in absolute offsets like the selection.
  struct Tint {
    qint64 start, end;
    QRgb rgb;
  };
  void drawTints(QPainter& p, size_t line, qsizetype a, qsizetype b, const QPointF& base,
                 bool ascii, QString& shown, qreal y) const;

  // The text, one byte a character while every character is Latin-1 and UTF-16 from the first
  // one that is not (until the view is cleared).
  class Store {
   public:
    qsizetype size() const { return m_wide ? m_utf16.size() : m_latin1.size(); }
    qsizetype bytes() const { return m_wide ? 2 * m_utf16.size() : m_latin1.size(); }
    char16_t at(qsizetype i) const {
      return m_wide ? m_utf16.at(i).unicode() : char16_t(uchar(m_latin1.at(i)));
    }
    bool wide() const { return m_wide; }
    const uchar* latin1() const { return reinterpret_cast<const uchar*>(m_latin1.constData()); }
    const char16_t* utf16() const { return reinterpret_cast<const char16_t*>(m_utf16.constData()); }
    void append(QStringView s);
    void removeFront(qsizetype n);
    QString mid(qsizetype from, qsizetype n) const;
    QString toString() const { return m_wide ? m_utf16 : QString::fromLatin1(m_latin1); }
    void clear();

   private:
    QByteArray m_latin1;
    QString m_utf16;
    bool m_wide = false;
  };

  Store m_text;
  std::deque<Tint> m_tints;           // in text order, never overlapping
  std::vector<qsizetype> m_lines{0};  // offsets where wrapped lines begin; never empty
  bool m_layoutDirty = true;
  qreal m_wrapWidth = 0;
  qsizetype m_keep = kDefaultKeepChars;
  qint64 m_dropped = 0;
  // Selection in absolute offsets (text offset + m_dropped), stable while the top is trimmed.
  qint64 m_anchor = 0;
  qint64 m_pos = 0;
  bool m_dragging = false;
  QStringDecoder m_decoder;
  bool m_pixelScroll = false;  // scrollContentsBy moves the shown rows instead of redrawing
  int m_lineHeight = 1;
  int m_ascent = 0;
  std::array<qreal, 128> m_asciiAdvance{};
  mutable QHash<char32_t, qreal> m_advanceCache;
  // Glyphs of the printable ASCII characters in the face that draws them (0: not that face).
  QRawFont m_asciiFace;
  std::array<quint32, 128> m_asciiGlyph{};
  QGlyphRun m_run;  // the row being drawn, made by asciiRun()
};
