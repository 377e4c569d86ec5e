/*
 * Keeps kCurves series in a sample store and draws them against a bottom and a left axis, each of
 * which is either automatic or fixed. Setters store a setting and end in redraw; geometry queries
 * use the cached layout while it is valid and compute one from the widget's rectangle otherwise. A
 * zoom saves both axes once, then moves fixed ranges toward the target on a 2 ms timer paced by
 * elapsed time, and undoZoom restores the saved axes. Drags in the plot zoom or unzoom, clicks on
 * legend entries toggle curves, and chart files carry curves, axes, legend and samples.
 */
#include "WaveChart.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>

#include "FilePath.h"
#include "SystemMemory.h"
#include "WaveChartFullScreen.h"

namespace {

constexpr int kMinDragPixels = 8;  // shorter drags are clicks, not zoom gestures

// Alpha is forced opaque and only the low 24 bits are used; toRgb drops alpha again, so colours
// travel through files as RGB only.
QColor fromRgb(uint32_t v) { return QColor(QRgb(0xFF000000u | (v & 0xFFFFFFu))); }
uint32_t toRgb(const QColor& c) { return c.rgb() & 0xFFFFFFu; }

}  // namespace

WaveChart::WaveChart(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 120);
  for (int k = 0; k < kCurves; ++k) m_curves[k].title = QStringLiteral("Series%1").arg(k + 1);
  // Running out of memory in a timer would end the program and lose the chart and settings.
  m_store.setMemoryBudget(orv::chartMemoryBudget());
  m_anim.setTimerType(Qt::PreciseTimer);
  // A precise 2 ms timer; how far each tick moves comes from the clock, not from the number of
  // ticks.
  m_anim.setInterval(2);
  connect(&m_anim, &QTimer::timeout, this, &WaveChart::animationStep);
}

WaveChart::~WaveChart() {
  if (m_fullScreen) {
    // Leaving the full-screen window holding a dead chart would crash it on close.
    m_fullScreen->forget();
    m_fullScreen->deleteLater();
  }
}

void WaveChart::setCurveTitle(int k, const QString& title) {
  m_curves[k].title = title;
  redraw();
}
void WaveChart::setCurveColor(int k, const QColor& color) {
  m_curves[k].color = color;
  redraw();
}
void WaveChart::setCurveVisible(int k, bool visible) {
  m_curves[k].visible = visible;
  redraw();
}
void WaveChart::setCurveLineWidth(int k, int width) {
  // Line widths below 1 are raised to 1.
  m_curves[k].lineWidth = std::max(1, width);
  redraw();
}
void WaveChart::setCurveDrawAllPoints(int k, bool on) {
  m_curves[k].drawAllPoints = on;
  redraw();
}
void WaveChart::setCurveMarks(int k, bool on) {
  m_curves[k].marks = on;
  redraw();
}

void WaveChart::setBottomRange(double min, double max) {
  // Fixing a range also turns automatic scaling off.
  m_bottom = {false, min, max};
  redraw();
}
void WaveChart::setBottomMinimum(double v) {
  m_bottom.min = v;
  redraw();
}
void WaveChart::setBottomMaximum(double v) {
  m_bottom.max = v;
  redraw();
}
void WaveChart::setBottomAutomatic(bool on) {
  m_bottom.automatic = on;
  redraw();
}

double WaveChart::bottomMin() const {
  double lo, hi;
  // With no visible data the automatic ends both read 0.
  if (m_bottom.automatic) return dataXRange(&lo, &hi) ? lo : 0;
  return m_bottom.min;
}
double WaveChart::bottomMax() const {
  double lo, hi;
  if (m_bottom.automatic) return dataXRange(&lo, &hi) ? hi : 0;
  return m_bottom.max;
}

void WaveChart::setLeftAutomatic(bool on) {
  m_left.automatic = on;
  redraw();
}
void WaveChart::setLeftRange(double min, double max) {
  m_left = {false, min, max};
  redraw();
}
double WaveChart::leftMin() const {
  if (!m_left.automatic) return m_left.min;
  // Automatic left ends come from a layout computed for the cached area, or for the widget's
  // rectangle before the first layout.
  return computeLayout(m_layout.valid ? m_layout.whole : rect()).y0;
}
double WaveChart::leftMax() const {
  if (!m_left.automatic) return m_left.max;
  return computeLayout(m_layout.valid ? m_layout.whole : rect()).y1;
}

void WaveChart::setBackground(const QColor& c) {
  m_background = c;
  redraw();
}
void WaveChart::setLegendVisible(bool on) {
  m_legendVisible = on;
  redraw();
}
void WaveChart::setLegendStyle(LegendStyle s) {
  m_legendStyle = s;
  redraw();
}

// Only visible, non-empty curves count, each giving its first and last sample's x as its ends; lo
// and hi are left untouched when false is returned.
bool WaveChart::dataXRange(double* lo, double* hi) const {
  bool any = false;
  for (int k = 0; k < kCurves; ++k) {
    const size_t n = m_store.size(k);
    if (!m_curves[k].visible || n == 0) continue;
    const double a = m_store.x(k, 0), b = m_store.x(k, n - 1);
    if (!any || a < *lo) *lo = a;
    if (!any || b > *hi) *hi = b;
    any = true;
  }
  return any;
}

void WaveChart::dataYRange(double x0, double x1, double* lo, double* hi) const {
  orv::MinMax all;
  for (int k = 0; k < kCurves; ++k) {
    if (!m_curves[k].visible || m_store.size(k) == 0) continue;
    all.add(m_store.minMax(k, m_store.lowerBound(k, x0), m_store.upperBound(k, x1)));
  }
  *lo = all.empty() ? 0 : all.min;
  *hi = all.empty() ? 1 : all.max;
}

// ---- zoom ----

void WaveChart::setZoomAnimation(int steps, int ms) {
  // At least one step, and never a negative duration.
  m_animSteps = std::max(1, steps);
  m_animMs = std::max(0, ms);
}

void WaveChart::zoomTo(double x0, double x1, double y0, double y1, bool animate) {
  startZoom(x0, x1, y0, y1, animate, false);
}

void WaveChart::zoomToX(double x0, double x1, bool animate) {
  startZoom(x0, x1, 0, 0, animate, true);
}

void WaveChart::startZoom(double x0, double x1, double y0, double y1, bool animate, bool xOnly) {
  m_zoomXOnly = xOnly;
  // Only the first zoom of a chain saves the axes, so undoZoom returns to the state before any
  // zoom, not to the previous zoom.
  if (!m_zoomed) {
    m_savedBottom = m_bottom;
    m_savedLeft = m_left;
    m_zoomed = true;
  }
  m_to[0] = x0;
  m_to[1] = x1;
  m_to[2] = y0;
  m_to[3] = y1;
  // Without animation the last step is set and applied at once, which lands exactly on the target
  // and emits zoomed.
  if (!animate || m_animSteps <= 1 || m_animMs == 0) {
    m_anim.stop();
    m_animStep = m_animSteps;
    animationStep();
    return;
  }
  // The start is read from the current ends, so an automatic axis starts from where its data
  // places it.
  m_from[0] = bottomMin();
  m_from[1] = bottomMax();
  m_from[2] = leftMin();
  m_from[3] = leftMax();
  m_animStep = 0;
  m_animClock.start();
  m_anim.start();
}

void WaveChart::animationStep() {
  // The step follows the clock, so a slow paint shortens the animation instead of stretching it.
  const qint64 due = m_animMs > 0 ? m_animClock.elapsed() * m_animSteps / m_animMs : m_animSteps;
  // At least one step per tick, never past the last: with 10 steps over 200 ms, a tick at 130 ms
  // moves to step 6 even if only 3 steps were taken.
  m_animStep = std::min<int>(m_animSteps, std::max<qint64>(m_animStep + 1, due));
  const double t = double(m_animStep) / m_animSteps;
  double v[4];
  for (int i = 0; i < 4; ++i)
    v[i] = m_animStep >= m_animSteps ? m_to[i] : m_from[i] + (m_to[i] - m_from[i]) * t;
  m_bottom = {false, v[0], v[1]};
  // An x-only zoom leaves the left axis as it was, automatic or fixed.
  if (!m_zoomXOnly) m_left = {false, v[2], v[3]};
  redraw();
  if (m_animStep >= m_animSteps) {
    m_anim.stop();
    emit zoomed();
  }
}

void WaveChart::undoZoom() {
  m_anim.stop();
  // A drag in progress is dropped too.
  m_dragging = false;
  if (m_zoomed) {
    m_bottom = m_savedBottom;
    m_left = m_savedLeft;
    m_zoomed = false;
  }
  redraw();
  // undoZoomed is emitted even when nothing was zoomed.
  emit undoZoomed();
}

// ---- geometry and mouse ----

QRect WaveChart::plotRect() const {
  return (m_layout.valid ? m_layout : computeLayout(rect())).plot;
}

QRect WaveChart::legendItemRect(int k) const {
  const Layout l = m_layout.valid ? m_layout : computeLayout(rect());
  return k >= 0 && k < static_cast<int>(l.items.size()) ? l.items[k] : QRect();
}

QPointF WaveChart::valueAt(const QPoint& pixel) const {
  const Layout l = m_layout.valid ? m_layout : computeLayout(rect());
  const double w = std::max(1, l.plot.width());
  // The plot's height less one pixel spans its value range, and both sizes are held to at least 1;
  // pixelAt below uses the same scales the other way.
  const double h = std::max(1, l.plot.height() - 1);
  return {l.x0 + (pixel.x() - l.plot.left()) * (l.x1 - l.x0) / w,
          l.y0 + (l.plot.bottom() - pixel.y()) * (l.y1 - l.y0) / h};
}

QPoint WaveChart::pixelAt(double x, double y) const {
  const Layout l = m_layout.valid ? m_layout : computeLayout(rect());
  const double px = l.plot.left() + (x - l.x0) * l.plot.width() / (l.x1 - l.x0);
  const double py = l.plot.bottom() - (y - l.y0) * (l.plot.height() - 1) / (l.y1 - l.y0);
  // x is floored and y rounded to the nearest pixel.
  return {static_cast<int>(std::floor(px)), static_cast<int>(std::lround(py))};
}

int WaveChart::curveAt(const QPoint& pixel) const {
  const Layout l = m_layout.valid ? m_layout : computeLayout(rect());
  if (!l.plot.contains(pixel)) return -1;
  // Samples within three pixels to either side of the pointer are tested.
  const double xa = valueAt(pixel - QPoint(3, 0)).x(), xb = valueAt(pixel + QPoint(3, 0)).x();
  const double perPixelY = (l.y1 - l.y0) / std::max(1, l.plot.height() - 1);
  const double y = valueAt(pixel).y();
  for (int k = kCurves - 1; k >= 0; --k) {  // the last drawn lies on top
    const size_t n = m_store.size(k);
    if (!m_curves[k].visible || n == 0) continue;
    size_t b = m_store.lowerBound(k, xa), e = m_store.upperBound(k, xb);
    // The neighbours outside the slice count too: the lines to them pass through it.
    if (b > 0) --b;
    if (e < n) ++e;
    const orv::MinMax r = m_store.minMax(k, b, e);
    // The vertical slack is four pixels plus the line width, in values: on a plot 101 pixels high
    // showing 0 to 100, a width of 2 gives 6.
    const double slack = (4 + m_curves[k].lineWidth) * perPixelY;
    if (!r.empty() && y >= r.min - slack && y <= r.max + slack) return k;
  }
  return -1;
}

void WaveChart::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  const QPoint pos = e->position().toPoint();
  const Layout l = m_layout.valid ? m_layout : computeLayout(rect());
  // Legend entries are tested first, so a click on one toggles that curve and does nothing else.
  for (int k = 0; k < static_cast<int>(l.items.size()); ++k) {
    if (l.items[k].contains(pos)) {
      setCurveVisible(k, !m_curves[k].visible);
      emit legendToggled(k, m_curves[k].visible);
      return;
    }
  }
  const int hit = curveAt(pos);
  // A plain click on a curve reports it and may still start a drag below.
  if (hit >= 0) {
    emit clickSeries(hit, e->modifiers());
    if (e->modifiers() & Qt::ControlModifier) return;  // Ctrl + click is not a zoom gesture
  }
  if (l.plot.contains(pos)) {
    m_dragging = true;
    m_dragStart = m_dragEnd = pos;
  }
}

void WaveChart::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (m_dragging) {
    m_dragEnd = pos;
    update();  // only the rectangle moves: the picture under it is kept
  }
  const QPointF v = valueAt(pos);
  // The value under the pointer is reported on every move, also outside the plot.
  emit mouseValue(v.x(), v.y());
}

void WaveChart::mouseReleaseEvent(QMouseEvent* e) {
  if (!m_dragging || e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  m_dragging = false;
  m_dragEnd = e->position().toPoint();
  update();
  const QPoint d = m_dragEnd - m_dragStart;
  // Both components must reach kMinDragPixels down and to the right; a drag of 8 right and 5 down
  // is neither a zoom nor an unzoom.
  if (d.x() >= kMinDragPixels && d.y() >= kMinDragPixels) {
    // a is the drag's top-left corner and b its bottom-right, so b.y() is the lower value and
    // a.y() the higher.
    const QPointF a = valueAt(m_dragStart), b = valueAt(m_dragEnd);
    // Dragged on past the plot's bottom edge: a span of time is meant, the values keep
    // scaling themselves.
    if (m_dragEnd.y() > plotRect().bottom())
      zoomToX(a.x(), b.x(), true);
    else
      zoomTo(a.x(), b.x(), b.y(), a.y(), true);
  } else if (d.x() <= -kMinDragPixels || d.y() <= -kMinDragPixels) {
    undoZoom();  // dragging up or to the left, as the classic charts do
  }
}

void WaveChart::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) emit chartDoubleClicked();
}

void WaveChart::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Font, palette and style changes alter text sizes and colours, so the picture is drawn afresh.
  if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange ||
      e->type() == QEvent::StyleChange)
    redraw();
}

void WaveChart::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  emit mouseLeft();
}

// ---- full screen ----

void WaveChart::showFullScreenView() {
  if (m_fullScreen) return;
  // The host is given this chart while it is shown; its closing signal calls returnFromFullScreen,
  // which takes the chart back.
  m_fullScreen = new ChartFullScreenHost(this);
  connect(m_fullScreen, &ChartFullScreenHost::closing, this, &WaveChart::returnFromFullScreen);
  m_fullScreen->showFullScreen();
  m_fullScreen->activateWindow();
}

void WaveChart::closeFullScreenView() {
  if (m_fullScreen) m_fullScreen->close();
}

QWidget* WaveChart::fullScreenWindow() const { return m_fullScreen; }

void WaveChart::returnFromFullScreen() {
  if (!m_fullScreen) return;
  m_fullScreen->giveBack();
  m_fullScreen = nullptr;
  // The chart's size may have changed while it was away, so the cached layout and the drawn frame
  // are marked stale.
  m_layout.valid = false;
  m_frameStale = true;
  emit fullScreenClosed();
}

// ---- chart files ----

bool WaveChart::saveFile(const QString& path, QString* error) const {
  orv::ChartInfo info;
  for (int k = 0; k < kCurves; ++k) {
    const WaveCurve& c = m_curves[k];
    info.curves.push_back(
        {c.title.toStdString(), toRgb(c.color), c.visible, c.drawAllPoints, c.marks, c.lineWidth});
  }
  // The current ends are saved even for automatic axes, as bottomMin and leftMin work them out.
  info.bottom = {m_bottom.automatic, bottomMin(), bottomMax()};
  info.left = {m_left.automatic, leftMin(), leftMax()};
  info.legendVisible = m_legendVisible;
  info.legendLastValues = m_legendStyle == LegendStyle::LastValues;
  info.background = toRgb(m_background);
  std::string err;
  if (orv::writeChartFile(orv::filePath(path), info, m_store, &err)) return true;
  if (error) *error = QString::fromStdString(err);
  return false;
}

bool WaveChart::loadFile(const QString& path, QString* error) {
  orv::ChartInfo info;
  // Reading goes into a fresh store, so a failed read leaves the current samples and settings
  // untouched.
  auto points = std::make_unique<orv::SampleStore>();
  std::string err;
  if (!orv::readChartFile(orv::filePath(path), &info, points.get(), &err)) {
    if (error) *error = QString::fromStdString(err);
    return false;
  }
  m_store.swap(*points);
  for (int k = 0; k < kCurves; ++k) {
    const orv::ChartCurveInfo& c = info.curves[k];
    m_curves[k] = {QString::fromStdString(c.title),
                   fromRgb(c.color),
                   c.visible,
                   c.lineWidth,
                   c.drawAllPoints,
                   c.marks};
  }
  m_bottom = {info.bottom.automatic, info.bottom.min, info.bottom.max};
  m_left = {info.left.automatic, info.left.min, info.left.max};
  m_legendVisible = info.legendVisible;
  m_legendStyle = info.legendLastValues ? LegendStyle::LastValues : LegendStyle::Automatic;
  m_background = fromRgb(info.background);
  m_anim.stop();
  // Values fixed by a zoom when the chart was saved: the un-zoom gesture gives them back to
  // the data.
  m_zoomed = !m_left.automatic;
  m_savedBottom = m_bottom;
  // An un-zoom restores the bottom axis as loaded and sets the left axis to a default-constructed
  // Axis.
  m_savedLeft = Axis{};
  redraw();
  return true;
}
