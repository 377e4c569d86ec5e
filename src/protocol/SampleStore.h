#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "WaveFeed.h"

namespace orv {

/// Growable column of values kept in fixed blocks of 2^kShift entries, so growing never moves
/// what is already stored and never needs one large reallocation.
template <typename T, int kShift>
class BlockColumn {
 public:
  static constexpr size_t kBlock = size_t(1) << kShift;

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  T& operator[](size_t i) { return m_blocks[i >> kShift][i & (kBlock - 1)]; }
  const T& operator[](size_t i) const { return m_blocks[i >> kShift][i & (kBlock - 1)]; }
  T& back() { return (*this)[m_size - 1]; }
  const T& back() const { return (*this)[m_size - 1]; }
  /// Contiguous run that starts at i and stays inside i's block.
  const T* run(size_t i) const { return &m_blocks[i >> kShift][i & (kBlock - 1)]; }
  size_t blockCount() const { return m_blocks.size(); }
  const T* block(size_t b) const { return m_blocks[b].get(); }

  void push_back(const T& v) {
    if ((m_size >> kShift) == m_blocks.size()) m_blocks.emplace_back(new T[kBlock]);
    (*this)[m_size++] = v;
  }
  void pop_back() {
    --m_size;
    if ((m_size & (kBlock - 1)) == 0 && (m_size >> kShift) < m_blocks.size()) m_blocks.pop_back();
  }
  void clear() {
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_size = 0;
  }
  size_t memoryBytes() const {
    return m_blocks.size() * kBlock * sizeof(T) + m_blocks.capacity() * sizeof(void*);
  }

 private:
  std::vector<std::unique_ptr<T[]>> m_blocks;
  size_t m_size = 0;
};

/// Ascending x values in blocks of 4096. A block whose values are each a whole number of
/// steps above the first of their group of 256 (a sample counter, with or without gaps of up
/// to 65535) keeps a base per group and 16-bit offsets, about 2 bytes a value; any other block
/// keeps the doubles. Every value reads back exactly as it was stored, bit for bit.
class XColumn {
 public:
  static constexpr int kShift = 12;
  static constexpr size_t kBlock = size_t(1) << kShift;

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  double operator[](size_t i) const {
    const Block& b = m_blocks[i >> kShift];
    const size_t j = i & (kBlock - 1);
    return b.wide ? b.wide[j] : b.base[j >> kGroupShift] + b.offsets[j];
  }
  double back() const { return (*this)[m_size - 1]; }
  /// Where value i is kept (for prefetching).
  const void* address(size_t i) const {
    const Block& b = m_blocks[i >> kShift];
    const size_t j = i & (kBlock - 1);
    return b.wide ? static_cast<const void*>(&b.wide[j]) : &b.offsets[j];
  }
  void push_back(double v);
  /// Keeps the first n values.
  void truncate(size_t n);
  void clear();
  /// Heap bytes held, and the bytes a new block may take.
  size_t memoryBytes() const;
  static constexpr size_t kBlockBytes = kBlock * sizeof(double);

 private:
  static constexpr int kGroupShift = 8;
  struct Block {
    std::unique_ptr<double[]> wide;       // set once the block holds a value offsets cannot
    std::unique_ptr<uint16_t[]> offsets;  // value j is base[j / 256] + offsets[j]
    double base[kBlock >> kGroupShift] = {};
  };
  static void widen(Block& b, size_t count);

  std::vector<Block> m_blocks;
  size_t m_size = 0;
};

/// Smallest and largest value of a range; empty while min > max.
struct MinMax {
  float min = std::numeric_limits<float>::infinity();
  float max = -std::numeric_limits<float>::infinity();
  bool empty() const { return !(min <= max); }
  void add(float v) {  // NaN never compares, so it never enters the summary
    if (v < min) min = v;
    if (v > max) max = v;
  }
  void add(const MinMax& o) {
    if (o.min < min) min = o.min;
    if (o.max > max) max = o.max;
  }
};

/// What one pixel column of a curve shows: its points [begin, end), their extremes, and the
/// first and last of them (for the joins between columns).
struct ColumnSpan {
  size_t begin = 0;
  size_t end = 0;
  MinMax range;
  float first = 0;
  float last = 0;
  bool empty() const { return begin == end; }
};

/// Twenty curves of (x, y) points with x ascending: about 6.6 bytes a point while x counts
/// samples, 12.6 bytes for any other x. A min/max summary per 16, 256, 4096 … points answers
/// "extremes of points i … j" in O(16 · log16 n), so a window of any length is reduced to pixel
/// columns cheaply. With a memory budget the store stops taking points once the next block
/// would pass it, and keeps what it holds.
class SampleStore : public PointSink {
 public:
  static constexpr int kCurves = kCurveCount;
  static constexpr int kFanShift = 4;  // 16 entries per summary level
  static constexpr int kMaxLevels = 8;

  SampleStore() = default;
  SampleStore(const SampleStore&) = delete;
  SampleStore& operator=(const SampleStore&) = delete;

  /// Appends a point; a point whose x lies before the curve's last x is inserted in order.
  /// A NaN x is dropped, because it has no place in the order, and so is every point once the
  /// memory budget is reached.
  void appendPoint(int curve, double x, double y) override;

  /// Heap bytes the points and summaries may take (0: no limit).
  void setMemoryBudget(size_t bytes) { m_budget = bytes; }
  size_t memoryBudget() const { return m_budget; }
  /// True once a point was refused for the budget; clearing makes room again.
  bool full() const { return m_full; }
  /// Points refused for the budget since the last clear.
  uint64_t refusedPoints() const { return m_refused; }
  void clear();
  void clearCurve(int curve);
  void swap(SampleStore& other);

  size_t size(int curve) const { return m_curves[curve].x.size(); }
  /// Changes whenever the curve's points change (append, clear, swap) and never comes back to
  /// an earlier value, so anything derived from the points can be kept while it stands.
  uint64_t revision(int curve) const { return m_curves[curve].revision; }
  /// The revision at which points the curve already held last changed (a clear, a swap, a
  /// point inserted out of order); appends leave it. While it is not above a revision seen
  /// earlier, every point held then is still the same.
  uint64_t rewrittenAt(int curve) const { return m_curves[curve].rewrittenAt; }
  size_t totalPoints() const;
  double x(int curve, size_t i) const { return m_curves[curve].x[i]; }
  float y(int curve, size_t i) const { return m_curves[curve].y[i]; }
  /// Largest x over all curves; false when every curve is empty.
  bool maxX(double* out) const;
  /// Smallest x over all curves; false when every curve is empty.
  bool minX(double* out) const;

  /// First index whose x is not less than v (size when none).
  size_t lowerBound(int curve, double v) const;
  /// First index whose x is greater than v (size when none).
  size_t upperBound(int curve, double v) const;
  /// Extremes of the y values of points [begin, end).
  MinMax minMax(int curve, size_t begin, size_t end) const;

  /// Splits the x window [x0, x1] into `columns` equal pixel columns (a point at x1 falls into
  /// the last one) and fills one span per column; costs O(columns · log n). With `snap`, a
  /// boundary between two columns of at least 128 points each moves to the nearest summary
  /// block (at most an eighth of the smaller column away) so that the extremes come from
  /// summaries alone: a drawing then reads a few cache lines a column instead of the points at
  /// every boundary. A boundary beside a sparser column stays exact.
  ///
  /// `reuse` may hold the spans of an earlier call on the same curve, of which every point
  /// before `heldBefore` is still the same (see rewrittenAt): a column with the same points
  /// as one of them takes its extremes from there instead of reading the summaries (`reuse`
  /// must not be `out`). In a
  /// window that grows by a few points a frame most snapped columns stay the same.
  void columnSpans(int curve, double x0, double x1, int columns, std::vector<ColumnSpan>* out,
                   bool snap = false, const std::vector<ColumnSpan>* reuse = nullptr,
                   size_t heldBefore = 0) const;

  /// Heap bytes held for points and summaries.
  size_t memoryBytes() const;

 private:
  struct Curve {
    XColumn x;
    BlockColumn<float, 12> y;
    BlockColumn<MinMax, 10> levels[kMaxLevels];
    int levelCount = 0;
    uint64_t revision = 0;
    uint64_t rewrittenAt = 0;
  };
  static constexpr size_t span(int level) { return size_t(1) << (kFanShift * (level + 1)); }
  static void summarise(Curve& c, size_t i, float y);
  static void rebuildFrom(Curve& c, size_t from);
  static size_t lowerBoundFrom(const Curve& c, double v, size_t from);
  static size_t upperBoundFrom(const Curve& c, double v, size_t from);
  /// lowerBound at or after `from`, searched outwards from an estimate of the answer.
  static size_t lowerBoundNear(const Curve& c, double v, size_t from, size_t guess);
  static MinMax rangeMinMax(const Curve& c, size_t begin, size_t end);

  Curve m_curves[kCurves];
  size_t m_budget = 0;
  bool m_full = false;
  uint64_t m_refused = 0;
};

}  // namespace orv
