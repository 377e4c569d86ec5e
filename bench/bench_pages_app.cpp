// Whole-program CPU while the simulator streams telemetry at its normal rates: the main
// window with "飞控状态" (the instruments and, where OpenGL exists, the turning 3-D model) as
// the active tab, beside the same figure with "数据波形" (the live chart) as the active tab.
// Reported as cpu_percent of one core over ten seconds of the running program. Run under X
// with LIBGL_ALWAYS_SOFTWARE=1 to include Mesa's software rendering of the scene.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <ctime>

#include "MainWindow.h"
#include "PageControl.h"
#include "support/GuiBenchMain.h"
#include "Part.h"

namespace {

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

void run(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void programCpu(benchmark::State& state, const QString& tab) {
  QTemporaryDir dir;
  const QString link = dir.path() + "/sim";
  QProcess sim;
  sim.start(QStringLiteral(ORV_BINARY_DIR "/tools/sim/orvgs-sim"), {"--link", link, "--seed", "3"});
  QElapsedTimer wait;
  wait.start();
  while (!QFileInfo::exists(link) && wait.elapsed() < 5000) sim.waitForReadyRead(20);
  if (!QFileInfo::exists(link)) {
    state.SkipWithError("the simulator did not start");
    for (auto _ : state) {
    }
    return;
  }
  qputenv("ORVGS_DOCUMENTS", dir.path().toLocal8Bit());
  StartOptions options;
  options.fast = true;
  options.port = link;
  options.baud = QStringLiteral("115200");
  {
    MainWindow w(options);
    w.show();
    PageControl* tabs = part<PageControl>(w, "RzPageControl_form");
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabText(i) == tab) tabs->setCurrentIndex(i);
    run(3000);  // settle: link open, first frames, first drawing
    for (auto _ : state) {
      const double cpu0 = processCpuSeconds();
      const int32_t rx0 = w.receive().RX_BYTES;
      QElapsedTimer t;
      t.start();
      run(10000);
      const double wall = t.elapsed() / 1000.0;
      state.SetIterationTime(wall);
      state.counters["cpu_percent"] = 100.0 * (processCpuSeconds() - cpu0) / wall;
      state.counters["rx_bytes_per_s"] = (w.receive().RX_BYTES - rx0) / wall;
    }
    w.close();
  }
  sim.terminate();
  sim.waitForFinished(3000);
}

}  // namespace

BENCHMARK_CAPTURE(programCpu, instruments, QStringLiteral("飞控状态"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(programCpu, data_wave, QStringLiteral("数据波形"))
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("ORVGS_CAM_PIPE_SUFFIX",
          "-bench" + QByteArray::number(QCoreApplication::applicationPid()));
  return runGuiBenchmarks(argc, argv);
}
