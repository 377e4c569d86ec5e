// Replay of a ten-minute session at 115200 baud (the line full: 11 520 bytes a second, read
// every 40 ms) as fast as possible, through the whole window with the data waveform page shown.
// The "x_realtime" counter is how many times faster than the recording it runs (goal ≥ 100).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "MainWindow.h"
#include "PageControl.h"
#include "Part.h"
#include "SessionControl.h"
#include "SessionFile.h"
#include "support/GuiBenchMain.h"

namespace {

constexpr int kSeconds = 600;
constexpr int kBytesPerRead = 11520 * 40 / 1000;

/// Writes the session: the sample recording's bytes over and over, in 40 ms reads.
QString makeSession(const QString& dir) {
  orv::SessionReader sample;
  std::string error;
  std::vector<uint8_t> stream, block;
  if (sample.open(ORV_SAMPLE_SESSION, &error))
    for (size_t i = 0; i < sample.blocks().size(); ++i)
      if (sample.blocks()[i].dir == orv::session::Received && sample.read(i, &block))
        stream.insert(stream.end(), block.begin(), block.end());
  if (stream.empty()) return QString();
  const QString path = dir + "/ten-minutes.orvs";
  orv::SessionWriter w;
  w.open(path.toStdString(), {0, 115200, "bench"}, &error);
  size_t at = 0;
  std::vector<uint8_t> read(kBytesPerRead);
  for (uint64_t t = 0; t < uint64_t(kSeconds) * 1000000; t += 40000) {
    for (uint8_t& b : read) {
      b = stream[at];
      at = (at + 1) % stream.size();
    }
    w.add(orv::session::Received, t, read.data(), read.size());
  }
  w.close(&error);
  return path;
}

void replayTenMinutes(benchmark::State& state) {
  QTemporaryDir docs;
  qputenv("ORVGS_DOCUMENTS", docs.path().toLocal8Bit());
  const QString path = makeSession(docs.path());
  if (path.isEmpty()) {
    state.SkipWithError("sample session missing");
    return;
  }
  StartOptions o;
  o.fast = true;
  MainWindow w(o);
  w.show();
  for (int i = 0; i < part<PageControl>(w, "RzPageControl_form")->count(); ++i)
    if (part<PageControl>(w, "RzPageControl_form")->tabText(i) == QStringLiteral("数据波形"))
      part<PageControl>(w, "RzPageControl_form")->setCurrentIndex(i);
  SessionControl* s = w.session();
  double seconds = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    s->startReplay(path);
    s->setSpeed(SessionControl::Fastest);
    while (!s->atEnd()) QCoreApplication::processEvents();
    seconds += clock.nsecsElapsed() / 1e9;
    s->stopReplay();
  }
  state.counters["x_realtime"] = kSeconds * double(state.iterations()) / seconds;
}

}  // namespace

BENCHMARK(replayTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return runGuiBenchmarks(argc, argv);
}
