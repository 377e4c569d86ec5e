#include "SampleStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace orv {

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void XColumn::push_back(double v) {
  const size_t j = m_size & (kBlock - 1);
  if (j == 0 && (m_size >> kShift) == m_blocks.size()) {
    m_blocks.emplace_back();
    m_blocks.back().offsets.reset(new uint16_t[kBlock]);
  }
  Block& b = m_blocks[m_size >> kShift];
  ++m_size;
  if (!b.wide) {
    double& base = b.base[j >> kGroupShift];
    if ((j & ((size_t(1) << kGroupShift) - 1)) == 0) base = v;
    const double d = v - base;
    if (d >= 0 && d <= 65535) {
      const uint16_t offset = static_cast<uint16_t>(d);
      if (sameBits(base + offset, v)) {
        b.offsets[j] = offset;
        return;
      }
    }
    widen(b, j);
  }
  b.wide[j] = v;
}

void XColumn::widen(Block& b, size_t count) {
  b.wide.reset(new double[kBlock]);
  for (size_t j = 0; j < count; ++j) b.wide[j] = b.base[j >> kGroupShift] + b.offsets[j];
  b.offsets.reset();
}

void XColumn::truncate(size_t n) {
  if (n >= m_size) return;
  m_size = n;
  m_blocks.resize((n + kBlock - 1) >> kShift);
}

void XColumn::clear() {
  m_blocks.clear();
  m_blocks.shrink_to_fit();
  m_size = 0;
}

size_t XColumn::memoryBytes() const {
  size_t bytes = m_blocks.capacity() * sizeof(Block);
  for (const Block& b : m_blocks)
    bytes += b.wide ? kBlock * sizeof(double) : kBlock * sizeof(uint16_t);
  return bytes;
}

void SampleStore::appendPoint(int curve, double x, double y) {
  if (curve < 0 || curve >= kCurves || std::isnan(x)) return;
  Curve& c = m_curves[curve];
  const size_t n = c.x.size();
  if (m_full) {
    ++m_refused;
    return;
  }
  // Memory grows a block at a time: ask before the next one.
  if (m_budget > 0 && (n & (XColumn::kBlock - 1)) == 0 &&
      memoryBytes() + XColumn::kBlockBytes + decltype(c.y)::kBlock * sizeof(float) > m_budget) {
    m_full = true;
    ++m_refused;
    return;
  }
  ++c.revision;
  const float fy = static_cast<float>(y);
  if (n == 0 || !(x < c.x.back())) {
    c.x.push_back(x);
    c.y.push_back(fy);
    summarise(c, n, fy);
    return;
  }
  // Out of order (rare: samples after a loaded chart whose last x was rounded down). Insert
  // after any equal x: the points after it are taken off and put back behind the new one,
  // which keeps x compact; then the summaries are redone from there on.
  size_t pos = n;
  while (pos > 0 && c.x[pos - 1] > x) --pos;
  std::vector<double> tailX(n - pos);
  for (size_t i = pos; i < n; ++i) tailX[i - pos] = c.x[i];
  c.x.truncate(pos);
  c.x.push_back(x);
  for (double v : tailX) c.x.push_back(v);
  c.y.push_back(fy);
  for (size_t i = n; i > pos; --i) c.y[i] = c.y[i - 1];
  c.y[pos] = fy;
  c.rewrittenAt = c.revision;
  rebuildFrom(c, pos);
}

void SampleStore::summarise(Curve& c, size_t i, float y) {
  if (c.levelCount == 0) c.levelCount = 1;
  for (int l = 0; l < c.levelCount; ++l) {
    if ((i & (span(l) - 1)) == 0) {
      MinMax m;
      m.add(y);
      c.levels[l].push_back(m);
    } else {
      c.levels[l].back().add(y);
    }
  }
  // A second entry on the top level means one more level now covers the first two.
  const int top = c.levelCount - 1;
  if (c.levels[top].size() == 2 && c.levelCount < kMaxLevels) {
    MinMax m = c.levels[top][0];
    m.add(c.levels[top][1]);
    c.levels[top + 1].push_back(m);
    ++c.levelCount;
  }
}

void SampleStore::rebuildFrom(Curve& c, size_t from) {
  const size_t n = c.x.size();
  int count = n > 0 ? 1 : 0;
  while (count > 0 && count < kMaxLevels && n > span(count - 1)) ++count;
  for (int l = 0; l < kMaxLevels; ++l) {
    BlockColumn<MinMax, 10>& level = c.levels[l];
    const size_t keep = l < count ? from >> (kFanShift * (l + 1)) : 0;
    while (level.size() > keep) level.pop_back();
    if (l >= count) continue;
    const size_t need = (n + span(l) - 1) / span(l);
    for (size_t j = keep; j < need; ++j) {
      MinMax m;
      if (l == 0) {
        const size_t end = std::min(n, (j + 1) * span(0));
        for (size_t i = j * span(0); i < end; ++i) m.add(c.y[i]);
      } else {
        const BlockColumn<MinMax, 10>& below = c.levels[l - 1];
        const size_t end = std::min(below.size(), (j + 1) << kFanShift);
        for (size_t i = j << kFanShift; i < end; ++i) m.add(below[i]);
      }
      level.push_back(m);
    }
  }
  c.levelCount = count;
}

void SampleStore::clear() {
  for (int k = 0; k < kCurves; ++k) clearCurve(k);
  m_refused = 0;
}

void SampleStore::clearCurve(int curve) {
  Curve& c = m_curves[curve];
  c.x.clear();
  c.y.clear();
  for (auto& l : c.levels) l.clear();
  c.levelCount = 0;
  c.rewrittenAt = ++c.revision;
  m_full = false;  // the next block asks the budget again
}

void SampleStore::swap(SampleStore& other) {
  for (int k = 0; k < kCurves; ++k) {
    Curve& a = m_curves[k];
    Curve& b = other.m_curves[k];
    std::swap(a, b);
    // Both curves now hold points that their old revision did not describe.
    a.revision = b.revision = std::max(a.revision, b.revision) + 1;
    a.rewrittenAt = b.rewrittenAt = a.revision;
  }
  m_full = other.m_full = false;
}

size_t SampleStore::totalPoints() const {
  size_t n = 0;
  for (const Curve& c : m_curves) n += c.x.size();
  return n;
}

bool SampleStore::maxX(double* out) const {
  bool any = false;
  for (const Curve& c : m_curves) {
    if (c.x.empty()) continue;
    if (!any || c.x.back() > *out) *out = c.x.back();
    any = true;
  }
  return any;
}

bool SampleStore::minX(double* out) const {
  bool any = false;
  for (const Curve& c : m_curves) {
    if (c.x.empty()) continue;
    if (!any || c.x[0] < *out) *out = c.x[0];
    any = true;
  }
  return any;
}

size_t SampleStore::lowerBound(int curve, double v) const {
  return lowerBoundFrom(m_curves[curve], v, 0);
}

size_t SampleStore::upperBound(int curve, double v) const {
  return upperBoundFrom(m_curves[curve], v, 0);
}

namespace {

/// First index at or after `from` whose x is not `before` the target, galloping from `from`:
/// columns are asked left to right, so the answer is usually close.
template <typename Column, typename Before>
size_t gallopFrom(const Column& x, size_t n, size_t from, Before before) {
  if (from >= n || !before(x[from])) return from;
  size_t lo = from, step = 1, hi = from + 1;
  while (hi < n && before(x[hi])) {
    lo = hi;
    step <<= 1;
    hi = lo + step;
  }
  if (hi > n) hi = n;
  // Invariant: x[lo] is before the target, and hi == n or x[hi] is not.
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    if (before(x[mid]))
      lo = mid;
    else
      hi = mid;
  }
  return hi;
}

}  // namespace

size_t SampleStore::lowerBoundFrom(const Curve& c, double v, size_t from) {
  return gallopFrom(c.x, c.x.size(), from, [v](double x) { return x < v; });
}

size_t SampleStore::lowerBoundNear(const Curve& c, double v, size_t from, size_t guess) {
  const size_t n = c.x.size();
  if (guess <= from) return lowerBoundFrom(c, v, from);
  if (guess > n) guess = n;
  if (guess < n && c.x[guess] < v) return lowerBoundFrom(c, v, guess);
  // The answer lies in [from, guess]: gallop down from the guess.
  size_t lo, hi = guess, step = 1;
  for (;;) {
    if (hi - from <= step) {
      if (!(c.x[from] < v)) return from;
      lo = from;
      break;
    }
    lo = hi - step;
    if (c.x[lo] < v) break;
    hi = lo;
    step <<= 1;
  }
  // Invariant: x[lo] < v, and x[hi] >= v or hi == n.
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    if (c.x[mid] < v)
      lo = mid;
    else
      hi = mid;
  }
  return hi;
}

size_t SampleStore::upperBoundFrom(const Curve& c, double v, size_t from) {
  return gallopFrom(c.x, c.x.size(), from, [v](double x) { return !(x > v); });
}

MinMax SampleStore::minMax(int curve, size_t begin, size_t end) const {
  return rangeMinMax(m_curves[curve], begin, end);
}

namespace {

// Adds entries [begin, end) of a column, a contiguous run per block.
template <typename T, int kShift>
void addRun(const BlockColumn<T, kShift>& column, size_t begin, size_t end, MinMax* r) {
  while (begin < end) {
    const size_t stop = std::min(end, (begin | (column.kBlock - 1)) + 1);
    const T* p = column.run(begin);
    for (size_t i = 0, m = stop - begin; i < m; ++i) r->add(p[i]);
    begin = stop;
  }
}

void prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

}  // namespace

MinMax SampleStore::rangeMinMax(const Curve& c, size_t begin, size_t end) {
  MinMax r;
  end = std::min(end, c.x.size());
  if (begin >= end) return r;
  // The loose points before the first and after the last whole group, then the same on each
  // level in turn: a level is read only where the next one up does not cover whole entries.
  constexpr size_t kFan = size_t(1) << kFanShift;
  size_t lo = (begin + kFan - 1) >> kFanShift, hi = end >> kFanShift;  // whole groups of 16
  if (lo >= hi) {
    addRun(c.y, begin, end, &r);
    return r;
  }
  addRun(c.y, begin, lo << kFanShift, &r);
  addRun(c.y, hi << kFanShift, end, &r);
  for (int l = 0;; ++l) {
    const size_t up = (lo + kFan - 1) >> kFanShift, upEnd = hi >> kFanShift;
    if (l + 1 >= c.levelCount || up >= upEnd) {
      addRun(c.levels[l], lo, hi, &r);
      return r;
    }
    addRun(c.levels[l], lo, up << kFanShift, &r);
    addRun(c.levels[l], upEnd << kFanShift, hi, &r);
    lo = up;
    hi = upEnd;
  }
}

void SampleStore::columnSpans(int curve, double x0, double x1, int columns,
                              std::vector<ColumnSpan>* out, bool snap,
                              const std::vector<ColumnSpan>* reuse, size_t heldBefore) const {
  out->assign(columns > 0 ? columns : 0, ColumnSpan{});
  if (columns <= 0) return;
  const Curve& c = m_curves[curve];
  const size_t n = c.x.size();
  if (n == 0 || !(x1 > x0)) {
    for (ColumnSpan& s : *out) s.begin = s.end = n == 0 ? 0 : lowerBoundFrom(c, x0, 0);
    return;
  }
  const double dx = (x1 - x0) / columns;
  // Points per unit of x over the whole curve: with evenly spaced x (a sample counter) the
  // guess for each column boundary is exact, and a few probes confirm it; uneven x only costs
  // the galloping search that the guess would have saved.
  const double extent = c.x[n - 1] - c.x[0];
  const double density = extent > 0 ? (n - 1) / extent : 0;
  const size_t first = lowerBoundFrom(c, x0, 0);
  const size_t last = upperBoundFrom(c, x1, first);
  const size_t perColumn = (last - first) / static_cast<size_t>(columns);
  if (perColumn >= 64 && first < n) {
    // Far apart, the points at the column boundaries are cache (and TLB) misses, and each
    // search below starts from the previous answer, so they would arrive one at a time. Ask
    // for all of them first, from guesses that need no earlier answer.
    size_t half = 1;  // the points a snapped boundary may read, for an even density
    if (snap)
      for (int l = 0; l < c.levelCount && span(l) * 8 <= perColumn; ++l) half = span(l) / 2 + 1;
    const double xb = c.x[first];
    for (int col = 1; col < columns; ++col) {
      const double ahead = (x0 + col * dx - xb) * density;
      if (!(ahead > 1)) continue;
      const size_t g = first + static_cast<size_t>(std::min(ahead, double(last - first - 1)));
      prefetch(c.x.address(g - 1));
      prefetch(c.x.address(g));
      prefetch(c.y.run(g >= first + half ? g - half : first));
      prefetch(c.y.run(std::min(g + half, last - 1)));
    }
  }
  // The exact column boundaries first: snapping a boundary needs the size of the columns on
  // both sides of it.
  size_t exact = first;
  for (int col = 0; col < columns; ++col) {
    size_t e = last;
    if (col + 1 < columns) {
      const double v = x0 + (col + 1) * dx;
      const double ahead = exact < n ? (v - c.x[exact]) * density : 0;
      const size_t guess =
          ahead > 0 ? exact + static_cast<size_t>(std::min(ahead, double(n))) : exact;
      e = lowerBoundNear(c, v, exact, guess);
    }
    (*out)[col].end = exact = e;
  }
  size_t b = first;
  size_t exactBegin = first;  // the column's begin before snapping
  size_t old = 0;             // where the walk through `reuse` stands
  for (int col = 0; col < columns; ++col) {
    ColumnSpan& s = (*out)[col];
    size_t e = s.end;
    if (snap && col + 1 < columns) {
      // Only a boundary between two dense columns moves: a sparse column beside a dense one
      // keeps its points, so an uneven stretch does not turn into a stroke every few columns.
      const size_t exactEnd = e;
      const size_t dense = std::min(exactEnd - exactBegin, (*out)[col + 1].end - exactEnd);
      size_t grain = 1;
      for (int l = 0; l < c.levelCount && span(l) * 8 <= dense; ++l) grain = span(l);
      if (grain > 1) e = (e + grain / 2) / grain * grain;
      e = std::min(last, std::max(b, e));
      exactBegin = exactEnd;
    }
    s.begin = b;
    s.end = e;
    if (reuse && e > b && e <= heldBefore) {
      // The earlier spans are in order too: walk them alongside.
      while (old < reuse->size() && (*reuse)[old].begin < b) ++old;
      if (old < reuse->size() && (*reuse)[old].begin == b && (*reuse)[old].end == e) {
        const ColumnSpan& o = (*reuse)[old];
        s.range = o.range;
        s.first = o.first;
        s.last = o.last;
        b = e;
        continue;
      }
    }
    if (e > b) {
      s.range = e - b == 1 ? MinMax{c.y[b], c.y[b]} : rangeMinMax(c, b, e);
      s.first = c.y[b];
      s.last = c.y[e - 1];
    }
    b = e;
  }
}

size_t SampleStore::memoryBytes() const {
  size_t bytes = 0;
  for (const Curve& c : m_curves) {
    bytes += c.x.memoryBytes() + c.y.memoryBytes();
    for (const auto& l : c.levels) bytes += l.memoryBytes();
  }
  return bytes;
}

}  // namespace orv
