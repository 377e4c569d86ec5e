/*
 * Draws the map widget. Each paint first brings the projected track up to date from the GpsTrack,
 * then draws tiles from MapTiles (or a metric grid), the thinned and clipped track, the home and
 * craft marks, and the scale bar and north arrow. The view is a centre in world units plus a
 * fractional zoom; toScreen and toWorld convert using pixelsPerWorld. setView is where the centre
 * and zoom are clamped and viewChanged is emitted, and the zooming, panning, following and fitting
 * paths all end in it. Tile requests are made while painting, and MapTiles::tileLoaded calls
 * update, so each delivered tile brings another paint and perhaps more requests.
 */
#include "MapView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "MapTiles.h"

using orv::map::LatLon;
using orv::map::Tile;
using orv::map::World;

namespace {

// setView clamps every zoom into this range, and so does zoomAbout before it computes the new
// centre.
constexpr double kMinZoom = 1;
constexpr double kMaxViewZoom = 21;
constexpr double kPi = 3.14159265358979323846;
const QColor kTrackColor(226, 36, 120);
const QColor kGridBack(236, 238, 232);
constexpr int kDenseLine = 3000;  // points drawn above which the track line is one pixel

/// 1, 2 or 5 times a power of ten, the largest not above `limit`.
double niceBelow(double limit) {
  // The negated test also catches NaN. Example: limit 730 gives p = 100 and returns 500; limit
  // 0.03 gives p = 0.01, 0.05 is too big, so it returns 0.02.
  if (!(limit > 0)) return 1;
  const double p = std::pow(10.0, std::floor(std::log10(limit)));
  for (double m : {5.0, 2.0, 1.0})
    if (m * p <= limit) return m * p;
  return p;
}

// Kilometres are shown to 4 significant digits and centimetres to 3; exactly 0 reads "0 m" rather
// than "0 cm". Example: 2500 gives "2.5 km".
QString metresText(double m) {
  if (m >= 1000) return QStringLiteral("%1 km").arg(m / 1000.0, 0, 'g', 4);
  if (m >= 1 || m == 0) return QStringLiteral("%1 m").arg(m, 0, 'g', 4);
  return QStringLiteral("%1 cm").arg(m * 100, 0, 'g', 3);
}

/// Metres of ground per world unit at latitude lat.
double metresPerWorld(double lat) {
  // One world unit in x is a full circle of longitude, so it covers the parallel's whole
  // circumference, which shrinks with cos(lat).
  return 2 * kPi * orv::map::kEarthRadius * std::cos(lat * kPi / 180.0);
}

}  // namespace

MapView::MapView(const orv::GpsTrack& track, MapTiles& tiles, QWidget* parent)
    : QWidget(parent), m_track(track), m_tiles(tiles) {
  setObjectName("pnl_map_view");
  setMouseTracking(false);
  setFocusPolicy(Qt::WheelFocus);
  // This is valid because paintEvent fills the whole rect before drawing anything else.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 150);
  setCursor(Qt::OpenHandCursor);
  // Each tile the worker delivers schedules a repaint; qOverload<> selects the no-argument
  // update().
  connect(&m_tiles, &MapTiles::tileLoaded, this, qOverload<>(&QWidget::update));
}

// At zoom z the world square is kTileSize·2^z pixels wide, so one zoom step doubles the scale.
double MapView::pixelsPerWorld() const { return orv::map::kTileSize * std::exp2(m_zoom); }

QPointF MapView::toScreen(World w) const {
  const double s = pixelsPerWorld();
  // The view centre lands in the middle of the widget; toWorld below is the exact inverse.
  return {(w.x - m_center.x) * s + width() / 2.0, (w.y - m_center.y) * s + height() / 2.0};
}

World MapView::toWorld(QPointF p) const {
  const double s = pixelsPerWorld();
  return {m_center.x + (p.x() - width() / 2.0) / s, m_center.y + (p.y() - height() / 2.0) / s};
}

bool MapView::syncTrack() {
  if (m_track.revision() == m_syncedRevision) return false;
  m_syncedRevision = m_track.revision();
  // The track discards points from its front and dropped() counts them in total, so the growth
  // since the last sync is how many to erase from m_world to keep it index-aligned with points().
  const uint64_t gone = m_track.dropped() - m_syncedDropped;
  m_syncedDropped = m_track.dropped();
  if (gone >= m_world.size())
    m_world.clear();
  else
    m_world.erase(m_world.begin(), m_world.begin() + std::ptrdiff_t(gone));
  const auto& pts = m_track.points();
  // If m_world still holds more entries than the track has points, it no longer matches the track,
  // so it is rebuilt from scratch.
  if (m_world.size() > pts.size()) m_world.clear();
  m_world.reserve(pts.size());
  // Only the new tail is projected. Each x is unwrapped next to the previous point so that a path
  // crossing the date line stays continuous; the first point is unwrapped against the view centre.
  for (size_t i = m_world.size(); i < pts.size(); ++i) {
    World w = orv::map::project({pts[i].lat, pts[i].lon});
    w.x = orv::map::unwrapX(w.x, m_world.empty() ? m_center.x : m_world.back().x);
    m_world.push_back(w);
  }
  update();
  return true;
}

void MapView::setCraft(bool valid, LatLon p, double yawDeg) {
  World w = orv::map::project(p);
  // The craft is unwrapped next to the newest track point so the arrow sits at the line's end. The
  // early return below avoids repaints when nothing has changed.
  w.x = orv::map::unwrapX(w.x, m_world.empty() ? m_center.x : m_world.back().x);
  if (valid == m_craftValid && w.x == m_craft.x && w.y == m_craft.y && yawDeg == m_yaw) return;
  m_craftValid = valid;
  m_craft = w;
  m_yaw = yawDeg;
  update();
}

void MapView::setView(World center, double zoom) {
  // The y value is kept within the projected square; x stays free because positions are unwrapped.
  m_zoom = std::clamp(zoom, kMinZoom, kMaxViewZoom);
  center.y = std::clamp(center.y, 0.0, 1.0);
  m_center = center;
  update();
  emit viewChanged();
}

void MapView::centerOn(LatLon p) {
  World w = orv::map::project(p);
  // Unwrapping against the current centre makes the jump go the short way around the world.
  w.x = orv::map::unwrapX(w.x, m_center.x);
  setView(w, m_zoom);
}

void MapView::zoomAbout(QPointF pos, double steps) {
  // Remember the world point under pos. After the scale changes, the centre is chosen so that
  // toScreen(under) still equals pos. m_zoom is set first because pixelsPerWorld reads it.
  const World under = toWorld(pos);
  m_zoom = std::clamp(m_zoom + steps, kMinZoom, kMaxViewZoom);
  const double s = pixelsPerWorld();
  setView({under.x - (pos.x() - width() / 2.0) / s, under.y - (pos.y() - height() / 2.0) / s},
          m_zoom);
}

bool MapView::fitAll() {
  // Syncing first lets the box include the newest points. Home is unwrapped against the first
  // track point so the box spans one continuous stretch.
  syncTrack();
  double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
  auto take = [&](World w) {
    x0 = std::min(x0, w.x);
    x1 = std::max(x1, w.x);
    y0 = std::min(y0, w.y);
    y1 = std::max(y1, w.y);
  };
  for (const World& w : m_world) take(w);
  if (m_craftValid) take(m_craft);
  if (m_track.hasHome()) {
    World h = orv::map::project(m_track.home());
    h.x = orv::map::unwrapX(h.x, m_world.empty() ? m_center.x : m_world.front().x);
    take(h);
  }
  // If nothing was taken, the bounds are still infinite.
  if (x0 > x1) return false;
  const double margin = 60;
  // This leaves 60 pixels of margin on each side, and at least 1 pixel of room so the division
  // stays finite.
  const double w = std::max(1.0, width() - 2 * margin), h = std::max(1.0, height() - 2 * margin);
  double zoom = 18;
  const double dx = x1 - x0, dy = y1 - y0;
  // A single place (dx = dy = 0) keeps zoom 18. Otherwise fit is the pixels per world unit that
  // fits both axes, and log2(fit / kTileSize) inverts pixelsPerWorld; for example, dx = 0.001 and
  // w = 880 give fit = 880000.
  if (dx > 0 || dy > 0) {
    const double fit = std::min(dx > 0 ? w / dx : HUGE_VAL, dy > 0 ? h / dy : HUGE_VAL);
    zoom = std::min(19.0, std::log2(fit / orv::map::kTileSize));
  }
  setView({(x0 + x1) / 2, (y0 + y1) / 2}, zoom);
  return true;
}

void MapView::setFollow(bool on) {
  m_follow = on;
  // Turning follow on recentres at once if the craft is already out of the middle.
  if (on) followStep();
}

bool MapView::followStep() {
  if (!m_follow || !m_craftValid) return false;
  const QPointF p = toScreen(m_craft);
  // The inner rect is the middle half of the widget: at 800×600 it spans x 200–600 and y 150–450.
  // While the craft stays inside it, the view does not move.
  const QRectF inner =
      QRectF(rect()).adjusted(width() * 0.25, height() * 0.25, -width() * 0.25, -height() * 0.25);
  if (inner.contains(p)) return false;
  setView(m_craft, m_zoom);
  return true;
}

bool MapView::craftOnScreen(QPointF* at) const {
  if (!m_craftValid) return false;
  const QPointF p = toScreen(m_craft);
  // The position is written even when it is off screen; the return value tells whether it is
  // visible.
  if (at) *at = p;
  return QRectF(rect()).contains(p);
}

// ---------------------------------------------------------------------------------------------
// Painting

void MapView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kGridBack);
  syncTrack();
  bool tiles = false;
  if (m_tiles.kind() != MapTiles::Kind::None) {
    // drawTiles changes render hints and the font, so both are restored before the overlays are
    // drawn.
    p.save();
    drawTiles(p);
    p.restore();
    tiles = true;
  }
  if (!tiles) drawGrid(p);
  // Antialiasing applies only to the overlays; tiles and the grid are drawn without it.
  p.setRenderHint(QPainter::Antialiasing, true);
  drawTrack(p);
  drawMarks(p);
  drawScaleAndNorth(p);
}

void MapView::drawTiles(QPainter& p) {
  // A negative level means the source offers no level.
  const int level = m_tiles.levelFor(m_zoom);
  if (level < 0) return;
  // This is the on-screen size of one tile at `level`: with zoom 15.5 and level 15 it is
  // kTileSize·√2.
  const double tilePx = orv::map::kTileSize * std::exp2(m_zoom - level);
  if (tilePx < 24) {
    // Far too many tiles of the only levels there are: the grid is more use than a blur.
    drawGrid(p);
    return;
  }
  // Smoothing is used only when tiles are scaled away from 256 pixels.
  p.setRenderHint(QPainter::SmoothPixmapTransform, std::fabs(tilePx - 256) > 0.5);
  const int n = 1 << level;
  const World a = toWorld({0, 0}), b = toWorld(QPointF(width(), height()));
  // Columns are not wrapped here, so copies of the world beside the date line are laid out too.
  // Rows are clamped to 0..n−1 because the world has no rows above or below.
  const int tx0 = int(std::floor(a.x * n)), tx1 = int(std::floor(b.x * n));
  const int ty0 = std::max(0, int(std::floor(a.y * n))), ty1 = std::min(n - 1, int(b.y * n));
  struct Cell {
    int tx, ty;
    double d;
  };
  std::vector<Cell> cells;
  // Cells are sorted by distance from the view centre, so the request queue loads the middle of
  // the screen first.
  const double cx = m_center.x * n, cy = m_center.y * n;
  for (int ty = ty0; ty <= ty1; ++ty)
    for (int tx = tx0; tx <= tx1; ++tx)
      cells.push_back({tx, ty, std::hypot(tx + 0.5 - cx, ty + 0.5 - cy)});
  std::sort(cells.begin(), cells.end(), [](const Cell& l, const Cell& r) { return l.d < r.d; });
  std::vector<Tile> wanted;
  int drawn = 0;
  for (const Cell& c : cells) {
    // This wraps the column into 0..n−1 for negative values too: tx = −1 with n = 4 gives 3.
    const int x = ((c.tx % n) + n) % n;
    const Tile t{level, x, c.ty};
    // The target uses the unwrapped column, so repeated copies of the world line up on screen.
    const QRectF target(toScreen({double(c.tx) / n, double(c.ty) / n}), QSizeF(tilePx, tilePx));
    if (const QImage* img = m_tiles.cached(t)) {
      p.drawImage(target, *img);
      ++drawn;
      continue;
    }
    // A tile that is not cached is queued unless the source is known not to hold it.
    const bool missing = m_tiles.isMissing(t);
    if (!missing) wanted.push_back(t);
    // Meanwhile (or for a hole in the pack) a coarser tile that covers this one, enlarged.
    for (int d = 1; d <= level; ++d) {
      const Tile up{level - d, x >> d, c.ty >> d};
      if (const QImage* img = m_tiles.cached(up)) {
        const double part = img->width() / double(1 << d);
        const QRectF src((x - (up.x << d)) * part, (c.ty - (up.y << d)) * part, part, part);
        p.drawImage(target, *img, src);
        ++drawn;
        break;
      }
      // The walk stops at the first ancestor not known to be missing. It is requested only when
      // the fine tile itself is a hole; otherwise the fine tile is already queued.
      if (!m_tiles.isMissing(up)) {
        if (missing) wanted.push_back(up);
        break;
      }
    }
  }
  // The queue is replaced on every paint, so tiles that have scrolled away are not loaded.
  m_tiles.request(wanted);
  if (drawn == 0 && wanted.empty()) drawGrid(p);  // outside the pack: the grid still helps
  const QString credit = m_tiles.attribution();
  if (!credit.isEmpty()) {
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    p.setFont(f);
    // The credit box sits in the bottom-right corner with a 2-pixel gap and a little padding
    // around the text.
    const QRect r = p.fontMetrics().boundingRect(credit).adjusted(-4, -1, 4, 1);
    const QRect box(width() - r.width() - 2, height() - r.height() - 2, r.width(), r.height());
    p.fillRect(box, QColor(255, 255, 255, 190));
    p.setPen(QColor(60, 60, 60));
    p.drawText(box, Qt::AlignCenter, credit);
  }
}

void MapView::drawGrid(QPainter& p) {
  const double lat = orv::map::unproject(m_center).lat;
  const double mpp = orv::map::metresPerPixel(lat, m_zoom);
  const double step = niceBelow(mpp * 160);  // lines 64 … 160 pixels apart
  // Converts the metric step into world units at the centre's latitude.
  const double stepWorld = step / metresPerWorld(lat);
  World origin = m_center;
  // With a home set, the lines lie at whole steps from home and the labels read as distances from
  // it.
  if (m_track.hasHome()) {
    origin = orv::map::project(m_track.home());
    origin.x = orv::map::unwrapX(origin.x, m_center.x);
  }
  const World a = toWorld({0, 0}), b = toWorld(QPointF(width(), height()));
  // These are the indexes of the first and last lines that cover the visible area on each axis.
  const long long i0 = std::llround(std::floor((a.x - origin.x) / stepWorld));
  const long long i1 = std::llround(std::ceil((b.x - origin.x) / stepWorld));
  const long long j0 = std::llround(std::floor((a.y - origin.y) / stepWorld));
  const long long j1 = std::llround(std::ceil((b.y - origin.y) / stepWorld));
  // Past 400 lines on either axis, no grid is drawn.
  if (i1 - i0 > 400 || j1 - j0 > 400) return;
  QFont f = font();
  f.setPointSizeF(f.pointSizeF() * 0.85);
  p.setFont(f);
  for (long long i = i0; i <= i1; ++i) {
    const double x = toScreen({origin.x + i * stepWorld, 0}).x();
    // The line through the origin is drawn darker than the rest.
    p.setPen(QPen(i == 0 ? QColor(150, 160, 150) : QColor(205, 210, 200), 1));
    p.drawLine(QPointF(x, 0), QPointF(x, height()));
    p.setPen(QColor(120, 130, 120));
    p.drawText(QPointF(x + 3, 14), metresText(std::fabs(double(i) * step)));
  }
  for (long long j = j0; j <= j1; ++j) {
    const double y = toScreen({0, origin.y + j * stepWorld}).y();
    p.setPen(QPen(j == 0 ? QColor(150, 160, 150) : QColor(205, 210, 200), 1));
    p.drawLine(QPointF(0, y), QPointF(width(), y));
    p.setPen(QColor(120, 130, 120));
    // The origin row is left unlabelled.
    if (j != 0) p.drawText(QPointF(width() - 70, y - 3), metresText(std::fabs(double(j) * step)));
  }
}

void MapView::drawTrack(QPainter& p) {
  // This is reset before the early return, so drawnPoints always describes this paint.
  m_drawnPoints = 0;
  if (m_world.size() < 2) return;
  const double s = pixelsPerWorld();
  // This is the toScreen mapping folded into one offset, so each point costs a multiply and an
  // add.
  const double ox = width() / 2.0 - m_center.x * s, oy = height() / 2.0 - m_center.y * s;
  // The clip box reaches 20 pixels beyond the widget so the pen is not cut off at the edge.
  const double l = -20, t = -20, r = width() + 20, b = height() + 20;
  // Outcode bits mark left, right, top and bottom. Two points that share a bit lie beyond the same
  // edge, so the segment between them cannot be seen.
  auto code = [&](double x, double y) {
    return (x < l ? 1 : 0) | (x > r ? 2 : 0) | (y < t ? 4 : 0) | (y > b ? 8 : 0);
  };
  // Bevel joins: round ones cost an arc (and its angles) at every point of the line.
  p.setPen(QPen(kTrackColor, 2.5, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
  // Points closer than two pixels to the last one drawn add nothing; runs of segments wholly off
  // one side of the page are left out. A long track costs one pass and a short polyline.
  QPolygonF line;
  line.reserve(4096);
  double lx = m_world[0].x * s + ox, ly = m_world[0].y * s + oy;
  int lcode = code(lx, ly);
  line << QPointF(lx, ly);
  double px = lx, py = ly;  // the previous point, drawn or not
  int pcode = lcode;
  std::vector<QPolygonF> pieces;
  // A piece is kept only with two or more points, and its points are counted in m_drawnPoints.
  auto flush = [&] {
    if (line.size() >= 2) {
      m_drawnPoints += int(line.size());
      pieces.push_back(line);
    }
    line.clear();
  };
  const size_t n = m_world.size();
  constexpr double kMinStep = 2.0;  // under the pen's width: nothing to see
  // Cells of 2 × 2 pixels that the line has covered. Checks (mark = false) or marks the cells
  // along a piece; a piece that leaves the page counts as not covered.
  const int gw = width() / 2 + 1, gh = height() / 2 + 1;
  // A member buffer is reused across paints; each byte is one 2×2-pixel cell.
  m_inked.assign(size_t(gw) * size_t(gh), 0);
  auto walk = [&](double x0, double y0, double x1, double y1, bool mark) {
    // The walk takes about one sample per 2 pixels. A piece longer than 64 steps (about 128
    // pixels) is never counted as covered and is not marked either.
    const int steps = int(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)) / 2) + 1;
    if (steps > 64) return false;
    for (int k = 0; k <= steps; ++k) {
      const double f = double(k) / steps;
      const int cx = int(std::floor((x0 + (x1 - x0) * f) / 2));
      const int cy = int(std::floor((y0 + (y1 - y0) * f) / 2));
      // An off-grid sample is skipped when marking but makes a check fail.
      if (cx < 0 || cy < 0 || cx >= gw || cy >= gh) {
        if (mark) continue;
        return false;
      }
      uint8_t& cell = m_inked[size_t(cy) * size_t(gw) + size_t(cx)];
      if (mark)
        cell = 1;
      else if (!cell)
        return false;
    }
    return true;
  };
  for (size_t i = 1; i < n; ++i) {
    const double x = m_world[i].x * s + ox, y = m_world[i].y * s + oy;
    const int c = code(x, y);
    if (c & pcode) {
      // The segment from the previous point lies beyond one edge: the line breaks here.
      if (!line.isEmpty() && (line.back().x() != px || line.back().y() != py))
        line << QPointF(px, py);
      flush();
      line << QPointF(x, y);
      lx = x;
      ly = y;
    } else if (std::fabs(x - lx) >= kMinStep || std::fabs(y - ly) >= kMinStep || i + 1 == n) {
      if (walk(lx, ly, x, y, false)) {
        // Every cell under this piece is inked already (a track flown round and round): the
        // line breaks instead of painting it again.
        if (line.size() >= 2) flush();
        line.clear();
        line << QPointF(x, y);
      } else {
        walk(lx, ly, x, y, true);
        // After a break, the new line restarts at the last kept point so there is no gap.
        if (line.isEmpty()) line << QPointF(lx, ly);
        line << QPointF(x, y);
      }
      lx = x;
      ly = y;
    }
    // The previous point, kept or not, supplies the outcode for the next segment test.
    px = x;
    py = y;
    pcode = c;
  }
  flush();
  // A dense overview (a long flight seen whole) is drawn with the one-pixel line that the
  // raster engine draws directly; a wide pen goes through the stroker, ten times the cost.
  if (m_drawnPoints > kDenseLine) {
    QPen thin(kTrackColor.darker(115), 0);
    // A cosmetic width-0 pen is one pixel wide whatever the transform.
    thin.setCosmetic(true);
    p.setPen(thin);
  }
  // Short polylines: the stroker's cost for one wide, antialiased line grows much faster than
  // its length (it resolves every crossing of a looping track), for pieces it stays linear.
  constexpr int kPiece = 32;
  for (const QPolygonF& piece : pieces) {
    const int n = int(piece.size());
    // Each chunk repeats the previous chunk's last point so the chunks join. With n = 70 the
    // chunks cover points 0–32, 32–64 and 64–69.
    for (int at = 0; at + 1 < n; at += kPiece)
      p.drawPolyline(piece.constData() + at, std::min(kPiece + 1, n - at));
  }
}

void MapView::drawMarks(QPainter& p) {
  if (m_track.hasHome()) {
    World h = orv::map::project(m_track.home());
    // Here home is unwrapped against the view centre, so it shows in the copy of the world being
    // viewed.
    h.x = orv::map::unwrapX(h.x, m_center.x);
    const QPointF c = toScreen(h);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(30, 120, 60));
    p.drawEllipse(c, 9, 9);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(c.x() - 9, c.y() - 9, 18, 18), Qt::AlignCenter, QStringLiteral("H"));
  }
  if (m_craftValid) {
    const QPointF c = toScreen(m_craft);
    p.save();
    p.translate(c);
    // The arrow is drawn in craft-local coordinates with its tip at (0, −16); yaw 0 points up, and
    // rotate turns clockwise on screen.
    p.rotate(m_yaw);
    QPainterPath arrow;
    arrow.moveTo(0, -16);
    arrow.lineTo(10, 11);
    arrow.lineTo(0, 5);
    arrow.lineTo(-10, 11);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(255, 150, 0));
    p.drawPath(arrow);
    p.restore();
  }
}

void MapView::drawScaleAndNorth(QPainter& p) {
  const double lat = orv::map::unproject(m_center).lat;
  const double mpp = orv::map::metresPerPixel(lat, m_zoom);
  // The bar is at most 140 pixels long. Example: mpp = 3 gives a limit of 420 m, so the bar is 200
  // m and about 66.7 pixels.
  const double metres = niceBelow(mpp * 140);
  const double px = metres / mpp;
  // Kept for scaleCaption(), so tests can read what was last drawn.
  m_scaleCaption = metresText(metres);
  const QPointF o(14, height() - 16);
  // A wide translucent white stroke under the dark bar keeps it readable on any tile.
  p.setPen(QPen(QColor(255, 255, 255, 220), 5, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(o, o + QPointF(px, 0));
  p.setPen(QPen(QColor(30, 30, 30), 2, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(o, o + QPointF(px, 0));
  p.drawLine(o, o + QPointF(0, -7));
  p.drawLine(o + QPointF(px, 0), o + QPointF(px, -7));
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  p.drawText(QPointF(o.x() + 4, o.y() - 6), m_scaleCaption);

  // North is always up: the map is not turned.
  const QPointF n(width() - 30, 40);
  QPainterPath arrow;
  arrow.moveTo(n + QPointF(0, -18));
  arrow.lineTo(n + QPointF(9, 12));
  arrow.lineTo(n + QPointF(0, 6));
  arrow.lineTo(n + QPointF(-9, 12));
  arrow.closeSubpath();
  p.setPen(QPen(QColor(30, 30, 30), 1.5));
  p.setBrush(QColor(255, 255, 255, 230));
  p.drawPath(arrow);
  p.drawText(QRectF(n.x() - 10, n.y() - 38, 20, 18), Qt::AlignCenter, QStringLiteral("N"));
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys

void MapView::wheelEvent(QWheelEvent* e) {
  // A standard notch is 120 units of angleDelta, so each notch zooms by half a step.
  const double steps = e->angleDelta().y() / 120.0 * 0.5;
  if (steps != 0) zoomAbout(e->position(), steps);
  e->accept();
}

void MapView::mousePressEvent(QMouseEvent* e) {
  // Other buttons go to the base class.
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  m_dragging = true;
  m_dragFrom = e->position();
  setCursor(Qt::ClosedHandCursor);
}

void MapView::mouseMoveEvent(QMouseEvent* e) {
  if (!m_dragging) return;
  const QPointF d = e->position() - m_dragFrom;
  // m_dragFrom moves with each event, so d is always the step since the last move.
  if (d.isNull()) return;
  m_dragFrom = e->position();
  const double s = pixelsPerWorld();
  // Panning by hand ends following, and userMoved is emitted only on that change.
  if (m_follow) {
    m_follow = false;
    emit userMoved();
  }
  // The centre moves against the drag, so the map content follows the mouse.
  setView({m_center.x - d.x() / s, m_center.y - d.y() / s}, m_zoom);
}

void MapView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
  }
}

void MapView::keyPressEvent(QKeyEvent* e) {
  const QPointF mid(width() / 2.0, height() / 2.0);
  const double s = pixelsPerWorld();
  switch (e->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      zoomAbout(mid, 1);
      break;
    case Qt::Key_Minus:
      zoomAbout(mid, -1);
      break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // Arrow keys pan by 100 pixels at any zoom, and Up moves the view north.
      const double dx = e->key() == Qt::Key_Left ? -1 : e->key() == Qt::Key_Right ? 1 : 0;
      const double dy = e->key() == Qt::Key_Up ? -1 : e->key() == Qt::Key_Down ? 1 : 0;
      if (m_follow) {
        m_follow = false;
        emit userMoved();
      }
      setView({m_center.x + dx * 100 / s, m_center.y + dy * 100 / s}, m_zoom);
      break;
    }
    default:
      QWidget::keyPressEvent(e);
  }
}
