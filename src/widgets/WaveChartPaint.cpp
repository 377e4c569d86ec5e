// Layout and drawing of WaveChart.
#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QtAlgorithms>
#include <algorithm>
#include <cmath>

#include "ChartTicks.h"
#include "WaveChart.h"

namespace {

constexpr int kTopMargin = 8;
constexpr int kRightMargin = 16;
constexpr int kLeftAxisMargin = 10;  // pixels kept free above and below the data
constexpr int kBoxSize = 10;         // legend check box
constexpr int kMarkArrow = 30;
constexpr int kMarkSpacing = 50;  // at most one value mark per this many pixel columns
constexpr double kPixelLimit = 1e6;
// Above this many points per pixel column a polyline through every point looks like the
// column's min–max stroke joined to its neighbours, and costs O(points) instead of O(columns).
constexpr double kAllPointsPerColumn = 2;

QString tickText(double v, int decimals) { return QString::number(v, 'f', decimals); }

QString valueText(double v) {
  QString s = QString::number(v, 'f', 3);
  while (s.contains('.') && (s.endsWith('0') || s.endsWith('.'))) s.chop(1);
  return s == "-0" ? QStringLiteral("0") : s;
}

QColor inkFor(const QColor& background) {
  return background.lightness() < 128 ? QColor(0xC8, 0xC8, 0xC8) : QColor(0x30, 0x30, 0x30);
}

// Pixel for a value, held inside a range that integer maths and the painter survive.
int clampPixel(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::lround(std::max(-kPixelLimit, std::min(kPixelLimit, v))));
}

struct Mapper {
  double left, bottom, sx, sy, x0, y0;
  double px(double x) const { return left + (x - x0) * sx; }
  double py(double y) const { return bottom - (y - y0) * sy; }
};

/// Value-to-pixel mapping of a layout's plot area.
template <typename L>
Mapper mapperFor(const L& l) {
  return Mapper{double(l.plot.left()),
                double(l.plot.bottom()),
                l.plot.width() / (l.x1 - l.x0),
                (l.plot.height() - 1) / (l.y1 - l.y0),
                l.x0,
                l.y0};
}

// Cuts the segment a → b at the vertical line x = edge, keeping the part on b's side.
QPointF clipToEdge(QPointF a, QPointF b, double edge) {
  if (a.x() == b.x()) return a;
  const double t = (edge - a.x()) / (b.x() - a.x());
  return {edge, a.y() + t * (b.y() - a.y())};
}

// A grid line, dotted: a dot, then two pixels free. The raster engine hands a call's one-pixel
// spans to its thread pool once there are about a hundred of them, and waking the pool costs
// more than drawing all the dots: short pieces (whole dot periods, so the dots stay where they
// were) are drawn right away. Into a plain image the dots are blended in place.
void drawGridLine(QPainter& p, QImage* img, const QColor& colour, QPoint a, QPoint b) {
  if (img) {
    const QRect bounds = img->rect();
    const uint alpha = uint(colour.alpha()), keep = 255 - alpha;
    const uint r = uint(colour.red()) * alpha, g = uint(colour.green()) * alpha,
               bl = uint(colour.blue()) * alpha;
    const bool across = a.y() == b.y();
    // The part of the line inside the image, starting on the line's own dot pattern.
    int from = across ? a.x() : a.y(), to = across ? b.x() : b.y();
    const int lo = across ? bounds.left() : bounds.top(),
              hi = across ? bounds.right() : bounds.bottom();
    const int at = across ? a.y() : a.x();
    if (at < (across ? bounds.top() : bounds.left()) ||
        at > (across ? bounds.bottom() : bounds.right()))
      return;
    if (from < lo) from += (lo - from + 2) / 3 * 3;
    to = std::min(to, hi);
    if (from > to) return;
    const qsizetype stride = img->bytesPerLine();
    uchar* bits = img->bits();
    const qsizetype step = across ? 3 * 4 : 3 * stride;
    uchar* px = across ? bits + at * stride + qsizetype(from) * 4 : bits + from * stride + at * 4;
    // Nearly every dot lands on the plain background: the blend is worked out once for it.
    QRgb seen = ~*reinterpret_cast<QRgb*>(px), blended = 0;
    for (int i = from; i <= to; i += 3, px += step) {
      QRgb& d = *reinterpret_cast<QRgb*>(px);
      if (d != seen) {
        seen = d;
        blended =
            qRgb(int((r + uint(qRed(d)) * keep) / 255), int((g + uint(qGreen(d)) * keep) / 255),
                 int((bl + uint(qBlue(d)) * keep) / 255));
      }
      d = blended;
    }
    return;
  }
  constexpr int kPiece = 90;
  p.setPen(QPen(colour, 1, Qt::DotLine));
  if (a.y() == b.y()) {
    for (int x = a.x(); x <= b.x(); x += kPiece)
      p.drawLine(x, a.y(), std::min(x + kPiece - 1, b.x()), a.y());
  } else {
    for (int y = a.y(); y <= b.y(); y += kPiece)
      p.drawLine(a.x(), y, a.x(), std::min(y + kPiece - 1, b.y()));
  }
}

// The image behind the painter when strokes can be written straight into its pixels: a plain
// 32-bit image, no transformation, opaque drawing. A one-pixel-wide rectangle costs the raster
// engine a span call per row, which dominates a dense show-all picture.
QImage* directTarget(QPainter& p) {
  QPaintDevice* dev = p.device();
  if (!dev || dev->devType() != QInternal::Image) return nullptr;
  auto* img = static_cast<QImage*>(dev);
  const bool plain =
      p.deviceTransform().isIdentity() && p.opacity() == 1.0 &&
      p.compositionMode() == QPainter::CompositionMode_SourceOver &&
      (img->format() == QImage::Format_RGB32 || img->format() == QImage::Format_ARGB32 ||
       img->format() == QImage::Format_ARGB32_Premultiplied);
  return plain ? img : nullptr;
}

}  // namespace

QString WaveChart::legendText(int k) const {
  const WaveCurve& c = m_curves[k];
  if (m_legendStyle == LegendStyle::LastValues && m_store.size(k) > 0)
    return c.title + QStringLiteral(": ") + valueText(m_store.y(k, m_store.size(k) - 1));
  return c.title;
}

WaveChart::Layout WaveChart::computeLayout(const QRect& r) const {
  Layout l;
  l.whole = r;
  l.valid = true;
  const QFontMetrics fm(font());
  const int rowH = fm.height() + 4;

  int legendH = 0;
  if (m_legendVisible) {
    // Items flow left to right in rows; each row is centred.
    std::vector<int> widths(kCurves);
    for (int k = 0; k < kCurves; ++k)
      widths[k] = kBoxSize + 4 + m_labels.advance(font(), legendText(k)) + 12;
    const int avail = std::max(50, r.width() - 20);
    std::vector<std::pair<int, int>> rows;  // first item, item count
    int k = 0;
    while (k < kCurves) {
      int w = 0, first = k;
      while (k < kCurves && (k == first || w + widths[k] <= avail)) w += widths[k++];
      rows.push_back({first, k - first});
    }
    legendH = static_cast<int>(rows.size()) * rowH + 6;
    l.legend = QRect(r.left(), r.bottom() - legendH + 1, r.width(), legendH);
    l.items.resize(kCurves);
    for (size_t row = 0; row < rows.size(); ++row) {
      int w = 0;
      for (int i = 0; i < rows[row].second; ++i) w += widths[rows[row].first + i];
      int x = r.left() + std::max(0, (r.width() - w) / 2);
      const int y = l.legend.top() + 3 + static_cast<int>(row) * rowH;
      for (int i = 0; i < rows[row].second; ++i) {
        const int item = rows[row].first + i;
        l.items[item] = QRect(x, y, widths[item] - 8, rowH);
        x += widths[item];
      }
    }
  }

  // Bottom axis.
  double lo = 0, hi = 1;
  if (m_bottom.automatic) {
    if (!dataXRange(&lo, &hi)) lo = 0, hi = 1;
  } else {
    lo = m_bottom.min;
    hi = m_bottom.max;
  }
  if (!(hi > lo)) hi = lo + 1;  // a single point or a zero-width window still has a scale
  l.x0 = lo;
  l.x1 = hi;

  // Left axis: the data of the visible window, then 10-pixel margins once the height is known.
  if (m_left.automatic) {
    dataYRange(l.x0, l.x1, &lo, &hi);
  } else {
    lo = m_left.min;
    hi = m_left.max;
  }
  if (!std::isfinite(lo)) lo = -3.4e38;
  if (!std::isfinite(hi)) hi = 3.4e38;
  if (!(hi > lo)) {
    const double pad = lo == 0 ? 1 : std::fabs(lo) * 0.1;
    lo -= pad;
    hi += pad;
  }
  const int bottomTextH = fm.height() + 8;
  const int plotTop = r.top() + kTopMargin;
  const int plotH = std::max(2, r.height() - kTopMargin - bottomTextH - legendH);
  if (m_left.automatic && plotH > 2 * kLeftAxisMargin + 2) {
    const double pad = (hi - lo) * kLeftAxisMargin / (plotH - 1 - 2 * kLeftAxisMargin);
    lo -= pad;
    hi += pad;
  }
  l.y0 = lo;
  l.y1 = hi;
  const orv::AxisTicks yt = orv::niceTicks(lo, hi, std::max(2, plotH / 30));
  int labelW = 0;
  for (double v : yt.values)
    labelW = std::max(labelW, m_labels.advance(font(), tickText(v, yt.decimals)));
  labelW += 10;
  l.plot = QRect(r.left() + labelW, plotTop, std::max(2, r.width() - labelW - kRightMargin), plotH);
  return l;
}

void WaveChart::paintEvent(QPaintEvent* e) {
  // A new picture goes straight into the window's backing store when it fills the whole
  // widget, which saves copying the widget's area once more each frame. While a zoom rectangle
  // is dragged, or when only part of the widget is repainted, the picture is drawn into an
  // image kept for the next repaints, and the rectangle goes on top of it.
  const qreal dpr = devicePixelRatioF();
  const QSize size = (QSizeF(this->size()) * dpr).toSize();
  bool stale = m_frameStale || m_pictureSize != size || m_pictureDpr != dpr;
  for (int k = 0; k < kCurves && !stale; ++k) stale = m_frameRevisions[k] != m_store.revision(k);
  const bool held = m_frameHeld && !stale;
  QImage screen;
  if (!held && !m_dragging && backingStoreArea(*e, &screen)) {
    {
      QPainter sp(&screen);
      renderChart(sp, rect());
    }
    m_frameHeld = false;
    pictureDrawn(size, dpr);
    return;
  }
  if (!held) {
    if (m_frame.size() != size) m_frame = QImage(size, QImage::Format_RGB32);
    m_frame.setDevicePixelRatio(dpr);
    {
      QPainter ip(&m_frame);
      renderChart(ip, rect());
    }
    m_frameHeld = true;
    pictureDrawn(size, dpr);
  }
  QPainter p(this);
  p.drawImage(0, 0, m_frame);
  drawZoomRect(p);
}

void WaveChart::pictureDrawn(const QSize& size, qreal dpr) {
  for (int k = 0; k < kCurves; ++k) m_frameRevisions[k] = m_store.revision(k);
  m_pictureSize = size;
  m_pictureDpr = dpr;
  m_frameStale = false;
  ++m_frameRenders;
}

bool WaveChart::backingStoreArea(const QPaintEvent& e, QImage* area) {
  // Inside a paint event the widget's painting goes to the backing store's image, at the
  // widget's place in the window; a grab or render() goes elsewhere and takes the kept image.
  QPoint offset;
  QPaintDevice* device = redirected(&offset);
  if (!device || device->devType() != QInternal::Image || devicePixelRatioF() != 1.0) return false;
  auto* image = static_cast<QImage*>(device);
  if (image->devicePixelRatio() != 1.0 || (image->format() != QImage::Format_RGB32 &&
                                           image->format() != QImage::Format_ARGB32_Premultiplied))
    return false;
  const QRect place = rect().translated(-offset);
  // Every pixel of the widget is to be painted, so nothing outside the paint region is touched.
  if (!image->rect().contains(place) || !(QRegion(rect()) - e.region()).isEmpty()) return false;
  const qsizetype stride = image->bytesPerLine();
  *area = QImage(image->bits() + place.y() * stride + place.x() * 4, place.width(), place.height(),
                 stride, image->format());
  return true;
}

void WaveChart::paintChart(QPainter& p, const QRect& r) {
  renderChart(p, r);
  drawZoomRect(p);
}

void WaveChart::drawZoomRect(QPainter& p) const {
  if (!m_dragging) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(inkFor(m_background), 1, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(m_dragStart, m_dragEnd).normalized());
  p.restore();
}

void WaveChart::renderChart(QPainter& p, const QRect& r) {
  const Layout l = computeLayout(r);
  m_layout = l;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  // The legend seldom changes: once drawn into a plain image, its pixels are kept and put
  // back while it stays the same, background and all.
  QImage* img = p.hasClipping() ? nullptr : directTarget(p);
  const bool keepLegend =
      m_legendVisible && img && legendApart(l) && img->rect().contains(l.legend);
  const LegendLook look = keepLegend ? legendLook(p, l) : LegendLook{};
  const bool legendKept = keepLegend && !m_legendLayer.isNull() && look == m_legendLayerLook;
  if (legendKept) {
    p.fillRect(QRect(r.left(), r.top(), r.width(), l.legend.top() - r.top()), m_background);
    p.fillRect(QRect(r.left(), l.legend.bottom() + 1, r.width(), r.bottom() - l.legend.bottom()),
               m_background);
    p.drawImage(l.legend.topLeft(), m_legendLayer);
  } else {
    p.fillRect(r, m_background);
  }
  drawAxes(p, l);
  p.save();
  const QRect clip = l.plot.adjusted(0, 0, 1, 1);
  p.setClipRect(clip);
  drawCurves(p, l, clip);
  for (int k = 0; k < kCurves; ++k)
    if (m_curves[k].visible && m_curves[k].marks && m_store.size(k) > 0) drawMarks(p, l, k);
  p.restore();
  if (m_legendVisible && !legendKept) {
    drawLegend(p, l);
    if (keepLegend) {
      m_legendLayer = img->copy(l.legend);
      m_legendLayerLook = look;
    }
  }
  p.restore();
}

bool WaveChart::legendApart(const Layout& l) const {
  // Nothing else reaches into the legend's rows: the bottom tick labels end above them, and
  // so do the left ones (around ticks inside the plot) and the curves (cut at the plot).
  const int textH = QFontMetrics(font()).height();
  return l.legend.top() >= l.plot.bottom() + 4 + textH;
}

WaveChart::LegendLook WaveChart::legendLook(const QPainter& p, const Layout& l) const {
  LegendLook look;
  look.area = l.legend;
  look.items = l.items;
  look.font = p.font();
  look.background = m_background.rgba();
  look.texts.reserve(kCurves);
  for (int k = 0; k < kCurves; ++k) {
    look.texts.push_back(legendText(k));
    look.colors[k] = m_curves[k].color.rgba();
    look.visible[k] = m_curves[k].visible;
  }
  return look;
}

bool WaveChart::LegendLook::operator==(const LegendLook& o) const {
  return area == o.area && items == o.items && background == o.background &&
         std::equal(std::begin(colors), std::end(colors), std::begin(o.colors)) &&
         std::equal(std::begin(visible), std::end(visible), std::begin(o.visible)) &&
         texts == o.texts && font == o.font;
}

void WaveChart::drawAxes(QPainter& p, const Layout& l) const {
  const QColor ink = inkFor(m_background);
  QColor grid = ink;
  grid.setAlpha(60);
  const QFontMetrics fm(font());
  const Mapper m = mapperFor(l);
  // Straight into the image where the painter draws plainly and without a clip.
  QImage* direct = p.hasClipping() ? nullptr : directTarget(p);

  const orv::AxisTicks xt = orv::niceTicks(l.x0, l.x1, std::max(2, l.plot.width() / 90));
  for (double v : xt.values) {
    const int x = clampPixel(m.px(v));
    drawGridLine(p, direct, grid, QPoint(x, l.plot.top()), QPoint(x, l.plot.bottom()));
    p.setPen(ink);
    const QString t = tickText(v, xt.decimals);
    m_labels.draw(p, QRect(x - 60, l.plot.bottom() + 4, 120, fm.height()), Qt::AlignHCenter, t);
  }
  const orv::AxisTicks yt = orv::niceTicks(l.y0, l.y1, std::max(2, l.plot.height() / 30));
  for (double v : yt.values) {
    const int y = clampPixel(m.py(v));
    drawGridLine(p, direct, grid, QPoint(l.plot.left(), y), QPoint(l.plot.right(), y));
    p.setPen(ink);
    m_labels.draw(
        p,
        QRect(l.whole.left(), y - fm.height() / 2, l.plot.left() - l.whole.left() - 5, fm.height()),
        Qt::AlignRight | Qt::AlignVCenter, tickText(v, yt.decimals));
  }
  // The frame: a stroked rectangle is a pixel wider and taller than the rectangle itself.
  const QRect frame = l.plot.adjusted(0, 0, 1, 1);
  if (direct && direct->rect().contains(frame)) {
    const QRgb rgb = ink.rgb();
    const qsizetype stride = direct->bytesPerLine();
    uchar* const bits = direct->bits();
    for (int y : {frame.top(), frame.bottom()}) {
      auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
      std::fill(row + frame.left(), row + frame.right() + 1, rgb);
    }
    for (int y = frame.top() + 1; y < frame.bottom(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
      row[frame.left()] = row[frame.right()] = rgb;
    }
    return;
  }
  p.setPen(ink);
  p.setBrush(Qt::NoBrush);
  p.drawRect(l.plot);
}

void WaveChart::drawCurves(QPainter& p, const Layout& l, const QRect& clip) {
  QImage* img = directTarget(p);
  // Every curve is traced first, so that strokes which a later curve paints over anyway can
  // be left out: with many dense curves on top of each other that is most of their pixels.
  bool traced[kCurves] = {}, direct[kCurves] = {}, allPoints[kCurves] = {};
  for (int k = 0; k < kCurves; ++k) {
    const WaveCurve& c = m_curves[k];
    if (!c.visible || m_store.size(k) == 0) continue;
    // With fewer than about two points per column (a follow window, say) the columns gain
    // nothing over the points themselves: the line goes through every point.
    allPoints[k] = sparseEnoughForAllPoints(l, k);
    if (allPoints[k]) continue;
    traced[k] = traceCurve(l, k);
    direct[k] = traced[k] && img && c.color.alpha() == 255;
  }
  if (img) hideCoveredStrokes(clip & img->rect(), direct);
  for (int k = 0; k < kCurves; ++k) {
    const WaveCurve& c = m_curves[k];
    if (!c.visible || m_store.size(k) == 0) continue;
    if (allPoints[k]) {
      if (img && c.color.alpha() == 255 && c.lineWidth <= 1)
        drawCurveDirect(*img, clip & img->rect(), l, k);
      else
        drawCurveAll(p, l, k);
      continue;
    }
    if (!traced[k]) continue;
    // Lines and the painter's strokes go in curve order, so whatever a later curve draws still
    // lies on top; a stroke piece left out is one that a later stroke would cover.
    const CurveInk& ink = m_ink[k];
    p.setPen(QPen(c.color, c.lineWidth));
    p.drawLines(ink.lines.data(), static_cast<int>(ink.lines.size()));
    if (!direct[k]) {
      p.setPen(Qt::NoPen);
      p.setBrush(c.color);
      p.drawRects(ink.strokes.data(), static_cast<int>(ink.strokes.size()));
      p.setBrush(Qt::NoBrush);
      continue;
    }
    const QRgb rgb = c.color.rgba();
    uchar* bits = img->bits();
    const qsizetype stride = img->bytesPerLine();
    for (const StrokePiece& s : ink.pieces) {
      uchar* row = bits + s.top * stride + s.x * 4;
      for (int y = s.top; y <= s.bottom; ++y, row += stride) *reinterpret_cast<QRgb*>(row) = rgb;
    }
  }
}

bool WaveChart::sparseEnoughForAllPoints(const Layout& l, int k) const {
  const size_t from = m_store.lowerBound(k, l.x0), to = m_store.upperBound(k, l.x1);
  return double(to - from) <= kAllPointsPerColumn * std::max(1, l.plot.width());
}

const std::vector<orv::ColumnSpan>& WaveChart::columnsOf(const Layout& l, int k) {
  ColumnCache& c = m_columns[k];
  const int w = l.plot.width();
  const uint64_t revision = m_store.revision(k);
  if (c.columns != w || c.revision != revision || c.x0 != l.x0 || c.x1 != l.x1) {
    // Live data only adds points at the end: columns that keep their points keep their
    // extremes, so a window that follows the data reads the summaries for a few columns only.
    const bool appendsOnly = c.columns == w && m_store.rewrittenAt(k) <= c.revision;
    c.previous.swap(c.spans);
    m_store.columnSpans(k, l.x0, l.x1, w, &c.spans, true, appendsOnly ? &c.previous : nullptr,
                        c.size);
    c.size = m_store.size(k);
    c.revision = revision;
    c.x0 = l.x0;
    c.x1 = l.x1;
    c.columns = w;
    ++m_reductions;
  }
  return c.spans;
}

bool WaveChart::traceCurve(const Layout& l, int k) {
  const int w = l.plot.width();
  std::vector<QLine>& lines = m_ink[k].lines;
  std::vector<QRect>& strokes = m_ink[k].strokes;
  lines.clear();
  strokes.clear();
  if (w <= 0) return false;
  const size_t n = m_store.size(k);
  const std::vector<orv::ColumnSpan>& spans = columnsOf(l, k);
  const Mapper m = mapperFor(l);
  const int lw = m_curves[k].lineWidth;

  bool havePrev = false;
  QPoint prev;
  const size_t first = spans.front().begin;
  if (first > 0) {  // the line coming in from the point before the window
    QPointF a(m.px(m_store.x(k, first - 1)), m.py(m_store.y(k, first - 1)));
    if (std::isfinite(a.y())) {
      const size_t next = first < n ? first : first - 1;
      const QPointF b(m.px(m_store.x(k, next)), m.py(m_store.y(k, next)));
      if (a.x() < l.plot.left() - 2 && std::isfinite(b.y()))
        a = clipToEdge(a, b, l.plot.left() - 2);
      prev = QPoint(clampPixel(a.x()), clampPixel(a.y()));
      havePrev = true;
    }
  }
  int prevStroke = -1;  // the previous column's stroke, while it is the column just left
  for (int c = 0; c < w; ++c) {
    const orv::ColumnSpan& s = spans[c];
    if (s.empty()) continue;
    if (s.range.empty()) {  // nothing but NaN: a gap in the line
      havePrev = false;
      prevStroke = -1;
      continue;
    }
    const int x = l.plot.left() + c;
    int top = clampPixel(m.py(s.range.max)), bottom = clampPixel(m.py(s.range.min));
    const int in = std::isnan(s.first) ? bottom : clampPixel(m.py(s.first));
    if (havePrev) {
      if (prevStroke >= 0 && x == prev.x() + 1) {
        // Neighbouring columns: the join is folded into both strokes, split where a one-pixel
        // line between them would split it. Dense data then costs filled rectangles only.
        const int mid = (prev.y() + in) / 2;
        QRect& r = strokes[prevStroke];
        if (mid < r.top()) r.setTop(mid);
        if (mid > r.bottom()) r.setBottom(mid);
        top = std::min(top, mid);
        bottom = std::max(bottom, mid);
      } else {
        lines.emplace_back(prev, QPoint(x, in));
      }
    }
    // The min–max stroke is a filled rectangle: far cheaper to rasterise than a line.
    strokes.emplace_back(x - (lw - 1) / 2, top, lw, bottom - top + 1);
    prevStroke = static_cast<int>(strokes.size()) - 1;
    prev = QPoint(x, std::isnan(s.last) ? bottom : clampPixel(m.py(s.last)));
    havePrev = true;
  }
  const size_t after = spans.back().end;
  if (havePrev && after < n) {  // and the line leaving towards the point after it
    QPointF b(m.px(m_store.x(k, after)), m.py(m_store.y(k, after)));
    if (std::isfinite(b.y())) {
      if (b.x() > l.plot.right() + 2) b = clipToEdge(b, QPointF(prev), l.plot.right() + 2);
      lines.emplace_back(prev, QPoint(clampPixel(b.x()), clampPixel(b.y())));
    }
  }
  return true;
}

void WaveChart::hideCoveredStrokes(const QRect& bounds, const bool* direct) {
  for (CurveInk& ink : m_ink) ink.pieces.clear();
  if (bounds.isEmpty()) return;
  // Front to back: the last curve keeps all of its strokes, each one before it only the rows
  // of each pixel column that no later stroke has claimed.
  const int words = (bounds.height() + 63) / 64;
  m_cover.assign(static_cast<size_t>(bounds.width()) * words, 0);
  constexpr quint64 kAll = ~quint64(0);
  for (int k = kCurves - 1; k >= 0; --k) {
    if (!direct[k]) continue;
    std::vector<StrokePiece>& pieces = m_ink[k].pieces;
    for (const QRect& stroke : m_ink[k].strokes) {
      const QRect r = stroke & bounds;
      if (r.isEmpty()) continue;
      const int top = r.top() - bounds.top(), bottom = r.bottom() - bounds.top();
      for (int x = r.left(); x <= r.right(); ++x) {
        quint64* cover = &m_cover[static_cast<size_t>(x - bounds.left()) * words];
        for (int w = top >> 6; w <= bottom >> 6; ++w) {
          quint64 mask = kAll;
          if (w == top >> 6) mask &= kAll << (top & 63);
          if (w == bottom >> 6) mask &= kAll >> (63 - (bottom & 63));
          quint64 open = mask & ~cover[w];
          cover[w] |= mask;
          while (open) {  // each run of open rows becomes a piece
            const int first = qCountTrailingZeroBits(open);
            const quint64 rest = ~(open >> first);
            const int length = rest ? qCountTrailingZeroBits(rest) : 64 - first;
            const int y0 = bounds.top() + w * 64 + first, y1 = y0 + length - 1;
            if (!pieces.empty() && pieces.back().x == x && pieces.back().bottom + 1 == y0)
              pieces.back().bottom = y1;
            else
              pieces.push_back({x, y0, y1});
            open = first + length >= 64 ? 0 : open & (kAll << (first + length));
          }
        }
      }
    }
  }
}

void WaveChart::drawCurveAll(QPainter& p, const Layout& l, int k) {
  const size_t n = m_store.size(k);
  size_t from = m_store.lowerBound(k, l.x0), to = m_store.upperBound(k, l.x1);
  if (from > 0) --from;
  if (to < n) ++to;
  const Mapper m = mapperFor(l);
  p.setPen(QPen(m_curves[k].color, m_curves[k].lineWidth));
  QPolygonF& poly = m_poly;
  poly.clear();
  auto flush = [&] {
    if (poly.size() > 1) p.drawPolyline(poly);
    if (poly.size() == 1) p.drawPoint(poly.front());
    poly.clear();
  };
  for (size_t i = from; i < to; ++i) {
    QPointF pt(m.px(m_store.x(k, i)), m.py(m_store.y(k, i)));
    if (!std::isfinite(pt.y())) {
      flush();
      continue;
    }
    // Points far outside the window are cut at its edge so that coordinates stay small.
    if (pt.x() < l.plot.left() - 2 && i + 1 < to) {
      const QPointF nx(m.px(m_store.x(k, i + 1)), m.py(m_store.y(k, i + 1)));
      if (std::isfinite(nx.y())) pt = clipToEdge(pt, nx, l.plot.left() - 2);
    } else if (pt.x() > l.plot.right() + 2 && !poly.isEmpty()) {
      pt = clipToEdge(pt, poly.back(), l.plot.right() + 2);
    }
    poly.append(QPointF(clampPixel(pt.x()), clampPixel(pt.y())));
    if (poly.size() >= 4096) {
      const QPointF last = poly.back();
      flush();
      poly.append(last);
    }
  }
  flush();
}

namespace {

// Cuts the segment a → b to the rectangle [x0, x1] × [y0, y1] (Liang–Barsky); false when
// nothing of it is inside.
bool clipSegment(double& ax, double& ay, double& bx, double& by, double x0, double y0, double x1,
                 double y1) {
  double t0 = 0, t1 = 1;
  const double dx = bx - ax, dy = by - ay;
  const double p[4] = {-dx, dx, -dy, dy}, q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  const double sx = ax, sy = ay;
  ax = sx + t0 * dx;
  ay = sy + t0 * dy;
  bx = sx + t1 * dx;
  by = sy + t1 * dy;
  return true;
}

int roundPixel(double v) { return static_cast<int>(std::floor(v + 0.5)); }

}  // namespace

void WaveChart::drawCurveDirect(QImage& img, const QRect& clip, const Layout& l, int k) const {
  if (clip.isEmpty()) return;
  const size_t n = m_store.size(k);
  size_t from = m_store.lowerBound(k, l.x0), to = m_store.upperBound(k, l.x1);
  if (from > 0) --from;  // the lines coming in and going out of the window
  if (to < n) ++to;
  const Mapper m = mapperFor(l);
  const QRgb rgb = m_curves[k].color.rgba();
  uchar* const bits = img.bits();
  const qsizetype stride = img.bytesPerLine();
  // One-pixel line from (x0, y0) to (x1, y1), both ends drawn, every pixel inside the clip.
  auto column = [&](int x, int ya, int yb) {  // ya ≤ yb
    uchar* at = bits + ya * stride + x * 4;
    for (int y = ya; y <= yb; ++y, at += stride) *reinterpret_cast<QRgb*>(at) = rgb;
  };
  auto line = [&](int x0, int y0, int x1, int y1) {
    // Neighbouring columns (most of a follow window): half the rise in each.
    if (x1 == x0 || x1 == x0 + 1 || x1 == x0 - 1) {
      if (x1 == x0) {
        column(x0, std::min(y0, y1), std::max(y0, y1));
      } else {
        const int mid = y0 + (y1 - y0) / 2;
        column(x0, std::min(y0, mid), std::max(y0, mid));
        const int next = mid == y1 ? mid : mid + (y1 > y0 ? 1 : -1);
        column(x1, std::min(next, y1), std::max(next, y1));
      }
      return;
    }
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const qsizetype sy = y0 < y1 ? stride : -stride;
    uchar* at = bits + y0 * stride + x0 * 4;
    int err = dx + dy;
    for (int left = std::max(dx, -dy);; --left) {
      *reinterpret_cast<QRgb*>(at) = rgb;
      if (left == 0) break;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        at += sx * 4;
      }
      if (e2 <= dx) {
        err += dx;
        at += sy;
      }
    }
  };
  // Pixel centres of the clip rectangle. A segment with an end outside is cut to it first, so
  // a value far off the plot costs no more than one inside it.
  const double cx0 = clip.left(), cy0 = clip.top(), cx1 = clip.right(), cy1 = clip.bottom();
  bool havePrev = false, prevInside = false;
  double px = 0, py = 0;
  int pix = 0, piy = 0;
  for (size_t i = from; i < to; ++i) {
    double x = m.px(m_store.x(k, i)), y = m.py(m_store.y(k, i));
    if (std::isnan(y) || std::isnan(x)) {  // a gap
      havePrev = false;
      continue;
    }
    x = std::max(-kPixelLimit, std::min(kPixelLimit, x));
    y = std::max(-kPixelLimit, std::min(kPixelLimit, y));
    const bool inside = x >= cx0 && x <= cx1 && y >= cy0 && y <= cy1;
    // Inside the clip every coordinate is positive, so adding a half and truncating rounds.
    const int ix = static_cast<int>(x + 0.5), iy = static_cast<int>(y + 0.5);
    if (!havePrev) {
      if (inside) line(ix, iy, ix, iy);
    } else if (inside && prevInside) {
      line(pix, piy, ix, iy);
    } else {
      double ax = px, ay = py, bx = x, by = y;
      if (clipSegment(ax, ay, bx, by, cx0, cy0, cx1, cy1))
        line(roundPixel(ax), roundPixel(ay), roundPixel(bx), roundPixel(by));
    }
    px = x;
    py = y;
    pix = ix;
    piy = iy;
    prevInside = inside;
    havePrev = true;
  }
}

void WaveChart::drawMarks(QPainter& p, const Layout& l, int k) {
  const int w = l.plot.width();
  m_store.columnSpans(k, l.x0, l.x1, w, &m_spans);
  const Mapper m = mapperFor(l);
  const QFontMetrics fm(font());
  for (int slot = 0; slot < w; slot += kMarkSpacing) {
    for (int c = slot; c < std::min(w, slot + kMarkSpacing); ++c) {
      const orv::ColumnSpan& s = m_spans[c];
      if (s.empty() || std::isnan(s.first)) continue;
      const int x = l.plot.left() + c, y = clampPixel(m.py(s.first));
      const QString t = valueText(s.first);
      QRect box(0, 0, m_labels.advance(font(), t) + 6, fm.height() + 2);
      box.moveCenter(QPoint(x, y - kMarkArrow - box.height() / 2));
      p.setPen(QPen(m_curves[k].color, 1));
      p.drawLine(x, y, x, y - kMarkArrow);
      p.fillRect(box, QColor(0xFF, 0xFF, 0xE1));
      p.setPen(Qt::black);
      p.drawRect(box);
      m_labels.draw(p, box, Qt::AlignCenter, t);
      break;
    }
  }
}

void WaveChart::drawLegend(QPainter& p, const Layout& l) const {
  for (int k = 0; k < static_cast<int>(l.items.size()); ++k) {
    const QRect item = l.items[k];
    const QColor color = m_curves[k].color;
    const QRect box(item.left(), item.center().y() - kBoxSize / 2, kBoxSize, kBoxSize);
    p.setPen(color);
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    if (m_curves[k].visible) {  // a check mark in the curve's colour
      p.setPen(QPen(color, 2));
      p.drawLine(box.left() + 2, box.center().y(), box.center().x(), box.bottom() - 2);
      p.drawLine(box.center().x(), box.bottom() - 2, box.right() - 1, box.top() + 2);
    }
    p.setPen(color);
    m_labels.draw(p,
                  QRect(box.right() + 5, item.top(), item.right() - box.right() - 4, item.height()),
                  Qt::AlignLeft | Qt::AlignVCenter, legendText(k));
  }
}
