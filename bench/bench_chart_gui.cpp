// Drawing the waveform chart into an offscreen image, against a naive QPainter::drawPolyline
// in the same run (of every point for show-all; of the window's points, found by binary search,
// for the newest window). Goals: the newest window at least as fast as the naive polyline
// (the chart then draws through the points itself); show-all of 20 curves × 1 M points under 10 ms
// a frame, with draw-all-points on as well as off; the live follow step (6 curves, a point per
// curve each millisecond, ten minutes) under 5 ms at any history length.
//
// Show-all runs on two kinds of data. "Dense" is the worst case: fast sines and a sawtooth, so
// that most pixel columns of most curves span nearly the whole plot height and the twenty
// curves lie on top of each other. "Sensor" is what the flight controller streams: slow
// oscillation and drift with a little noise, so each column's stroke is a few pixels tall.
// The chart keeps each curve's column reduction until its points or the window change, so a
// repeated frame ("Warm": an expose, the zoom rectangle, a refresh without new data) costs
// less than a frame after new data ("Cold": one new point per curve, which also widens the
// show-all window, so nothing can be reused).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "WaveChart.h"
#include "support/GuiBenchMain.h"

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 600;
constexpr int kPoints = 1000000;
constexpr int kWindow = 1500;

QColor curveColor(int k) { return QColor::fromHsv((k * 37) % 360, 200, 255); }

enum class Signal { Dense, Sensor };

double denseValue(int k, int i) {
  return 100 * std::sin(i * 0.0005 * (k + 1)) + (i % 97) * 0.1 + k;
}

// Twenty sensor-like curves: each its own level, amplitude and slow period, a random-walk
// drift and noise of about half a percent of the amplitude.
class SensorSignal {
 public:
  explicit SensorSignal(int k)
      : m_k(k), m_rng(1000u + static_cast<unsigned>(k)), m_noise(-0.15, 0.15), m_step(0, 0.02) {}
  double next(int i) {
    m_drift += m_step(m_rng);
    const double amplitude = 20 + 2 * m_k, period = 20000 + 7000 * m_k;
    return (m_k - 10) * 15 + amplitude * std::sin(6.283185307 * i / period) + m_drift +
           m_noise(m_rng);
  }

 private:
  int m_k;
  std::mt19937 m_rng;
  std::uniform_real_distribution<double> m_noise;
  std::normal_distribution<double> m_step;
  double m_drift = 0;
};

WaveChart* makeChart(Signal signal) {
  auto* c = new WaveChart;
  c->resize(kWidth, kHeight);
  for (int k = 0; k < WaveChart::kCurves; ++k) {
    c->setCurveVisible(k, true);
    c->setCurveColor(k, curveColor(k));
    SensorSignal sensor(k);
    for (int i = 0; i < kPoints; ++i)
      c->store().appendPoint(k, i, signal == Signal::Dense ? denseValue(k, i) : sensor.next(i));
  }
  return c;
}

// Twenty curves of a million points each, built once for every benchmark of the program.
WaveChart& bigChart(Signal signal = Signal::Dense) {
  static WaveChart* dense = makeChart(Signal::Dense);
  if (signal == Signal::Dense) return *dense;
  static WaveChart* sensor = makeChart(Signal::Sensor);
  return *sensor;
}

// CPU time of the whole process (every thread) in milliseconds, as the benchmarks report.
double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double newestX(const WaveChart& chart) {
  double x = 0;
  chart.store().maxX(&x);
  return x;
}

// What a chart without summaries does: map every point of every curve and draw one polyline
// per curve, leaving the clipping to the painter.
void naiveDraw(QImage& img, const WaveChart& chart, double x0, double x1) {
  const orv::SampleStore& s = chart.store();
  double lo = INFINITY, hi = -INFINITY;
  for (int k = 0; k < WaveChart::kCurves; ++k)
    for (size_t i = 0; i < s.size(k); ++i) {
      const double x = s.x(k, i);
      if (x < x0 || x > x1) continue;
      lo = std::min<double>(lo, s.y(k, i));
      hi = std::max<double>(hi, s.y(k, i));
    }
  QPainter p(&img);
  p.fillRect(img.rect(), QColor(0x26, 0x26, 0x26));
  const QRect plot = img.rect().adjusted(50, 10, -16, -30);
  p.setClipRect(plot);
  static QPolygonF poly;
  for (int k = 0; k < WaveChart::kCurves; ++k) {
    poly.resize(static_cast<int>(s.size(k)));
    for (size_t i = 0; i < s.size(k); ++i)
      poly[static_cast<int>(i)] =
          QPointF(plot.left() + (s.x(k, i) - x0) * plot.width() / (x1 - x0),
                  plot.bottom() - (s.y(k, i) - lo) * plot.height() / (hi - lo));
    p.setPen(QPen(curveColor(k), 1));
    p.drawPolyline(poly);
  }
}

// New data, as it arrives: one more point on every curve.
void appendOneEach(WaveChart& chart) {
  orv::SampleStore& s = chart.store();
  for (int k = 0; k < WaveChart::kCurves; ++k)
    s.appendPoint(k, s.x(k, s.size(k) - 1) + 1, s.y(k, s.size(k) - 1));
}

// A frame after new data.
void BM_ShowAll_ColdFrame(benchmark::State& state, Signal signal) {
  WaveChart& chart = bigChart(signal);
  chart.setBottomAutomatic(true);
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    appendOneEach(chart);
    QPainter p(&img);
    chart.paintChart(p, img.rect());
  }
  state.counters["points"] = double(chart.store().totalPoints());
}

// The same frame again with nothing changed.
void BM_ShowAll_WarmFrame(benchmark::State& state, Signal signal) {
  WaveChart& chart = bigChart(signal);
  chart.setBottomAutomatic(true);
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&img);
    chart.paintChart(p, img.rect());
  }
  state.counters["points"] = double(chart.store().totalPoints());
}

// A frame after new data with draw-all-points ticked for every curve (the settings dialog's
// default button does that).
void BM_ShowAll_DrawAllPoints(benchmark::State& state, Signal signal) {
  WaveChart& chart = bigChart(signal);
  chart.setBottomAutomatic(true);
  for (int k = 0; k < WaveChart::kCurves; ++k) chart.setCurveDrawAllPoints(k, true);
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    appendOneEach(chart);
    QPainter p(&img);
    chart.paintChart(p, img.rect());
  }
  for (int k = 0; k < WaveChart::kCurves; ++k) chart.setCurveDrawAllPoints(k, false);
  state.counters["points"] = double(chart.store().totalPoints());
}

// The same with nothing to take from the frame before: the plot changes width every frame
// (as when the window is resized), so every column is reduced from the summaries again.
void BM_ShowAll_DrawAllPointsNoReuse(benchmark::State& state, Signal signal) {
  WaveChart& chart = bigChart(signal);
  chart.setBottomAutomatic(true);
  for (int k = 0; k < WaveChart::kCurves; ++k) chart.setCurveDrawAllPoints(k, true);
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  int frame = 0;
  for (auto _ : state) {
    appendOneEach(chart);
    QPainter p(&img);
    chart.paintChart(p, img.rect().adjusted(0, 0, -(++frame % 2), 0));
  }
  for (int k = 0; k < WaveChart::kCurves; ++k) chart.setCurveDrawAllPoints(k, false);
  state.counters["points"] = double(chart.store().totalPoints());
}

void BM_ShowAll_NaivePolyline(benchmark::State& state, Signal signal) {
  WaveChart& chart = bigChart(signal);
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) naiveDraw(img, chart, 0, kPoints - 1);
}

// Process CPU time, so that any work the painter hands to its thread pool is counted too.
BENCHMARK_CAPTURE(BM_ShowAll_ColdFrame, Dense, Signal::Dense)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_ShowAll_WarmFrame, Dense, Signal::Dense)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_ShowAll_DrawAllPoints, Dense, Signal::Dense)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_ShowAll_DrawAllPointsNoReuse, Dense, Signal::Dense)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_ShowAll_NaivePolyline, Dense, Signal::Dense)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_ShowAll_ColdFrame, Sensor, Signal::Sensor)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_ShowAll_WarmFrame, Sensor, Signal::Sensor)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_ShowAll_DrawAllPoints, Sensor, Signal::Sensor)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_ShowAll_DrawAllPointsNoReuse, Sensor, Signal::Sensor)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_ShowAll_NaivePolyline, Sensor, Signal::Sensor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();

// The newest 1500 samples, each frame after new data (so never a repeated frame).
void BM_NewestWindow_Chart(benchmark::State& state) {
  WaveChart& chart = bigChart();
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    appendOneEach(chart);
    chart.setBottomRange(newestX(chart) - kWindow, newestX(chart));
    QPainter p(&img);
    chart.paintChart(p, img.rect());
  }
}
BENCHMARK(BM_NewestWindow_Chart)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A fair naive chart for a window: it finds the window's points by binary search first, then
// maps and draws just those as one polyline per curve.
void naiveWindowDraw(QImage& img, const WaveChart& chart, double x0, double x1) {
  const orv::SampleStore& s = chart.store();
  size_t begin[WaveChart::kCurves], end[WaveChart::kCurves];
  double lo = INFINITY, hi = -INFINITY;
  for (int k = 0; k < WaveChart::kCurves; ++k) {
    begin[k] = s.lowerBound(k, x0);
    end[k] = s.upperBound(k, x1);
    for (size_t i = begin[k]; i < end[k]; ++i) {
      lo = std::min<double>(lo, s.y(k, i));
      hi = std::max<double>(hi, s.y(k, i));
    }
  }
  QPainter p(&img);
  p.fillRect(img.rect(), QColor(0x26, 0x26, 0x26));
  const QRect plot = img.rect().adjusted(50, 10, -16, -30);
  p.setClipRect(plot);
  QPolygonF poly;
  for (int k = 0; k < WaveChart::kCurves; ++k) {
    poly.resize(static_cast<int>(end[k] - begin[k]));
    for (size_t i = begin[k]; i < end[k]; ++i)
      poly[static_cast<int>(i - begin[k])] =
          QPointF(plot.left() + (s.x(k, i) - x0) * plot.width() / (x1 - x0),
                  plot.bottom() - (s.y(k, i) - lo) * plot.height() / (hi - lo));
    p.setPen(QPen(curveColor(k), 1));
    p.drawPolyline(poly);
  }
}

// The same frames: new data, then the newest window drawn.
void BM_NewestWindow_NaivePolyline(benchmark::State& state) {
  WaveChart& chart = bigChart();
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    appendOneEach(chart);
    naiveWindowDraw(img, chart, newestX(chart) - kWindow, newestX(chart));
  }
}
BENCHMARK(BM_NewestWindow_NaivePolyline)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Both in turn, frame by frame, so that the ratio comes from the same moments of a shared
// machine: naive_over_chart above 1 is the chart that much faster (goal: at least 1).
void BM_NewestWindow_ChartVsNaive(benchmark::State& state) {
  WaveChart& chart = bigChart();
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  double chartMs = 0, naiveMs = 0;
  for (auto _ : state) {
    appendOneEach(chart);
    const double x1 = newestX(chart), x0 = x1 - kWindow;
    double t = processCpuMs();
    chart.setBottomRange(x0, x1);
    {
      QPainter p(&img);
      chart.paintChart(p, img.rect());
    }
    const double mid = processCpuMs();
    chartMs += mid - t;
    naiveWindowDraw(img, chart, x0, x1);
    naiveMs += processCpuMs() - mid;
  }
  const double n = double(state.iterations());
  state.counters["chart_ms"] = chartMs / n;
  state.counters["naive_ms"] = naiveMs / n;
  state.counters["naive_over_chart"] = chartMs > 0 ? naiveMs / chartMs : 0;
}
BENCHMARK(BM_NewestWindow_ChartVsNaive)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Ten simulated minutes of six curves gaining a point every millisecond: each 50 ms follow step
// appends 50 points per curve, moves the window onto the newest 1500 samples and draws.
void BM_LiveFollowStep(benchmark::State& state) {
  WaveChart chart;
  chart.resize(kWidth, kHeight);
  for (int k = 0; k < 6; ++k) {
    chart.setCurveVisible(k, true);
    chart.setCurveColor(k, curveColor(k));
  }
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  int x = 0;
  std::vector<double> steps;
  steps.reserve(12000);
  double worst = 0, lastMinuteTotal = 0;
  int lastMinuteSteps = 0, step = 0;
  for (auto _ : state) {
    const double start = processCpuMs();
    for (int i = 0; i < 50; ++i, ++x)
      for (int k = 0; k < 6; ++k) chart.store().appendPoint(k, x, std::sin(x * 0.002 * (k + 1)));
    chart.setBottomRange(std::max(0, x - kWindow), std::max(x, kWindow));
    QPainter p(&img);
    chart.paintChart(p, img.rect());
    p.end();
    const double ms = processCpuMs() - start;
    worst = std::max(worst, ms);
    steps.push_back(ms);
    if (++step > 12000 - 1200) {
      lastMinuteTotal += ms;
      ++lastMinuteSteps;
    }
  }
  // Per-step figures are process CPU time too. The worst single step on a shared machine is
  // still partly the scheduler (cache and page faults); the 99th percentile tells more.
  std::sort(steps.begin(), steps.end());
  state.counters["p99_ms"] = steps.empty() ? 0 : steps[steps.size() * 99 / 100];
  state.counters["worst_ms"] = worst;
  state.counters["last_minute_mean_ms"] = lastMinuteSteps ? lastMinuteTotal / lastMinuteSteps : 0;
  state.counters["points_per_curve"] = double(chart.store().size(0));
}
BENCHMARK(BM_LiveFollowStep)
    ->Iterations(12000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return runGuiBenchmarks(argc, argv);
}
