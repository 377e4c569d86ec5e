// Firmware transfer time of a 256 KiB image through the whole program (main window, receive
// pump, parser, upgrade worker) against the simulator's boot loader, which answers at once but
// lets every byte take its line time at the chosen baud rate. Compared with the line-rate
// limit and with the limit of a receive pump that looks at the port only every 40 ms
// (line_limit_s, pump_limit_s, vs_line = time / line limit), with the program's processor
// time over the transfer (cpu_s, cpu_percent of one core).
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_firmware_app
//
// Arguments: baud rate, and 1 when the pump reads at once while the upgrade waits for its
// acknowledgement (0: only at the pump's own pace).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>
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
constexpr double kPumpStep = 0.040;  // s
constexpr int kAckBytes = 8;         // AA AA F0 03 BA hi lo sum

using benchrun::processCpuSeconds;

void BM_FirmwareTransfer(benchmark::State& state) {
  const int baud = int(state.range(0));
  UPGRADE_FAST_READ = state.range(1) != 0;
  QTemporaryDir dir;
  qputenv("ORVGS_DOCUMENTS", dir.path().toLocal8Bit());
  setMessageHandler([](MessageKind, const QString&) {});

  QProcess sim;
  const QString link = dir.filePath("sim");
  sim.start(QStringLiteral(ORV_BINARY_DIR "/tools/sim/orvgs-sim"),
            {"--link", link, "--bootloader", "--line-baud", QString::number(baud), "--image-out",
             dir.filePath("written.orv"), "--seed", "1"});
  if (!sim.waitForStarted(5000) ||
      !benchrun::waitUntil([&] { return QFileInfo::exists(link); }, 5000)) {
    state.SkipWithError("the simulator did not start");
    return;
  }
  QByteArray image(kImageBytes, 0);
  for (int k = 0; k < image.size(); ++k) image[k] = char((k * 131 + 17) & 0xFF);
  QFile f(dir.filePath("fw.orv"));
  f.open(QIODevice::WriteOnly);
  f.write(image);
  f.close();

  StartOptions options;
  options.fast = true;
  options.port = link;
  options.baud = QString::number(baud);
  double seconds = 0, cpu = 0;
  int runs = 0;
  {
    MainWindow w(options);
    w.show();
    if (!benchrun::waitUntil([&] { return w.Link_OK(); }, 5000)) {
      state.SkipWithError("the link did not open");
      return;
    }
    FirmwarePage* page = w.page<FirmwarePage>();
    page->loadImage(f.fileName());
    page->bootLinked();  // the simulator starts in its boot loader
    for (auto _ : state) {
      QElapsedTimer t;
      ++runs;
      const double cpu0 = processCpuSeconds();
      t.start();
      page->btn_binupdataClick();
      benchrun::waitUntil([&] { return !page->uploader().isRunning(); }, 600000);
      const double s = double(t.nsecsElapsed()) / 1e9;
      cpu += processCpuSeconds() - cpu0;
      seconds += s;
      state.SetIterationTime(s);
      if (!part<LogPanel>(w, "RzRichEdit_log")
               ->toPlainText()
               .contains(QStringLiteral("【固件升级成功！！！】")))
        state.SkipWithError("the upgrade did not succeed");
    }
    w.link().ComPort1->close();
  }
  sim.terminate();
  sim.waitForFinished(3000);

  const double packets = double(orv::firmwarePacketCount(kImageBytes));
  // Everything the line carries one way after the other: commands, packets with their CRC,
  // and the acknowledgements of the erase and of each packet.
  const double bytes =
      3 * 6 + 6 + double(kImageBytes) + packets * (7 + 2) + 6 + (packets + 1) * kAckBytes;
  const double lineLimit = bytes * 10.0 / baud;
  state.counters["line_limit_s"] = lineLimit;
  state.counters["pump_limit_s"] = lineLimit + (packets + 1) * kPumpStep;
  // Time over the line-rate limit: 1.15 is 15 % slower than the line allows.
  if (runs > 0) state.counters["vs_line"] = seconds / runs / lineLimit;
  // The program's processor time over the transfer (every thread; the benchmark only sleeps).
  if (runs > 0) state.counters["cpu_s"] = cpu / runs;
  if (seconds > 0) state.counters["cpu_percent"] = 100 * cpu / seconds;
  state.counters["bytes"] = bytes;
}

BENCHMARK(BM_FirmwareTransfer)
    ->ArgNames({"baud", "read_at_once"})
    ->Args({115200, 0})
    ->Args({115200, 1})
    ->Args({921600, 0})
    ->Args({921600, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return runGuiBenchmarks(argc, argv);
}
