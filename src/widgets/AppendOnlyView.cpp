/*
 * A read-only text view for a stream: text is appended, wrapped by characters into lines and
 * trimmed from the top to about m_keep characters. Store holds the text as Latin-1 bytes until a
 * wider character arrives, m_lines holds the start offset of each wrapped line, and m_dropped
 * counts the characters trimmed so far, so selection ends and colour tints are kept as absolute
 * offsets that survive trimming. The vertical bar counts wrapped lines; painting draws only the
 * visible rows, using prebuilt glyph runs when the font allows. An accessibility interface exposes
 * the text and the selection.
 */
#include "AppendOnlyView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "PagingScrollBar.h"

namespace {
// Pixels between the viewport edge and the text on every side.
constexpr int kMargin = 4;
constexpr int kTabSpaces = 4;

// Control characters are shown as their visible pictures (␀ … ␟, ␡) so that a binary stream in
// text form stays readable and every character takes room on the line.
QChar shownChar(char16_t c) {
  // 0x00 … 0x1F become U+2400 … U+241F and DEL becomes U+2421; CR and LF never reach the screen
  // because lineEnd excludes them from each row.
  if (c < 0x20) return QChar(char16_t(0x2400 + c));
  if (c == 0x7F) return QChar(char16_t(0x2421));
  return QChar(c);
}
// Assistive tools see the view as the read-only multi-line text it is: its text, its selection
// and where each character stands.
class AppendOnlyViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  // Reported as editable text but with the readOnly state set in state().
  explicit AppendOnlyViewAccessible(AppendOnlyView* v)
      : QAccessibleWidget(v, QAccessible::EditableText) {}
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    return s;
  }
  using QAccessibleWidget::text;
  // The interface passes a start and an end, the view takes a start and a length.
  QString text(int start, int end) const override { return view()->textMid(start, end - start); }
  // There is at most one selection, index 0; any other index, or no selection, gives 0 … 0.
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !view()->hasSelection()) return;
    *start = int(view()->selectionStart());
    *end = int(view()->selectionEnd());
  }
  int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
  void addSelection(int start, int end) override { view()->setSelection(start, end); }
  void removeSelection(int) override { view()->setSelection(0, 0); }
  void setSelection(int, int start, int end) override { view()->setSelection(start, end); }
  // The cursor is reported as the later end of the selection, whichever end the drag finished at.
  int cursorPosition() const override { return int(view()->selectionEnd()); }
  void setCursorPosition(int position) override { view()->setSelection(position, position); }
  int characterCount() const override { return int(view()->length()); }
  // Rows out of view give an empty rectangle; others are mapped from viewport to screen
  // coordinates.
  QRect characterRect(int offset) const override {
    const QRect r = view()->characterRect(offset);
    if (r.isEmpty()) return {};
    return QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return int(view()->offsetAt(view()->viewport()->mapFromGlobal(point)));
  }
  void scrollToSubstring(int start, int) override { view()->scrollToOffset(start); }
  // The view has no text attributes, so every offset gets an empty range at itself.
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 private:
  AppendOnlyView* view() const { return static_cast<AppendOnlyView*>(widget()); }
};

// The match is by class name, so it holds only while the class keeps the name AppendOnlyView.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("AppendOnlyView") && object && object->isWidgetType())
    return new AppendOnlyViewAccessible(static_cast<AppendOnlyView*>(object));
  return nullptr;
}

}  // namespace

// The store stays one byte per character while every character is below 0x100; the first wider one
// converts everything held to UTF-16 once, and the store only returns to bytes on clear. "AB" then
// "é" stays narrow, a later "Ω" widens it.
void AppendOnlyView::Store::append(QStringView s) {
  if (!m_wide) {
    const bool latin1 =
        std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x100; });
    if (latin1) {
      const qsizetype at = m_latin1.size();
      m_latin1.resize(at + s.size());
      char* out = m_latin1.data() + at;
      for (QChar c : s) *out++ = char(c.unicode());
      return;
    }
    m_utf16 = QString::fromLatin1(m_latin1);
    m_latin1 = QByteArray();
    m_wide = true;
  }
  m_utf16.append(s);
}

// n counts characters, one byte or one UTF-16 unit each, depending on the mode.
void AppendOnlyView::Store::removeFront(qsizetype n) {
  if (m_wide)
    m_utf16.remove(0, n);
  else
    m_latin1.remove(0, n);
}

QString AppendOnlyView::Store::mid(qsizetype from, qsizetype n) const {
  if (m_wide) return m_utf16.mid(from, n);
  return QString::fromLatin1(m_latin1.mid(from, n));
}

void AppendOnlyView::Store::clear() {
  m_latin1 = QByteArray();
  m_utf16 = QString();
  m_wide = false;
}

// m_decoder is a stateful decoder in the system encoding, so a multi-byte character split across
// two appendAnsi calls is still decoded whole.
AppendOnlyView::AppendOnlyView(QWidget* parent)
    : QAbstractScrollArea(parent), m_decoder(QStringConverter::System) {
  // Following a stream changes the bar's range and value at every append, while its picture
  // changes seldom once the text is long.
  auto* bar = new PagingScrollBar(Qt::Vertical, this);
  bar->setObjectName(verticalScrollBar()->objectName());
  setVerticalScrollBar(bar);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // no re-wrap when the bar comes and goes
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);  // paintEvent fills what it draws
  // One step is one wrapped line, since the bar's value is the first visible line.
  verticalScrollBar()->setSingleStep(1);
  // The static initialiser installs the factory once per process, however many views are built.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(accessibleFactory);
    return true;
  }();
  Q_UNUSED(factoryInstalled);
  // Metrics and the ASCII advance table must exist before the first layout.
  fontChanged();
}

// The start of the first visible line is kept as an absolute offset, so after trimming the view
// stays on the same text, or at the top if that text was trimmed away; a view at the bottom stays
// there.
void AppendOnlyView::setKeepChars(qsizetype n) {
  m_keep = std::max<qsizetype>(n, 1);
  ensureLayout();
  const bool follow = isAtBottom();
  const qint64 keepAbs = m_lines[size_t(firstVisibleLine())] + m_dropped;
  trimTop();
  updateScrollRange(follow, std::max<qint64>(keepAbs - m_dropped, 0));
}

void AppendOnlyView::appendAnsi(const QByteArray& bytes, const QColor& colour) {
  if (!bytes.isEmpty()) appendText(m_decoder.decode(bytes), colour);
}

// Tints are half-open absolute ranges kept in append order; text appended right after a tint of
// the same colour extends it: "ab" in red gives 0 … 2 and then "cd" in red makes it 0 … 4. An
// invalid colour leaves the text untinted.
void AppendOnlyView::appendText(const QString& text, const QColor& colour) {
  if (text.isEmpty()) return;
  if (colour.isValid()) {
    const qint64 start = m_text.size() + m_dropped;
    const qint64 end = start + text.size();
    if (!m_tints.empty() && m_tints.back().end == start && m_tints.back().rgb == colour.rgb())
      m_tints.back().end = end;
    else
      m_tints.push_back({start, end, colour.rgb()});
  }
  appendText(text);
}

// upper_bound finds the first tint ending after the offset; one starting after it means the offset
// sits in a gap between tints.
QColor AppendOnlyView::colourAt(qsizetype offset) const {
  const qint64 at = qint64(offset) + m_dropped;
  const auto it = std::upper_bound(m_tints.begin(), m_tints.end(), at,
                                   [](qint64 v, const Tint& t) { return v < t.end; });
  if (it == m_tints.end() || it->start > at) return {};
  return QColor::fromRgb(it->rgb);
}

void AppendOnlyView::appendText(const QString& text) {
  if (text.isEmpty()) return;
  ensureLayout();
  // Whether to follow and which line to keep must be read before the layout and the trim change
  // them.
  const bool follow = isAtBottom();
  const qint64 keepAbs = m_lines[size_t(firstVisibleLine())] + m_dropped;
  m_text.append(text);
  // Only the last line is laid out again; a CR that ended the line before it may now be the
  // first half of a CR LF pair.
  size_t from = m_lines.size() - 1;
  if (from > 0 && m_lines[from] > 0 && m_text.at(m_lines[from] - 1) == u'\r') --from;
  layoutFrom(from);
  // An unchanged m_dropped tells that nothing was trimmed, so only rows from the first relaid line
  // need drawing.
  const qint64 dropped = m_dropped;
  trimTop();
  // Lines above `from` are as shown; once the top was trimmed every line moved.
  updateScrollRange(follow, std::max<qint64>(keepAbs - m_dropped, 0),
                    m_dropped == dropped ? from : size_t(-1));
}

void AppendOnlyView::clear() {
  m_tints.clear();
  m_text.clear();
  // m_lines always holds at least one entry, and its first entry is 0.
  m_lines.assign(1, 0);
  const bool hadSelection = hasSelection();
  m_dropped = 0;
  m_anchor = m_pos = 0;
  updateScrollRange(true, 0);
  if (hadSelection) emit selectionChanged();
}

// Drops whole wrapped lines from the top once the text is an eighth over the bound, so that
// the cost of moving the text is paid rarely and what remains is never less than m_keep.
void AppendOnlyView::trimTop() {
  // With m_keep = 8000 nothing is trimmed until the text exceeds 9000 characters.
  if (m_text.size() <= m_keep + m_keep / 8) return;
  const qsizetype want = m_text.size() - m_keep;
  // j is the last line starting at or before want, so the cut falls on a line start and at least
  // m_keep characters remain; with starts 0, 50, 120 and want = 100, j = 1 and 50 characters go.
  const auto it = std::upper_bound(m_lines.begin(), m_lines.end(), want);
  const size_t j = size_t(it - m_lines.begin()) - 1;
  qsizetype cut = m_lines[j];
  if (cut <= 0) {
    // One line longer than the bound (a stream without line breaks, a view not laid out at a
    // width yet): its start goes, never half a character.
    cut = want;
    if (cut < m_text.size() && QChar::isLowSurrogate(m_text.at(cut))) ++cut;
    // Setting this line's start to cut makes it 0 after the shift below, keeping the first entry
    // at 0.
    m_lines[j] = cut;
  }
  m_text.removeFront(cut);
  m_lines.erase(m_lines.begin(), m_lines.begin() + qsizetype(j));
  for (qsizetype& s : m_lines) s -= cut;
  m_dropped += cut;
  while (!m_tints.empty() && m_tints.front().end <= m_dropped) m_tints.pop_front();
  if (!m_tints.empty()) m_tints.front().start = std::max(m_tints.front().start, m_dropped);
  const bool had = hasSelection();
  // Selection ends inside the trimmed text move to its new start.
  m_anchor = std::max(m_anchor, m_dropped);
  m_pos = std::max(m_pos, m_dropped);
  if (had) emit selectionChanged();
}

// m_anchor and m_pos are absolute; these give offsets into the text held now.
qsizetype AppendOnlyView::selectionStart() const { return std::min(m_anchor, m_pos) - m_dropped; }

qsizetype AppendOnlyView::selectionEnd() const { return std::max(m_anchor, m_pos) - m_dropped; }

QString AppendOnlyView::selectedText() const {
  return m_text.mid(selectionStart(), selectionEnd() - selectionStart());
}

// Both ends are clamped to 0 … length before being made absolute.
void AppendOnlyView::setSelection(qsizetype anchor, qsizetype position) {
  const auto clamp = [this](qsizetype v) { return std::clamp<qsizetype>(v, 0, m_text.size()); };
  m_anchor = clamp(anchor) + m_dropped;
  setPosition(clamp(position) + m_dropped, true);
}

void AppendOnlyView::selectAll() { setSelection(0, m_text.size()); }

void AppendOnlyView::copy() const {
  if (hasSelection()) QGuiApplication::clipboard()->setText(selectedText());
}

// Repaints and signals only when an end actually moved.
void AppendOnlyView::setPosition(qint64 absolute, bool keepAnchor) {
  const qint64 oldAnchor = m_anchor, oldPos = m_pos;
  m_pos = absolute;
  if (!keepAnchor) m_anchor = absolute;
  if (m_anchor != oldAnchor || m_pos != oldPos) {
    viewport()->update();
    emit selectionChanged();
  }
}

int AppendOnlyView::lineCount() {
  ensureLayout();
  return int(m_lines.size());
}

int AppendOnlyView::firstVisibleLine() const { return verticalScrollBar()->value(); }

qsizetype AppendOnlyView::lineStart(int k) {
  ensureLayout();
  // k is clamped to the existing lines, so any k gives a valid start.
  return m_lines[size_t(std::clamp(k, 0, int(m_lines.size()) - 1))];
}

// An empty view has maximum 0 and counts as at the bottom.
bool AppendOnlyView::isAtBottom() const {
  return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void AppendOnlyView::scrollToBottom() {
  ensureLayout();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void AppendOnlyView::scrollToOffset(qsizetype offset) {
  ensureLayout();
  // The line holding the offset goes to the top, or as near as the bar's maximum allows.
  verticalScrollBar()->setValue(int(lineOf(std::clamp<qsizetype>(offset, 0, m_text.size()))));
}

QRect AppendOnlyView::characterRect(qsizetype offset) {
  ensureLayout();
  if (offset < 0 || offset >= m_text.size()) return {};
  const size_t line = lineOf(offset);
  const qint64 row = qint64(line) - firstVisibleLine();
  // A row equal to visibleLines is the partly shown row below the full ones and still gets a
  // rectangle.
  if (row < 0 || row > visibleLines()) return {};
  int units = 1;
  const qreal w = advance(offset, &units);
  return QRect(int(kMargin + xOf(line, offset)), int(kMargin + row * m_lineHeight),
               std::max(1, int(std::ceil(w))), m_lineHeight);
}

void AppendOnlyView::fontChanged() {
  QFont f = font();
  f.setKerning(false);  // advances then add up exactly to what is drawn
  QFontMetricsF fm(f);
  // At least one pixel, since visibleLines and offsetAt divide by it.
  m_lineHeight = std::max(1, int(std::ceil(fm.lineSpacing())));
  m_ascent = int(std::ceil(fm.ascent()));
  for (int c = 0; c < 128; ++c) {
    // CR and LF take no width, a tab takes four spaces and other control characters the width of
    // their pictures, matching what displayText draws.
    if (c == '\n' || c == '\r')
      m_asciiAdvance[size_t(c)] = 0;
    else if (c == '\t')
      m_asciiAdvance[size_t(c)] = kTabSpaces * fm.horizontalAdvance(QLatin1Char(' '));
    else
      m_asciiAdvance[size_t(c)] = fm.horizontalAdvance(shownChar(char16_t(c)));
  }
  // Cached widths of other characters belong to the old font.
  m_advanceCache.clear();
  m_layoutDirty = true;

  // The characters of HEX rows and time stamps are drawn from their glyphs directly when the
  // face that draws them shapes each one alone, the same in every neighbourhood and at the
  // advances the layout uses (every pair is tried once here).
  m_asciiFace = QRawFont();
  m_asciiGlyph.fill(0);
  // Twenty-one characters, so pairs holds all 441 ordered pairs, 882 characters, and each
  // character is seen next to every other.
  static const QString kFast = QStringLiteral("0123456789ABCDEF []:.");
  QString pairs;
  for (QChar a : kFast)
    for (QChar b : kFast) pairs.append(a).append(b);
  QTextLayout layout(pairs, f, viewport());  // at the resolution it is drawn at
  layout.beginLayout();
  QTextLine row = layout.createLine();
  // Any early return leaves m_asciiFace invalid, so asciiRun refuses and every row is drawn with
  // drawText.
  if (!row.isValid()) return;
  row.setLineWidth(1e9);
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  // One run with one glyph per character rules out ligatures and fallback faces.
  if (runs.size() != 1 || runs[0].glyphIndexes().size() != pairs.size()) return;
  const QList<quint32> glyphs = runs[0].glyphIndexes();
  const QList<QPointF> at = runs[0].positions();
  std::array<quint32, 128> table{};
  qreal x = 0;
  for (qsizetype i = 0; i < pairs.size(); ++i) {
    const char16_t c = pairs.at(i).unicode();
    // Each glyph must sit exactly at the running sum of the table's advances, on one baseline, be
    // non-zero, and stay the same glyph for the same character everywhere.
    if (at[i].x() - at[0].x() != x || at[i].y() != at[0].y() || glyphs[i] == 0 ||
        (table[c] != 0 && table[c] != glyphs[i]))
      return;
    table[c] = glyphs[i];
    x += m_asciiAdvance[c];
  }
  m_asciiGlyph = table;
  m_asciiFace = runs[0].rawFont();
}

// Fills m_run for the characters from … to if each has a known glyph, positions relative to the
// row's base; drawRow uses m_run, so this must run for the same row just before it.
bool AppendOnlyView::asciiRun(qsizetype from, qsizetype to) {
  if (!m_asciiFace.isValid()) return false;
  const qsizetype n = to - from;
  QList<quint32> glyphs(n);
  QList<QPointF> positions(n);
  qreal x = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = m_text.at(from + i);
    if (c >= 128 || m_asciiGlyph[c] == 0) return false;
    glyphs[i] = m_asciiGlyph[c];
    positions[i] = QPointF(x, 0);
    x += m_asciiAdvance[c];
  }
  m_run.setRawFont(m_asciiFace);
  m_run.setGlyphIndexes(glyphs);
  m_run.setPositions(positions);
  return true;
}

void AppendOnlyView::drawRow(QPainter& p, const QPointF& base, qsizetype from, qsizetype to,
                             bool ascii, QString& shown) const {
  if (ascii) {
    p.drawGlyphRun(base, m_run);
    return;
  }
  // shown is built once per row and reused by the tint and selection passes.
  if (shown.isNull()) shown = displayText(from, to);
  p.drawText(base, shown);
}

// ASCII comes from the table, everything else from a cache keyed by code point; a valid surrogate
// pair is measured as one character taking two units, a lone surrogate alone.
qreal AppendOnlyView::advance(qsizetype i, int* units) const {
  const char16_t c = m_text.at(i);
  *units = 1;
  if (c < 128) return m_asciiAdvance[c];
  char32_t key = c;
  QString glyph(QChar{c});
  if (QChar::isHighSurrogate(c) && i + 1 < m_text.size() &&
      QChar::isLowSurrogate(m_text.at(i + 1))) {
    key = QChar::surrogateToUcs4(c, m_text.at(i + 1));
    glyph.append(QChar(m_text.at(i + 1)));
    *units = 2;
  }
  auto it = m_advanceCache.constFind(key);
  if (it != m_advanceCache.constEnd()) return *it;
  QFont f = font();
  f.setKerning(false);
  const qreal w = QFontMetricsF(f).horizontalAdvance(glyph);
  m_advanceCache.insert(key, w);
  return w;
}

void AppendOnlyView::ensureLayout() {
  if (!m_layoutDirty) return;
  m_layoutDirty = false;
  const bool follow = isAtBottom();
  // The min guards a bar value past the last line.
  const qsizetype keep = m_lines[std::min(size_t(firstVisibleLine()), m_lines.size() - 1)];
  // At least one pixel wide, so a view with no width still wraps one character per line.
  m_wrapWidth = std::max(1, viewport()->width() - 2 * kMargin);
  layoutFrom(0);
  updateScrollRange(follow, keep);
}

// Wraps by characters from the start of wrapped line `line` to the end of the text. CR LF, a
// lone CR and a lone LF each end a line.
void AppendOnlyView::layoutFrom(size_t line) {
  // Lines up to `line` are kept and every start after it is recomputed.
  m_lines.resize(line + 1);
  const auto wrap = [this, line](const auto* d) {
    const qsizetype n = m_text.size();
    const qreal width = m_wrapWidth;
    qsizetype i = m_lines[line];
    qreal x = 0;
    while (i < n) {
      const char16_t c = d[i];
      if (c == u'\n' || c == u'\r') {
        ++i;
        // CR LF counts as one break; the next line starts after the LF.
        if (c == u'\r' && i < n && d[i] == u'\n') ++i;
        m_lines.push_back(i);
        x = 0;
        continue;
      }
      int units = 1;
      const qreal w = c < 128 ? m_asciiAdvance[c] : advance(i, &units);
      // x > 0 puts at least one character on every line, even one wider than the width; with width
      // 100 and advances of 30, three characters fit and the fourth starts a new line.
      if (x > 0 && x + w > width) {
        m_lines.push_back(i);
        x = 0;
      }
      x += w;
      i += units;
    }
  };
  if (m_text.wide())
    wrap(m_text.utf16());
  else
    wrap(m_text.latin1());
}

size_t AppendOnlyView::lineOf(qsizetype offset) const {
  const auto it = std::upper_bound(m_lines.begin(), m_lines.end(), offset);
  // An offset at a line's start belongs to that line.
  return it == m_lines.begin() ? 0 : size_t(it - m_lines.begin()) - 1;
}

qsizetype AppendOnlyView::lineEnd(size_t line) const {
  // The end stops before the line's trailing CR and LF, so breaks are never drawn or measured.
  qsizetype end = line + 1 < m_lines.size() ? m_lines[line + 1] : m_text.size();
  while (end > m_lines[line] && (m_text.at(end - 1) == u'\n' || m_text.at(end - 1) == u'\r')) --end;
  return end;
}

int AppendOnlyView::visibleLines() const {
  // Whole rows that fit between the margins, at least one.
  return std::max(1, (viewport()->height() - 2 * kMargin) / m_lineHeight);
}

void AppendOnlyView::updateScrollRange(bool follow, qsizetype keepOffset, size_t changedFrom) {
  const int visible = visibleLines();
  // The maximum lets the last line end the last page, not stand alone at the top.
  const int maximum = std::max(0, int(m_lines.size()) - visible);
  // m_pixelScroll tells scrollContentsBy, which the bar change may call, that appended text caused
  // the move so the drawn pixels can be shifted.
  m_pixelScroll = changedFrom != size_t(-1);
  static_cast<PagingScrollBar*>(verticalScrollBar())
      ->setPageMaximumAndValue(visible, maximum, follow ? maximum : int(lineOf(keepOffset)));
  m_pixelScroll = false;
  if (changedFrom == size_t(-1)) {
    viewport()->update();
    return;
  }
  // Appended text: the rows from the first changed line down are drawn again.
  const qint64 row = qint64(changedFrom) - firstVisibleLine();
  // Changed rows below the view need no drawing.
  if (row > visible) return;
  const int top = kMargin + int(std::max<qint64>(row, 0)) * m_lineHeight;
  viewport()->update(QRect(0, top, viewport()->width(), viewport()->height() - top));
}

QString AppendOnlyView::displayText(qsizetype from, qsizetype to) const {
  QString out;
  out.reserve(to - from);
  for (qsizetype i = from; i < to; ++i) {
    const char16_t c = m_text.at(i);
    if (c == u'\t')
      out.append(QString(kTabSpaces, QLatin1Char(' ')));
    else
      out.append(shownChar(c));
  }
  return out;
}

qreal AppendOnlyView::xOf(size_t line, qsizetype offset) const {
  qreal x = 0;
  // Sums the advances from the line's start, so offset must lie in that line.
  for (qsizetype i = m_lines[line]; i < offset;) {
    int units = 1;
    x += advance(i, &units);
    i += units;
  }
  return x;
}

qsizetype AppendOnlyView::offsetAt(const QPoint& p) {
  ensureLayout();
  // A point above the rows gives a negative row, which picks lines above the first visible one;
  // the clamp keeps the line within the text.
  const int row = int(std::floor(double(p.y() - kMargin) / m_lineHeight));
  const size_t line =
      size_t(std::clamp<qint64>(qint64(firstVisibleLine()) + row, 0, qint64(m_lines.size()) - 1));
  const qsizetype end = lineEnd(line);
  const qreal x = p.x() - kMargin;
  qreal left = 0;
  for (qsizetype i = m_lines[line]; i < end;) {
    int units = 1;
    const qreal w = advance(i, &units);
    // A point before a character's middle picks that character: with widths of 10, x = 14 picks
    // offset 1 and x = 15 picks offset 2.
    if (x < left + w / 2) return i;
    left += w;
    i += units;
  }
  return end;
}

void AppendOnlyView::paintEvent(QPaintEvent* e) {
  ensureLayout();
  QPainter p(viewport());
  const QPalette& pal = palette();
  const QRect area = e->rect();
  p.fillRect(area, pal.base());
  QFont f = font();
  f.setKerning(false);
  p.setFont(f);
  const qsizetype s0 = selectionStart(), s1 = selectionEnd();
  // A selected line break is drawn as one space wide.
  const qreal breakWidth = m_asciiAdvance[' '];
  const size_t first = size_t(firstVisibleLine());
  // One extra row covers the partly visible row at the bottom.
  const size_t last = std::min(m_lines.size(), first + size_t(visibleLines()) + 1);
  for (size_t line = first; line < last; ++line) {
    const qreal y = kMargin + qreal(line - first) * m_lineHeight;
    if (y + m_lineHeight < area.top() || y > area.bottom() + 1) continue;  // not asked for
    const qsizetype a = m_lines[line];
    const qsizetype b = lineEnd(line);
    const qsizetype next = line + 1 < m_lines.size() ? m_lines[line + 1] : m_text.size();
    const bool ascii = asciiRun(a, b);
    QString shown;
    const QPointF base(kMargin, y + m_ascent);
    p.setPen(pal.color(QPalette::Text));
    drawRow(p, base, a, b, ascii, shown);
    // Tints are drawn before the selection, so the highlight is drawn over them.
    if (!m_tints.empty()) drawTints(p, line, a, b, base, ascii, shown, y);
    // The selection is half-open; rows it does not reach, up to the next line's start, get no
    // highlight.
    if (s0 >= s1 || s1 <= a || s0 >= next) continue;
    const qreal xa = xOf(line, std::max(s0, a));
    qreal xb = xOf(line, std::min(s1, b));
    if (s1 > b && next > b) xb += breakWidth;  // the line break itself is selected
    const QRectF r(kMargin + xa, y, xb - xa, m_lineHeight);
    p.fillRect(r, pal.highlight());
    p.save();
    p.setClipRect(r);
    p.setPen(pal.color(QPalette::HighlightedText));
    // The row is drawn again in the highlighted text colour, clipped to the highlight.
    drawRow(p, base, a, b, ascii, shown);
    p.restore();
  }
}

// Draws the line again in each colour of its own, clipped to the characters of that colour.
void AppendOnlyView::drawTints(QPainter& p, size_t line, qsizetype a, qsizetype b,
                               const QPointF& base, bool ascii, QString& shown, qreal y) const {
  // Absolute range of the row's drawn characters, to compare with the absolute tint ranges.
  const qint64 lineFrom = qint64(a) + m_dropped, lineTo = qint64(b) + m_dropped;
  auto it = std::upper_bound(m_tints.begin(), m_tints.end(), lineFrom,
                             [](qint64 v, const Tint& t) { return v < t.end; });
  for (; it != m_tints.end() && it->start < lineTo; ++it) {
    const qsizetype from = qsizetype(std::max(it->start, lineFrom) - m_dropped);
    const qsizetype to = qsizetype(std::min(it->end, lineTo) - m_dropped);
    const qreal xa = xOf(line, from), xb = xOf(line, to);
    if (xb <= xa) continue;
    p.save();
    p.setClipRect(QRectF(kMargin + xa, y, xb - xa, m_lineHeight));
    // The base fill wipes the default-coloured glyphs under the tint before the row is drawn in
    // the tint's colour.
    p.fillRect(QRectF(kMargin + xa, y, xb - xa, m_lineHeight), palette().base());
    p.setPen(QColor::fromRgb(it->rgb));
    drawRow(p, base, a, b, ascii, shown);
    p.restore();
  }
}

void AppendOnlyView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Only a change of width needs a new wrap; a new height just changes how many lines fit.
  if (std::max(1, viewport()->width() - 2 * kMargin) != m_wrapWidth) m_layoutDirty = true;
  if (m_layoutDirty) {
    ensureLayout();
  } else {
    updateScrollRange(isAtBottom(), m_lines[size_t(firstVisibleLine())]);
  }
}

void AppendOnlyView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    fontChanged();
    ensureLayout();
  }
}

void AppendOnlyView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  m_dragging = true;
  // offsetAt gives an offset into the held text; m_dropped makes it absolute. Shift extends the
  // selection.
  setPosition(offsetAt(event->position().toPoint()) + m_dropped,
              event->modifiers() & Qt::ShiftModifier);
}

void AppendOnlyView::mouseMoveEvent(QMouseEvent* event) {
  if (!m_dragging) return;
  const QPoint pt = event->position().toPoint();
  QScrollBar* bar = verticalScrollBar();
  // Dragging above or below the viewport scrolls one line per mouse move.
  if (pt.y() < 0) bar->setValue(bar->value() - 1);
  if (pt.y() > viewport()->height()) bar->setValue(bar->value() + 1);
  setPosition(offsetAt(pt) + m_dropped, true);
}

void AppendOnlyView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_dragging = false;
}

void AppendOnlyView::keyPressEvent(QKeyEvent* event) {
  QScrollBar* bar = verticalScrollBar();
  if (event == QKeySequence::Copy) {
    copy();
  } else if (event == QKeySequence::SelectAll) {
    selectAll();
  } else if (event == QKeySequence::MoveToStartOfDocument || event->key() == Qt::Key_Home) {
    bar->setValue(0);
  } else if (event == QKeySequence::MoveToEndOfDocument || event->key() == Qt::Key_End) {
    bar->setValue(bar->maximum());
  } else {
    QAbstractScrollArea::keyPressEvent(event);
  }
}

void AppendOnlyView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copyAction = menu.addAction(QStringLiteral("复制"), this, &AppendOnlyView::copy);
  copyAction->setShortcut(QKeySequence::Copy);
  copyAction->setEnabled(hasSelection());
  QAction* allAction = menu.addAction(QStringLiteral("全选"), this, &AppendOnlyView::selectAll);
  allAction->setShortcut(QKeySequence::SelectAll);
  menu.exec(event->globalPos());
}

void AppendOnlyView::scrollContentsBy(int, int dy) {
  // Following new text moves the rows already drawn up by a few lines: the pixels are moved and
  // only the rows that come into view are drawn.
  const int visible = visibleLines();
  // dy counts lines, as the bar does; pixels are shifted only for appended text moving less than a
  // page, otherwise everything is repainted.
  if (!m_pixelScroll || std::abs(dy) >= visible) {
    viewport()->update();
    return;
  }
  const QRect rows(0, kMargin, viewport()->width(), visible * m_lineHeight);
  viewport()->scroll(0, dy * m_lineHeight, rows);
  // The shift invalidates what it exposes inside rows; the partly shown row below them is redrawn
  // here.
  viewport()->update(QRect(0, rows.bottom() + 1, rows.width(), viewport()->height()));
}
