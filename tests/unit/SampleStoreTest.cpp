#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include "SampleStore.h"

using orv::ColumnSpan;
using orv::MinMax;
using orv::SampleStore;

namespace {

struct Reference {
  std::vector<double> x;
  std::vector<float> y;
  MinMax minMax(size_t b, size_t e) const {
    MinMax m;
    for (size_t i = b; i < e && i < y.size(); ++i) m.add(y[i]);
    return m;
  }
};

// Random walk with occasional spikes, on x values with uneven gaps and repeated x.
void fill(SampleStore& store, Reference& ref, int curve, size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> gap(0.0, 2.0);
  std::normal_distribution<float> step(0.0f, 1.0f);
  double x = -50;
  float y = 0;
  for (size_t i = 0; i < n; ++i) {
    if (rng() % 5 != 0) x += gap(rng);  // one in five repeats the previous x
    y += step(rng);
    float v = rng() % 997 == 0 ? y * 40.0f : y;
    store.appendPoint(curve, x, v);
    ref.x.push_back(x);
    ref.y.push_back(v);
  }
}

void expectSame(const MinMax& want, const MinMax& got, const std::string& what) {
  ASSERT_EQ(want.empty(), got.empty()) << what;
  if (want.empty()) return;
  EXPECT_EQ(want.min, got.min) << what;
  EXPECT_EQ(want.max, got.max) << what;
}

class SampleStoreRandom : public ::testing::Test {
 protected:
  static constexpr size_t kN = 200000;
  void SetUp() override { fill(store, ref, 3, kN, 12345); }
  SampleStore store;
  Reference ref;
};

TEST_F(SampleStoreRandom, RangeExtremesMatchBruteForce) {
  struct Case {
    size_t begin, end;
  } cases[] = {
      {0, 0},
      {0, 1},
      {5, 6},
      {0, 16},
      {1, 17},
      {15, 33},
      {16, 32},
      {255, 257},
      {256, 4096},
      {17, 70000},
      {4095, 4097},
      {65535, 131073},
      {0, kN},
      {1, kN - 1},
      {123457, kN},
      {kN - 3, kN},
      {kN - 1, kN + 5},
      {100, 100},
      // Runs of summaries that cross a block of the summary column.
      {16344, 16424},
      {16384 - 700, 16384 + 9},
      {60000, 71000},
  };
  for (const Case& c : cases)
    expectSame(ref.minMax(c.begin, c.end), store.minMax(3, c.begin, c.end),
               "[" + std::to_string(c.begin) + ", " + std::to_string(c.end) + ")");
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    size_t a = rng() % kN, b = rng() % kN;
    if (a > b) std::swap(a, b);
    expectSame(ref.minMax(a, b), store.minMax(3, a, b), "random " + std::to_string(i));
  }
}

TEST_F(SampleStoreRandom, ColumnSpansMatchBruteForce) {
  const double last = ref.x.back();
  struct Case {
    double x0, x1;
    int columns;
  } cases[] = {
      {ref.x.front(), last, 1200},  // show-all
      {last - 1500, last, 1200},    // newest page, about one point per column
      {last - 1500, last + 10, 37},
      {-1000, -900, 50},           // entirely before the data
      {last + 1, last + 100, 10},  // entirely after
      {100.25, 100.75, 300},       // many empty columns
      {0, 5000, 1},                // one column
      {10, 10, 5},                 // empty window
  };
  std::vector<ColumnSpan> spans;
  for (const Case& c : cases) {
    store.columnSpans(3, c.x0, c.x1, c.columns, &spans);
    ASSERT_EQ(static_cast<size_t>(c.columns), spans.size());
    const double dx = (c.x1 - c.x0) / c.columns;
    for (int col = 0; col < c.columns; ++col) {
      std::string what = "window [" + std::to_string(c.x0) + ", " + std::to_string(c.x1) +
                         "] column " + std::to_string(col);
      if (!(c.x1 > c.x0)) {
        EXPECT_TRUE(spans[col].empty()) << what;
        continue;
      }
      size_t b = 0, e = 0;
      {
        const double lo = c.x0 + col * dx;
        b = std::lower_bound(ref.x.begin(), ref.x.end(), lo) - ref.x.begin();
        e = col + 1 == c.columns
                ? std::upper_bound(ref.x.begin(), ref.x.end(), c.x1) - ref.x.begin()
                : std::lower_bound(ref.x.begin(), ref.x.end(), c.x0 + (col + 1) * dx) -
                      ref.x.begin();
      }
      const ColumnSpan& s = spans[col];
      ASSERT_EQ(b, s.begin) << what;
      ASSERT_EQ(e, s.end) << what;
      expectSame(ref.minMax(b, e), s.range, what);
      if (e > b) {
        EXPECT_EQ(ref.y[b], s.first) << what;
        EXPECT_EQ(ref.y[e - 1], s.last) << what;
      }
    }
  }
}

// Snapped columns against the exact ones: every boundary moves by at most an eighth of the
// smaller of its two columns (so one beside a sparse column does not move at all), and every
// column's extremes are still those of its points.
void expectSnappedColumnsClose(const SampleStore& store, const Reference& ref, int curve,
                               const std::string& name) {
  std::vector<ColumnSpan> exact, snapped;
  const double x0 = ref.x.front(), x1 = ref.x.back();
  for (int columns : {1200, 300, 40}) {
    store.columnSpans(curve, x0, x1, columns, &exact);
    store.columnSpans(curve, x0, x1, columns, &snapped, true);
    const std::string what = name + ", " + std::to_string(columns) + " columns, column ";
    EXPECT_EQ(exact.front().begin, snapped.front().begin) << what;
    EXPECT_EQ(exact.back().end, snapped.back().end) << what;
    for (int col = 0; col < columns; ++col) {
      const ColumnSpan& s = snapped[col];
      if (col > 0) {
        ASSERT_EQ(snapped[col - 1].end, s.begin) << what << col;
      }
      if (col + 1 < columns) {
        const size_t e = exact[col].end;
        const size_t smaller = std::min(e - exact[col].begin, exact[col + 1].end - e);
        EXPECT_LE(std::max(s.end, e) - std::min(s.end, e), smaller / 8) << what << col;
      }
      expectSame(ref.minMax(s.begin, s.end), s.range, what + std::to_string(col));
    }
  }
}

TEST_F(SampleStoreRandom, SnappedColumnsStayWithinAnEighthOfAColumn) {
  expectSnappedColumnsClose(store, ref, 3, "random gaps");
}

TEST_F(SampleStoreRandom, ColumnsTakenFromAnEarlierReductionMatchAFreshOne) {
  // A window that follows live data: each step appends a few points (with spikes, so the
  // last columns' extremes change) and reduces again, taking what it can from the last step.
  std::mt19937 rng(7);
  std::vector<ColumnSpan> previous, reused, fresh;
  size_t heldBefore = 0;
  for (int step = 0; step < 60; ++step) {
    const double x0 = ref.x.front(), x1 = ref.x.back();
    const int columns = step < 40 ? 1200 : 997;  // a resized chart starts over
    store.columnSpans(3, x0, x1, columns, &reused, true,
                      step == 0 || step == 40 ? nullptr : &previous, heldBefore);
    store.columnSpans(3, x0, x1, columns, &fresh, true);
    ASSERT_EQ(fresh.size(), reused.size());
    for (size_t col = 0; col < fresh.size(); ++col) {
      const std::string what = "step " + std::to_string(step) + ", column " + std::to_string(col);
      ASSERT_EQ(fresh[col].begin, reused[col].begin) << what;
      ASSERT_EQ(fresh[col].end, reused[col].end) << what;
      expectSame(fresh[col].range, reused[col].range, what);
      if (!fresh[col].empty()) {
        EXPECT_EQ(fresh[col].first, reused[col].first) << what;
        EXPECT_EQ(fresh[col].last, reused[col].last) << what;
      }
    }
    previous.swap(reused);
    heldBefore = store.size(3);
    const int more = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < more; ++i) {
      const double x = ref.x.back() + (rng() % 3) * 0.5;
      const float y = rng() % 5 == 0 ? 1e6f * ((rng() % 2) ? 1 : -1) : ref.y.back() + 0.25f;
      store.appendPoint(3, x, y);
      ref.x.push_back(x);
      ref.y.push_back(y);
    }
  }
}

TEST(SampleStore, SnappingLeavesASparseStretchBesideADenseOneExact) {
  // A dense half (300 points a column at 1200 columns) then a sparse one (two or three): the
  // window's average density alone would snap the sparse boundaries onto blocks of 16 points.
  SampleStore store;
  Reference ref;
  auto add = [&](double x, float y) {
    store.appendPoint(6, x, y);
    ref.x.push_back(x);
    ref.y.push_back(y);
  };
  for (int i = 0; i < 360000; ++i) add(i * 0.005, static_cast<float>(std::sin(i * 0.001)));
  for (int i = 0; i < 1800; ++i) add(1800 + i, static_cast<float>(i % 7));
  expectSnappedColumnsClose(store, ref, 6, "uneven density");
  // The sparse half draws as many strokes as it has columns with points.
  std::vector<ColumnSpan> spans;
  store.columnSpans(6, ref.x.front(), ref.x.back(), 1200, &spans, true);
  EXPECT_TRUE(std::none_of(spans.begin() + 600, spans.end(),
                           [](const ColumnSpan& s) { return s.empty(); }));
}

TEST(SampleStore, OutOfOrderPointIsInsertedAndSummariesFollow) {
  SampleStore store;
  Reference ref;
  for (int i = 0; i < 5000; ++i) {
    store.appendPoint(0, i, std::sin(i * 0.01));
    ref.x.push_back(i);
    ref.y.push_back(static_cast<float>(std::sin(i * 0.01)));
  }
  // Lands before the last 300 points and is the new extreme of its neighbourhood.
  store.appendPoint(0, 4700.5, 9.0);
  ref.x.insert(ref.x.begin() + 4701, 4700.5);
  ref.y.insert(ref.y.begin() + 4701, 9.0f);
  store.appendPoint(0, 5000, -3.0);  // and growth goes on normally
  ref.x.push_back(5000);
  ref.y.push_back(-3.0f);
  ASSERT_EQ(ref.x.size(), store.size(0));
  for (size_t i = 0; i < ref.x.size(); ++i) ASSERT_EQ(ref.x[i], store.x(0, i)) << i;
  for (auto [b, e] : {std::pair<size_t, size_t>{0, ref.x.size()}, {4096, 5002}, {4700, 4703}})
    expectSame(ref.minMax(b, e), store.minMax(0, b, e), std::to_string(b));
}

TEST(SampleStore, OutOfOrderInsertEarlyInRandomDataKeepsLaterSummariesExact) {
  // On random data a rebuild that leaves out any point of a summary block shows as a wrong
  // extreme; a smooth curve hides it, its extremes sitting at the ends of every block.
  SampleStore store;
  Reference ref;
  fill(store, ref, 0, 70000, 99);
  size_t pos = 40;  // between two distinct x near the start
  while (!(ref.x[pos - 1] < ref.x[pos])) ++pos;
  const double x = (ref.x[pos - 1] + ref.x[pos]) / 2;
  store.appendPoint(0, x, 0.5);
  ref.x.insert(ref.x.begin() + long(pos), x);
  ref.y.insert(ref.y.begin() + long(pos), 0.5f);
  const size_t n = ref.x.size();
  ASSERT_EQ(n, store.size(0));
  ASSERT_EQ(x, store.x(0, pos));

  struct Case {
    size_t begin, end;
  } cases[] = {{pos, n},         {pos + 1, n}, {255, 257},     {256, 512},
               {4095, 4097},     {4096, 8192}, {65535, 65537}, {65536, n},
               {pos + 15, 4096}, {n - 17, n},  {n - 1, n},     {16383, 16385}};
  for (const Case& c : cases)
    expectSame(ref.minMax(c.begin, c.end), store.minMax(0, c.begin, c.end),
               "[" + std::to_string(c.begin) + ", " + std::to_string(c.end) + ")");
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    size_t a = pos + rng() % (n - pos), b = pos + rng() % (n - pos);
    if (a > b) std::swap(a, b);
    expectSame(ref.minMax(a, b), store.minMax(0, a, b), "random " + std::to_string(i));
  }
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SampleStore, XReadsBackExactlyAndCountersTakeLittleRoom) {
  // Each row: how x goes on, and whether it is a counter that needs at most 8 bytes a point
  // (summaries included) once there are many points.
  struct Case {
    const char* name;
    std::function<double(size_t)> x;
    bool compact;
  } cases[] = {
      {"counter", [](size_t i) { return double(i); }, true},
      {"counter from a negative start", [](size_t i) { return double(i) - 70000.5; }, true},
      {"every third sample", [](size_t i) { return 3.0 * i + 1; }, true},
      {"gaps of 250", [](size_t i) { return 250.0 * i; }, true},
      {"large counter", [](size_t i) { return 1e15 + double(i); }, true},
      {"repeated x", [](size_t i) { return double(i / 7); }, true},
      {"gaps too wide for offsets", [](size_t i) { return 70000.0 * i; }, false},
      {"fractions", [](size_t i) { return i * 0.001; }, false},
      {"beyond exact integers", [](size_t i) { return 9007199254740992.0 + 2.0 * i; }, true},
      {"counter with a fraction now and then",
       [](size_t i) { return i % 5000 == 4999 ? i + 0.5 : double(i); }, false},
  };
  constexpr size_t kN = 300000;
  for (const Case& c : cases) {
    SampleStore store;
    for (size_t i = 0; i < kN; ++i) store.appendPoint(4, c.x(i), float(i % 100));
    ASSERT_EQ(kN, store.size(4)) << c.name;
    for (size_t i = 0; i < kN; ++i)
      ASSERT_TRUE(sameBits(c.x(i), store.x(4, i))) << c.name << " at " << i;
    const double perPoint = double(store.memoryBytes()) / kN;
    if (c.compact) {
      EXPECT_LE(perPoint, 8.0) << c.name;
    }
  }
  // Values whose bits an offset from a base would change.
  SampleStore store;
  const double odd[] = {-0.0, -0.0, 0.0, 1.0, 2.0, 1e300, INFINITY, INFINITY};
  for (double x : odd) store.appendPoint(0, x, 1);
  ASSERT_EQ(std::size(odd), store.size(0));
  for (size_t i = 0; i < std::size(odd); ++i) EXPECT_TRUE(sameBits(odd[i], store.x(0, i))) << i;
}

TEST(SampleStore, OutOfOrderPointInACounterKeepsEveryXExact) {
  SampleStore store;
  std::vector<double> want;
  for (int i = 0; i < 10000; ++i) {
    store.appendPoint(1, i, i);
    want.push_back(i);
  }
  store.appendPoint(1, 4095.5, -1);  // lands in the first block, moves the rest along
  want.insert(want.begin() + 4096, 4095.5);
  store.appendPoint(1, 1, -2);  // an equal x goes after the one already there
  want.insert(want.begin() + 2, 1);
  ASSERT_EQ(want.size(), store.size(1));
  for (size_t i = 0; i < want.size(); ++i) ASSERT_TRUE(sameBits(want[i], store.x(1, i))) << i;
  EXPECT_EQ(-2.0f, store.y(1, 2));
  EXPECT_EQ(-1.0f, store.y(1, 4097));
  EXPECT_EQ(-2.0f, store.minMax(1, 0, want.size()).min);
}

TEST(SampleStore, MemoryBudgetStopsTakingPointsAndKeepsWhatItHas) {
  constexpr size_t kBudget = 4 << 20;
  SampleStore store;
  store.setMemoryBudget(kBudget);
  std::vector<size_t> counts(SampleStore::kCurves);
  size_t round = 0;
  for (; round < 1000000 && !store.full(); ++round)
    for (int k = 0; k < SampleStore::kCurves; ++k) store.appendPoint(k, round, k + round % 10);
  ASSERT_TRUE(store.full());
  EXPECT_LE(store.memoryBytes(), kBudget);
  EXPECT_GT(store.memoryBytes(), kBudget / 2);
  const size_t kept = store.totalPoints();
  for (int k = 0; k < SampleStore::kCurves; ++k) counts[k] = store.size(k);
  // Nothing more goes in, not even out of order, and everything that was there stays.
  for (int k = 0; k < SampleStore::kCurves; ++k) {
    store.appendPoint(k, round + 1, 0);
    store.appendPoint(k, 0.5, 0);
  }
  EXPECT_EQ(kept, store.totalPoints());
  EXPECT_LE(2u * SampleStore::kCurves, store.refusedPoints());
  for (int k = 0; k < SampleStore::kCurves; ++k) {
    ASSERT_EQ(counts[k], store.size(k));
    const size_t last = counts[k] - 1;
    EXPECT_EQ(double(last), store.x(k, last));
    EXPECT_EQ(float(k + last % 10), store.y(k, last));
  }
  // A clear makes room again.
  store.clear();
  EXPECT_FALSE(store.full());
  EXPECT_EQ(0u, store.refusedPoints());
  store.appendPoint(3, 1, 1);
  EXPECT_EQ(1u, store.size(3));
}

TEST(SampleStore, NanValuesStayOutOfTheExtremesAndNanXIsDropped) {
  SampleStore store;
  for (int i = 0; i < 40; ++i) store.appendPoint(1, i, i == 20 ? NAN : i);
  store.appendPoint(1, NAN, 1000);
  EXPECT_EQ(40u, store.size(1));
  MinMax m = store.minMax(1, 0, 40);
  EXPECT_EQ(0.0f, m.min);
  EXPECT_EQ(39.0f, m.max);
}

TEST(SampleStore, RevisionMovesOnEveryChangeOfACurveOnly) {
  SampleStore store, other;
  std::vector<uint64_t> seen{store.revision(2)};
  auto changed = [&](const char* what) {
    const uint64_t r = store.revision(2);
    EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), r)) << what;
    seen.push_back(r);
  };
  // Points already held change only where rewrittenAt says so; appends leave it.
  auto rewritten = [&](bool expected, const char* what) {
    EXPECT_EQ(expected, store.rewrittenAt(2) == store.revision(2)) << what;
    EXPECT_LE(store.rewrittenAt(2), store.revision(2)) << what;
  };
  store.appendPoint(2, 1, 1);
  changed("append");
  rewritten(false, "append");
  store.appendPoint(2, 0.5, 1);
  changed("insert");
  rewritten(true, "insert");
  store.appendPoint(2, 2, 1);
  changed("append after insert");
  rewritten(false, "append after insert");
  const uint64_t five = store.revision(5);
  std::vector<ColumnSpan> spans;
  store.columnSpans(2, 0, 2, 10, &spans, true);
  store.minMax(2, 0, 2);
  store.appendPoint(2, NAN, 1);  // dropped
  EXPECT_EQ(seen.back(), store.revision(2));
  EXPECT_EQ(five, store.revision(5));
  store.clearCurve(2);
  changed("clearCurve");
  rewritten(true, "clearCurve");
  store.appendPoint(2, 1, 1);  // the same points as once before, but a new revision
  changed("append after clear");
  store.clear();
  changed("clear");
  // Swapping with a store whose curve went through as many changes still moves both.
  for (int i = 0; other.revision(2) < store.revision(2); ++i) other.appendPoint(2, i, i);
  ASSERT_EQ(store.revision(2), other.revision(2));
  const uint64_t otherBefore = other.revision(2);
  const size_t otherSize = other.size(2);
  store.swap(other);
  changed("swap");
  rewritten(true, "swap");
  EXPECT_NE(otherBefore, other.revision(2));
  EXPECT_EQ(otherSize, store.size(2));
}

TEST(SampleStore, ClearAndMaxXOverCurves) {
  SampleStore store;
  double mx = -1;
  EXPECT_FALSE(store.maxX(&mx));
  store.appendPoint(0, 1, 1);
  store.appendPoint(7, 3000.7, 1);
  store.appendPoint(19, 12, 1);
  ASSERT_TRUE(store.maxX(&mx));
  EXPECT_EQ(3000.7, mx);
  store.clearCurve(7);
  ASSERT_TRUE(store.maxX(&mx));
  EXPECT_EQ(12, mx);
  store.clear();
  EXPECT_EQ(0u, store.totalPoints());
  EXPECT_FALSE(store.maxX(&mx));
  store.appendPoint(7, 2, 5);  // a cleared curve starts again from scratch
  EXPECT_EQ(5.0f, store.minMax(7, 0, 1).max);
}

}  // namespace
