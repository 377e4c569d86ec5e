// The spreadsheet recording at its fastest: 500 rows per second of all 32 columns.
//
// tenMinutes: ten minutes of recording time on a driven clock, every row taken by the page's
// own timer handler and streamed to a real file: the worst and mean time of one step, the file
// size, and how much the process grew (the rows must not pile up in memory).
// realTime: the page on the event loop with its real timers for ORV_BENCH_CSV_SECONDS
// (default 10) seconds: rows taken against rows asked, and the longest gap between rows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>

#include "CsvRecordingPage.h"
#include "FakeHost.h"
#include "support/GuiBenchMain.h"

namespace {

double rssKiB() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

void fill(orv::Telemetry& t, long n) {
  for (int k = 0; k < 20; ++k) t.USER_DATA[k] = float(std::sin(n * 0.001 + k) * 1234.567);
  t.ACC_X = int(n % 4096) - 2048;
  t.GYRO_Z = -int(n % 30000);
  t.ANGLE_X = float(n % 36000) / 100.0f;
  t.ANGLE_Y = float(std::cos(n * 0.01) * 45.0);
  t.ANGLE_Z = 0.1f;
}

void prepare(CsvRecordingPage& page, const QString& path) {
  page.edt_saveaddr->setText(path);
  for (QCheckBox* b : page.sCheckBox) b->setChecked(true);
  page.spe_writespeed->setValue(500);
}

void tenMinutes(benchmark::State& state) {
  constexpr long kRows = 500L * 600;
  for (auto _ : state) {
    QTemporaryDir dir;
    FakeHost host;
    CsvRecordingPage page(host);
    qint64 clock = 0;
    page.setClock([&] { return clock; });
    prepare(page, dir.path() + "/bench.csv");
    const double rssBefore = rssKiB();
    page.btn_beginClick();
    double worst = 0, total = 0;
    QElapsedTimer step;
    for (long n = 1; n <= kRows; ++n) {
      fill(host.state().tele, n);
      clock = orv::csvRowDeadline(n, 500);
      step.start();
      page.tim_saveTimer();
      const double us = double(step.nsecsElapsed()) / 1000.0;
      worst = std::max(worst, us);
      total += us;
      if (n % 125 == 0) QCoreApplication::processEvents();  // the flush timer's chance
    }
    const double rssAfter = rssKiB();
    page.btn_beginClick();
    state.counters["worst_step_us"] = worst;
    state.counters["mean_step_us"] = total / double(kRows);
    state.counters["file_MiB"] = double(QFileInfo(dir.path() + "/bench.csv").size()) / 1048576.0;
    state.counters["rss_growth_KiB"] = rssAfter - rssBefore;
  }
}

void realTime(benchmark::State& state) {
  const int seconds = qEnvironmentVariableIsSet("ORV_BENCH_CSV_SECONDS")
                          ? qEnvironmentVariableIntValue("ORV_BENCH_CSV_SECONDS")
                          : 10;
  for (auto _ : state) {
    QTemporaryDir dir;
    FakeHost host;
    CsvRecordingPage page(host);
    prepare(page, dir.path() + "/bench.csv");
    qint64 rows = 0, last = 0, worstGap = 0;
    QObject::connect(&page, &CsvRecordingPage::rowTaken, [&](qint64 n, qint64 ms) {
      rows = n;
      worstGap = std::max(worstGap, ms - last);
      last = ms;
      fill(host.state().tele, long(n));
    });
    const double rssBefore = rssKiB();
    page.btn_beginClick();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double rssAfter = rssKiB();
    page.btn_beginClick();
    state.counters["rows"] = double(rows);
    state.counters["rows_asked"] = 500.0 * seconds;
    state.counters["worst_gap_ms"] = double(worstGap);
    state.counters["rss_growth_KiB"] = rssAfter - rssBefore;
  }
}

}  // namespace

BENCHMARK(tenMinutes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(realTime)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return runGuiBenchmarks(argc, argv);
}
