// Waveform sample store: how fast points go in, how much memory a point costs, and how fast a
// window is reduced to pixel columns. Goal: at most 16 bytes per point, summaries included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SampleStore.h"

namespace {

// Twenty curves taking points round-robin, as the parser's plot step appends them.
void BM_Append(benchmark::State& state) {
  const size_t perCurve = static_cast<size_t>(state.range(0));
  size_t total = 0;
  double bytesPerPoint = 0;
  for (auto _ : state) {
    auto store = std::make_unique<orv::SampleStore>();
    for (size_t i = 0; i < perCurve; ++i)
      for (int k = 0; k < orv::SampleStore::kCurves; ++k)
        store->appendPoint(k, double(i), std::sin(i * 0.001 + k));
    total += perCurve * orv::SampleStore::kCurves;
    bytesPerPoint = double(store->memoryBytes()) / double(store->totalPoints());
    benchmark::DoNotOptimize(store->size(0));
  }
  state.SetItemsProcessed(static_cast<int64_t>(total));
  state.counters["bytes_per_point"] = bytesPerPoint;
}
BENCHMARK(BM_Append)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Reduction of one curve of 1 M points to 1200 columns: all of it, and its newest 1500 points.
void BM_ColumnSpans(benchmark::State& state) {
  static orv::SampleStore* store = [] {
    auto* s = new orv::SampleStore;
    for (int i = 0; i < 1000000; ++i) s->appendPoint(0, i, std::sin(i * 0.001));
    return s;
  }();
  const double x0 = state.range(0) == 0 ? 0 : 1000000 - 1500, x1 = 999999;
  std::vector<orv::ColumnSpan> spans;
  for (auto _ : state) {
    store->columnSpans(0, x0, x1, 1200, &spans);
    benchmark::DoNotOptimize(spans.data());
  }
  state.SetLabel(state.range(0) == 0 ? "show-all" : "1500-point window");
}
BENCHMARK(BM_ColumnSpans)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
