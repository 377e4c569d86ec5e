// Waveform sample store: how fast points go in, how much memory a point costs, and how fast a
// window is reduced to pixel columns, each beside a plain baseline in the same run. Goal: at
// most 8 bytes per point, summaries included, while x counts samples (as every page's x does).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SampleStore.h"

namespace {

// Twenty curves taking points round-robin, as the parser's plot step appends them. Making and
// freeing the store is left out of the time: only the appends count.
void BM_Append(benchmark::State& state) {
  const size_t perCurve = static_cast<size_t>(state.range(0));
  size_t total = 0;
  double bytesPerPoint = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<orv::SampleStore>();
    state.ResumeTiming();
    for (size_t i = 0; i < perCurve; ++i)
      for (int k = 0; k < orv::SampleStore::kCurves; ++k)
        store->appendPoint(k, double(i), std::sin(i * 0.001 + k));
    benchmark::DoNotOptimize(store->size(0));
    state.PauseTiming();
    total += perCurve * orv::SampleStore::kCurves;
    bytesPerPoint = double(store->memoryBytes()) / double(store->totalPoints());
    store.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(total));
  state.counters["bytes_per_point"] = bytesPerPoint;
}
BENCHMARK(BM_Append)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The baseline: the same points pushed onto a pair of growing std::vector per curve (no
// summaries), also without making and freeing the vectors.
void BM_Append_VectorBaseline(benchmark::State& state) {
  const size_t perCurve = static_cast<size_t>(state.range(0));
  size_t total = 0;
  double bytesPerPoint = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto xs = std::make_unique<std::vector<double>[]>(orv::SampleStore::kCurves);
    auto ys = std::make_unique<std::vector<float>[]>(orv::SampleStore::kCurves);
    state.ResumeTiming();
    for (size_t i = 0; i < perCurve; ++i)
      for (int k = 0; k < orv::SampleStore::kCurves; ++k) {
        xs[k].push_back(double(i));
        ys[k].push_back(static_cast<float>(std::sin(i * 0.001 + k)));
      }
    benchmark::DoNotOptimize(ys[0].data());
    state.PauseTiming();
    total += perCurve * orv::SampleStore::kCurves;
    size_t bytes = 0;
    for (int k = 0; k < orv::SampleStore::kCurves; ++k)
      bytes += xs[k].capacity() * sizeof(double) + ys[k].capacity() * sizeof(float);
    bytesPerPoint = double(bytes) / double(perCurve * orv::SampleStore::kCurves);
    xs.reset();
    ys.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(total));
  state.counters["bytes_per_point"] = bytesPerPoint;
}
BENCHMARK(BM_Append_VectorBaseline)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One curve of 1 M points.
const orv::SampleStore& millionPoints() {
  static orv::SampleStore* store = [] {
    auto* s = new orv::SampleStore;
    for (int i = 0; i < 1000000; ++i) s->appendPoint(0, i, std::sin(i * 0.001));
    return s;
  }();
  return *store;
}
double windowStart(const benchmark::State& state) {
  return state.range(0) == 0 ? 0 : 1000000 - 1500;
}
const char* windowLabel(const benchmark::State& state) {
  return state.range(0) == 0 ? "show-all" : "1500-point window";
}

// Reduction to 1200 columns on the snapped path the chart draws with: all of it, and its
// newest 1500 points.
void BM_ColumnSpans(benchmark::State& state) {
  const orv::SampleStore& store = millionPoints();
  const double x0 = windowStart(state), x1 = 999999;
  std::vector<orv::ColumnSpan> spans;
  for (auto _ : state) {
    store.columnSpans(0, x0, x1, 1200, &spans, true);
    benchmark::DoNotOptimize(spans.data());
  }
  state.SetLabel(windowLabel(state));
}
BENCHMARK(BM_ColumnSpans)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The baseline: each column found by a search for its first point, then scanned point by point
// for its extremes, first and last value.
void BM_ColumnSpans_NaiveScan(benchmark::State& state) {
  const orv::SampleStore& store = millionPoints();
  const double x0 = windowStart(state), x1 = 999999;
  const int columns = 1200;
  std::vector<orv::ColumnSpan> spans(columns);
  for (auto _ : state) {
    const double dx = (x1 - x0) / columns;
    const size_t last = store.upperBound(0, x1);
    for (int col = 0; col < columns; ++col) {
      orv::ColumnSpan& s = spans[col];
      s = orv::ColumnSpan{};
      s.begin = store.lowerBound(0, x0 + col * dx);
      s.end = col + 1 == columns ? last : store.lowerBound(0, x0 + (col + 1) * dx);
      for (size_t i = s.begin; i < s.end; ++i) s.range.add(store.y(0, i));
      if (s.end > s.begin) {
        s.first = store.y(0, s.begin);
        s.last = store.y(0, s.end - 1);
      }
    }
    benchmark::DoNotOptimize(spans.data());
  }
  state.SetLabel(windowLabel(state));
}
BENCHMARK(BM_ColumnSpans_NaiveScan)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
