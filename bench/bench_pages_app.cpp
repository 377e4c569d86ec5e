// The whole program (build/src/app/orvgs, a process of its own) while the simulator streams
// telemetry at its normal rates over a pseudo-terminal at 115200 baud, one run per page shown.
// Measured from outside through /proc over ORVGS_BENCH_SECONDS (default 10) after a 4 s
// settle: cpu_percent of one core (every thread of the program), resident memory, and the
// bytes the simulator got rid of (the program reads them, or the line would stall). Each figure
// stands beside its goal: limit_percent, and vs_limit = cpu_percent / limit_percent. With
// ORVGS_BENCH_BASELINE=path/to/another/orvgs the other build runs each page first, in the same
// run (before_cpu_percent, before_rss_MiB).
//
//   Xvfb :91 -screen 0 1280x800x24 & DISPLAY=:91 LIBGL_ALWAYS_SOFTWARE=1
//   build/bench/bench_pages_app
//
// Without DISPLAY the program runs offscreen, and its 3-D views are plain notices.
//
// Memory: the program on "数据波形" right after start and after ORVGS_BENCH_MINUTES (default
// 10) of streaming, beside the goals of 120 and 160 MiB.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <memory>

#include "Part.h"
#include "support/GuiBenchMain.h"
#include "support/ProgramRun.h"

namespace {

using benchrun::usageOf;

// Share of one core the whole program may take on a page (the goals of the quiet program):
// nothing live, a live view, the 3-D instruments.
constexpr double kQuiet = 1, kLive = 4, kScene = 15;

struct Measured {
  QString problem;
  double cpuPercent = 0, rssMiB = 0, linkBytesPerSecond = 0;
};

Measured measure(const QString& page, const QString& program) {
  Measured m;
  QTemporaryDir dir;
  benchrun::SimAndProgram run(dir.path(), {"--page", page}, program);
  m.problem = run.problem();
  if (!m.problem.isEmpty()) return m;
  benchrun::sleepInEventLoop(4000);  // settle: link open, first frames, first drawing
  const int seconds = benchrun::benchSeconds(10);
  const benchrun::ProcUsage p0 = usageOf(run.programPid()), s0 = usageOf(run.simPid());
  QElapsedTimer t;
  t.start();
  benchrun::sleepInEventLoop(seconds * 1000);
  const double wall = t.elapsed() / 1000.0;
  const benchrun::ProcUsage p1 = usageOf(run.programPid()), s1 = usageOf(run.simPid());
  m.cpuPercent = 100.0 * (p1.cpuSeconds - p0.cpuSeconds) / wall;
  m.rssMiB = p1.rssMiB;
  m.linkBytesPerSecond = (s1.writtenBytes - s0.writtenBytes) / wall;
  m.problem = run.problem();
  return m;
}

// With ORVGS_BENCH_BASELINE naming another build of the program (say, of the last release),
// that build runs the same page just before this one: before_* beside the figures.
void programCpu(benchmark::State& state, const QString& page, double limit) {
  const QString baseline = qEnvironmentVariable("ORVGS_BENCH_BASELINE");
  for (auto _ : state) {
    if (!baseline.isEmpty()) {
      const Measured before = measure(page, baseline);
      if (!before.problem.isEmpty()) {
        state.SkipWithError(("baseline: " + before.problem).toUtf8().constData());
        return;
      }
      state.counters["before_cpu_percent"] = before.cpuPercent;
      state.counters["before_rss_MiB"] = before.rssMiB;
    }
    const Measured m = measure(page, QString());
    if (!m.problem.isEmpty()) {
      state.SkipWithError(m.problem.toUtf8().constData());
      return;
    }
    state.SetIterationTime(benchrun::benchSeconds(10));
    state.counters["cpu_percent"] = m.cpuPercent;
    state.counters["limit_percent"] = limit;
    state.counters["vs_limit"] = m.cpuPercent / limit;
    state.counters["rss_MiB"] = m.rssMiB;
    state.counters["link_bytes_per_s"] = m.linkBytesPerSecond;
  }
}

// The baseline build (ORVGS_BENCH_BASELINE), when given, runs beside this one for the same
// minutes, on a simulator of its own: memory does not depend on sharing the processor.
void programMemory(benchmark::State& state) {
  QTemporaryDir dir, baseDir;
  const QString baseline = qEnvironmentVariable("ORVGS_BENCH_BASELINE");
  const int minutes = qEnvironmentVariableIntValue("ORVGS_BENCH_MINUTES") > 0
                          ? qEnvironmentVariableIntValue("ORVGS_BENCH_MINUTES")
                          : 10;
  const QStringList args{"--page", QStringLiteral("数据波形")};
  for (auto _ : state) {
    benchrun::SimAndProgram run(dir.path(), args);
    std::unique_ptr<benchrun::SimAndProgram> before;
    if (!baseline.isEmpty())
      before = std::make_unique<benchrun::SimAndProgram>(baseDir.path(), args, baseline);
    for (auto* r : {&run, before.get()}) {
      if (r && !r->problem().isEmpty()) {
        state.SkipWithError(r->problem().toUtf8().constData());
        return;
      }
    }
    benchrun::sleepInEventLoop(5000);
    const benchrun::ProcUsage start = usageOf(run.programPid());
    const benchrun::ProcUsage beforeStart =
        before ? usageOf(before->programPid()) : benchrun::ProcUsage{};
    QElapsedTimer t;
    t.start();
    benchrun::sleepInEventLoop(minutes * 60 * 1000);
    state.SetIterationTime(t.elapsed() / 1000.0);
    const benchrun::ProcUsage end = usageOf(run.programPid());
    state.counters["start_MiB"] = start.rssMiB;
    state.counters["start_limit_MiB"] = 120;
    state.counters["start_vs_limit"] = start.rssMiB / 120;
    state.counters["streamed_MiB"] = end.rssMiB;
    state.counters["streamed_limit_MiB"] = 160;
    state.counters["streamed_vs_limit"] = end.rssMiB / 160;
    state.counters["peak_MiB"] = end.peakMiB;
    state.counters["minutes"] = minutes;
    if (before) {
      state.counters["before_start_MiB"] = beforeStart.rssMiB;
      state.counters["before_streamed_MiB"] = usageOf(before->programPid()).rssMiB;
    }
    if (!run.problem().isEmpty()) state.SkipWithError(run.problem().toUtf8().constData());
  }
}

struct Page {
  const char* name;
  const char* caption;
  double limit;
};

// Every page: the main tabs, then those of "其他功能".
const Page kPages[] = {
    {"terminal", "基本收发", kLive},
    {"user_frames", "高级收码", kLive},
    {"data_wave", "数据波形", kLive},
    {"timed_wave", "定时波形", kLive},
    {"instruments", "飞控状态", kScene},
    {"fc_settings", "飞控设置", kQuiet},
    {"flight_control", "飞行控制", kLive},
    {"excel", "EXCEL", kLive},
    {"program_settings", "程序设置", kQuiet},
    {"wave_2d", "二维波形", kLive},
    {"help", "帮助信息", kQuiet},
    {"firmware", "固件升级", kQuiet},
    {"hardware_test", "硬件测试", kQuiet},
    {"mavlink", "MavLink", kLive},
    {"camera", "CAM", kScene},
    {"map", "地图", kLive},
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  for (const Page& p : kPages) {
    const QString caption = QString::fromUtf8(p.caption);
    const double limit = p.limit;
    benchmark::RegisterBenchmark(
        (std::string("programCpu/") + p.name).c_str(),
        [caption, limit](benchmark::State& s) { programCpu(s, caption, limit); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  }
  benchmark::RegisterBenchmark("programMemory/data_wave", programMemory)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kSecond);
  return runGuiBenchmarks(argc, argv);
}
