// orvgs-flash writing a 256 KiB image to the simulator's boot loader, whose line lets every byte
// take its time at the chosen baud rate, against the line-rate limit; the window's firmware
// page (main window, receive pump reading at once while the upgrade waits) is the baseline in
// the same run. The tool's time is the whole command: start, handshake, erase, packets, end.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_flash_app
//
// Counter vs_line: time over the line-rate limit (1.10 is 10 % slower than the line allows);
// cpu_s: processor time of the command, or of the program for the page (the benchmark sleeps).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <ctime>

#include "BootFrames.h"
#include "FirmwarePage.h"
#include "FirmwareUpload.h"
#include "LogPanel.h"
#include "MainWindow.h"
#include "Part.h"
#include "UiMessages.h"
#include "UpgradeHold.h"
#include "support/GuiBenchMain.h"
#include "support/ProgramRun.h"

namespace {

constexpr int kImageBytes = 256 * 1024;
constexpr int kAckBytes = 8;  // AA AA F0 03 BA hi lo sum

double childrenCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

using benchrun::processCpuSeconds;

/// The simulator in its boot loader on a line of the given rate, and the image to send.
struct Bench {
  QTemporaryDir dir;
  QProcess sim;
  QString link, image, written;

  bool start(int baud) {
    link = dir.filePath("sim");
    written = dir.filePath("written.orv");
    qputenv("ORVGS_DOCUMENTS", dir.path().toLocal8Bit());
    sim.start(QStringLiteral(ORV_BINARY_DIR "/tools/sim/orvgs-sim"),
              {"--link", link, "--bootloader", "--line-baud", QString::number(baud), "--image-out",
               written, "--seed", "1"});
    if (!sim.waitForStarted(5000) ||
        !benchrun::waitUntil([&] { return QFileInfo::exists(link); }, 5000))
      return false;
    QByteArray bytes(kImageBytes, 0);
    for (int k = 0; k < bytes.size(); ++k) bytes[k] = char((k * 131 + 17) & 0xFF);
    image = dir.filePath("fw.orv");
    QFile f(image);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(bytes);
    return true;
  }
  ~Bench() {
    sim.terminate();
    sim.waitForFinished(3000);
  }
};

void lineCounters(benchmark::State& state, int baud, double seconds, int runs) {
  const double packets = double(orv::firmwarePacketCount(kImageBytes));
  // Everything the line carries one way after the other: commands, packets with their CRC,
  // and the acknowledgements of the erase and of each packet.
  const double bytes =
      3 * 6 + 6 + double(kImageBytes) + packets * (7 + 2) + 6 + (packets + 1) * kAckBytes;
  const double lineLimit = bytes * 10.0 / baud;
  state.counters["line_limit_s"] = lineLimit;
  if (runs > 0) state.counters["vs_line"] = seconds / runs / lineLimit;
}

void BM_FlashTool(benchmark::State& state) {
  const int baud = int(state.range(0));
  Bench b;
  if (!b.start(baud)) return state.SkipWithError("the simulator did not start");
  double seconds = 0, cpu = 0;
  int runs = 0;
  for (auto _ : state) {
    QProcess flash;
    QElapsedTimer t;
    const double cpu0 = childrenCpuSeconds();
    t.start();
    flash.start(QStringLiteral(ORV_BINARY_DIR "/tools/flash/orvgs-flash"),
                {"--port", b.link, "--baud", QString::number(baud), b.image});
    flash.waitForFinished(600000);
    cpu += childrenCpuSeconds() - cpu0;  // the command's own, once it was waited for
    const double s = double(t.nsecsElapsed()) / 1e9;
    ++runs;
    seconds += s;
    state.SetIterationTime(s);
    if (flash.exitCode() != 0) state.SkipWithError("orvgs-flash did not write the image");
  }
  lineCounters(state, baud, seconds, runs);
  if (runs > 0) state.counters["cpu_s"] = cpu / runs;
}

void BM_FirmwarePage(benchmark::State& state) {
  const int baud = int(state.range(0));
  UPGRADE_FAST_READ = true;
  setMessageHandler([](MessageKind, const QString&) {});
  Bench b;
  if (!b.start(baud)) return state.SkipWithError("the simulator did not start");
  StartOptions options;
  options.fast = true;
  options.port = b.link;
  options.baud = QString::number(baud);
  double seconds = 0, cpu = 0;
  int runs = 0;
  {
    MainWindow w(options);
    w.show();
    if (!benchrun::waitUntil([&] { return w.Link_OK(); }, 5000))
      return state.SkipWithError("the link did not open");
    FirmwarePage* page = w.page<FirmwarePage>();
    page->loadImage(b.image);
    page->bootLinked();  // the simulator starts in its boot loader
    for (auto _ : state) {
      QElapsedTimer t;
      const double cpu0 = processCpuSeconds();
      t.start();
      page->btn_binupdataClick();
      benchrun::waitUntil([&] { return !page->uploader().isRunning(); }, 600000);
      const double s = double(t.nsecsElapsed()) / 1e9;
      cpu += processCpuSeconds() - cpu0;
      ++runs;
      seconds += s;
      state.SetIterationTime(s);
      if (!part<LogPanel>(w, "RzRichEdit_log")
               ->toPlainText()
               .contains(QStringLiteral("【固件升级成功！！！】")))
        state.SkipWithError("the upgrade did not succeed");
    }
    w.link().ComPort1->close();
  }
  lineCounters(state, baud, seconds, runs);
  if (runs > 0) state.counters["cpu_s"] = cpu / runs;
}

BENCHMARK(BM_FirmwarePage)
    ->ArgNames({"baud"})
    ->Arg(115200)
    ->Arg(921600)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_FlashTool)
    ->ArgNames({"baud"})
    ->Arg(115200)
    ->Arg(921600)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return runGuiBenchmarks(argc, argv);
}
