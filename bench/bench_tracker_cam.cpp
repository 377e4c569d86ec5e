// The camera companion's frame cost on its generated test scene: drawing the scene and finding
// both targets (HSV conversion, two thresholds, optional open and close, largest blob). Goal:
// at 640 × 480 at least 60 frames a second, i.e. a frame in under 16.7 ms; the "fps" counter
// is frames per second of processor time (one core's worth); the Time column is wall time,
// which on a shared, loaded machine says more about the machine than about the tracker.
#include <benchmark/benchmark.h>

#include <opencv2/core/utility.hpp>

#include "TestScene.h"
#include "Tracker.h"

namespace {

orv::cam::TrackingSettings sceneSettings(bool edge) {
  orv::cam::TrackingSettings s;
  s.target[0] = {{240, 12, 150, 255, 150, 255}, edge};
  s.target[1] = {{70, 100, 150, 255, 150, 255}, edge};
  return s;
}

void frame(benchmark::State& state) {
  cv::setNumThreads(static_cast<int>(state.range(3)));
  const cv::Size size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  orvcam::TestScene scene(size);
  orvcam::Tracker tracker;
  tracker.setSettings(sceneSettings(state.range(2) != 0));
  cv::Mat img;
  long n = 0;
  for (auto _ : state) {
    scene.render(n++, img);
    auto fix = tracker.process(img);
    benchmark::DoNotOptimize(fix);
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

// Arguments: width, height, edge optimisation, OpenCV worker threads (the companion uses 1).
BENCHMARK(frame)
    ->Args({640, 480, 0, 1})
    ->Args({640, 480, 1, 1})
    ->Args({640, 480, 1, 2})
    ->Args({320, 240, 1, 1})
    ->Args({1280, 800, 1, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
