// The basic terminal under a steady stream.
//
// Stream: 32 bytes every millisecond (absolute deadlines) go through a pseudo-terminal into the
// whole program, which shows them in HEX on the "基本收发" page, for ORVGS_BENCH_SECONDS seconds
// (default 600). Reported: the worst and the 99th-percentile 50 ms status step (pending text
// into the view plus a synchronous repaint of the view), in time that passed and in processor
// time the step's thread used (a step that took long while using little was held back by the
// X server's reply or by other processes taking the processor, not by its own work), the
// program's memory and CPU time, and
// the text the view still holds. When CuteCom is installed it gets the same bytes through a
// second pseudo-terminal in the same run, showing them in hex, and its CPU time and memory are
// reported beside ours.
//
// Step: the cost of one 50 ms step (3200 hex digits) against the history the view already
// holds, for this view (also with time stamps and sent bytes in their colours) and, for
// contrast, for a plain QTextEdit holding one long paragraph.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "AppendOnlyView.h"
#include "MainWindow.h"
#include "PageControl.h"
#include "Part.h"
#include "TerminalPage.h"
#include "support/GuiBenchMain.h"
#include "support/ProgramRun.h"

namespace {

struct Pty {
  int master = -1;
  std::string slave;
};

Pty openRawPty() {
  Pty p;
  int s = -1;
  char name[256] = {};
  if (openpty(&p.master, &s, name, nullptr, nullptr) != 0) return {};
  termios tio;
  if (tcgetattr(s, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(s, TCSANOW, &tio);
  }
  ::close(s);
  p.slave = name;
  fcntl(p.master, F_SETFL, fcntl(p.master, F_GETFL) | O_NONBLOCK);
  return p;
}

// Waits in the event loop (sleeping between events, as the program does) for ms milliseconds.
void runEventLoopFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

int benchSeconds() {
  const int s = qEnvironmentVariableIntValue("ORVGS_BENCH_SECONDS");
  return s > 0 ? s : 600;
}

// The feeder runs in its own process so that its CPU time is nobody's. It starts when a byte
// arrives on `go` and writes the same 32 bytes per millisecond to every master; bytes that a
// full pseudo-terminal does not take are counted, not retried.
pid_t startFeeder(const std::vector<int>& masters, int go, int result, int seconds) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  char c;
  if (::read(go, &c, 1) != 1) _exit(1);
  unsigned char chunk[32];
  long long dropped = 0, sent = 0;
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  const long long ticks = 1000LL * seconds;
  for (long long t = 0; t < ticks; ++t) {
    for (int i = 0; i < 32; ++i) chunk[i] = static_cast<unsigned char>((t * 32 + i) * 37 + 11);
    for (int m : masters) {
      const ssize_t n = ::write(m, chunk, sizeof chunk);
      dropped += n > 0 ? long(sizeof chunk) - n : long(sizeof chunk);
    }
    sent += sizeof chunk;
    next.tv_nsec += 1000000;
    if (next.tv_nsec >= 1000000000) {
      next.tv_nsec -= 1000000000;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
  char line[64];
  const int len = std::snprintf(line, sizeof line, "%lld %lld\n", sent, dropped);
  if (::write(result, line, size_t(len)) < 0) _exit(1);
  _exit(0);
}

using benchrun::ProcUsage;
using benchrun::usageOf;

// CuteCom runs on the X display named by DISPLAY with a private HOME whose configuration names
// the device (115200 8N1). It refuses a pseudo-terminal because the modem-line requests fail
// there, so a small preloaded library lets those succeed; the "Open" button and the "Hex output"
// box are then clicked with xdotool (CuteCom does not store either). Without a display, xdotool
// or the library the comparison is left out.
QProcess* startCuteCom(const QString& device, const QString& home) {
  const QString exe = QStandardPaths::findExecutable(QStringLiteral("cutecom"));
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  const QString shim = QStringLiteral(ORV_PTY_MODEM_LINES_LIB);
  if (exe.isEmpty() || xdotool.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY") ||
      !QFile::exists(shim))
    return nullptr;
  QDir().mkpath(home + "/.config/CuteCom");
  QFile conf(home + "/.config/CuteCom/CuteCom5.conf");
  if (!conf.open(QIODevice::WriteOnly)) return nullptr;
  conf.write(QStringLiteral("[sessions]\n1\\BaudRate=115200\n1\\DataBits=8\n1\\Device=%1\n"
                            "1\\FlowControl=0\n1\\OpenMode=3\n1\\Parity=0\n1\\StopBits=1\n"
                            "1\\autoReconnect=false\n1\\name=Default\n"
                            "1\\showCtrlCharacters=false\n1\\showTimestamp=false\nsize=1\n")
                 .arg(device)
                 .toUtf8());
  conf.close();
  auto* p = new QProcess;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  env.insert("XDG_CONFIG_HOME", home + "/.config");
  env.insert("LD_PRELOAD", shim);
  env.remove("QT_QPA_PLATFORM");
  p->setProcessEnvironment(env);
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->setStandardOutputFile(QProcess::nullDevice());
  p->start(exe, {});
  if (!p->waitForStarted(5000)) {
    delete p;
    return nullptr;
  }
  // Wait for its window, then press "Open" and tick "Hex output" (places in its fixed layout).
  QString window;
  QElapsedTimer t;
  t.start();
  while (window.isEmpty() && t.elapsed() < 20000) {
    QProcess search;
    search.start(xdotool, {"search", "--sync", "--onlyvisible", "--pid",
                           QString::number(p->processId()), "--name", "CuteCom"});
    search.waitForFinished(20000);
    window = QString::fromLatin1(search.readAllStandardOutput()).split('\n').value(0).trimmed();
  }
  QThread::msleep(1500);
  for (const QStringList& click : {QStringList{"52", "44"}, QStringList{"104", "640"}}) {
    QProcess::execute(xdotool, {"mousemove", "--window", window, click[0], click[1], "click", "1"});
    QThread::msleep(500);
  }
  // Out of the way of the ground station's window (a 1920 pixel wide screen keeps both whole).
  QProcess::execute(xdotool, {"windowmove", window, "1220", "0"});
  p->setProperty("window", window);
  return p;
}

// One raw pseudo-terminal for the program, one for CuteCom, and CuteCom started on its own
// (null when it cannot run here). False, with the benchmark skipped, without pseudo-terminals.
bool openBoth(benchmark::State& state, const QString& docs, Pty* ours, Pty* theirs,
              std::unique_ptr<QProcess>* cutecom) {
  *ours = openRawPty();
  *theirs = openRawPty();
  if (ours->master < 0 || theirs->master < 0) {
    state.SkipWithError("no pseudo-terminal");
    return false;
  }
  cutecom->reset(startCuteCom(QString::fromStdString(theirs->slave), docs + "/cutecom-home"));
  return true;
}

// CuteCom's output does not follow the newest text by itself: once its view is left, new lines
// go below it. To follow as ours does, its view is taken to the end five times a second
// (a click into the output, then Ctrl+End every 200 ms for the whole stream).
std::unique_ptr<QProcess> followInCuteCom(QProcess* cutecom, int seconds) {
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  const QString window = cutecom->property("window").toString();
  QProcess::execute(xdotool, {"mousemove", "--window", window, "300", "450", "click", "1"});
  auto keys = std::make_unique<QProcess>();
  keys->start(xdotool, {"key", "--window", window, "--repeat", QString::number(seconds * 5),
                        "--delay", "200", "ctrl+End"});
  keys->waitForStarted(5000);
  return keys;
}

// The lower part of CuteCom's window (its output view), as shown on the display.
QImage cuteComOutput(QProcess* cutecom) {
  QProcess grab;
  grab.start(QStringLiteral("import"),
             {"-window", cutecom->property("window").toString(), "ppm:-"});
  if (!grab.waitForFinished(10000)) return {};
  const QImage whole = QImage::fromData(grab.readAllStandardOutput(), "PPM");
  if (whole.isNull()) return {};
  return whole.copy(0, whole.height() * 45 / 100, whole.width(), whole.height() * 40 / 100);
}

// Share of pixels that differ between two pictures of the same size.
double changedShare(const QImage& a, const QImage& b) {
  if (a.isNull() || a.size() != b.size()) return 0;
  qint64 changed = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) changed += a.pixel(x, y) != b.pixel(x, y);
  return double(changed) / (double(a.width()) * a.height());
}

void Stream(benchmark::State& state) {
  const int seconds = benchSeconds();
  for (auto _ : state) {
    QTemporaryDir docs;
    qputenv("ORVGS_DOCUMENTS", docs.path().toLocal8Bit());
    Pty ours, theirs;
    std::unique_ptr<QProcess> cutecom;
    if (!openBoth(state, docs.path(), &ours, &theirs, &cutecom)) return;
    std::vector<int> masters{ours.master};
    if (cutecom) masters.push_back(theirs.master);

    int go[2], result[2];
    if (pipe(go) != 0 || pipe(result) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    StartOptions options;
    options.fast = true;
    options.port = QString::fromStdString(ours.slave);
    options.baud = "115200";
    MainWindow w(options);
    w.show();
    PageControl* pc = part<PageControl>(w, "RzPageControl_form");
    for (int i = 0; i < pc->count(); ++i)
      if (pc->tabText(i) == QStringLiteral("基本收发")) pc->setCurrentIndex(i);
    AppendOnlyView* view = w.page<TerminalPage>()->edt_rx1;
    std::vector<double> steps, stepsCpu;
    steps.reserve(size_t(seconds) * 20 + 100);
    stepsCpu.reserve(steps.capacity());
    const auto threadCpuMs = [] {
      timespec t;
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    QTimer step;
    step.setTimerType(Qt::PreciseTimer);
    step.setInterval(50);
    QObject::connect(&step, &QTimer::timeout, [&] {
      QElapsedTimer t;
      t.start();
      const double cpu0 = threadCpuMs();
      w.tim_listItems1Timer();
      view->viewport()->repaint();
      steps.push_back(double(t.nsecsElapsed()) / 1e6);
      stepsCpu.push_back(threadCpuMs() - cpu0);
    });
    // Let both programs open their ports before the stream starts.
    runEventLoopFor(cutecom ? 4000 : 500);
    // The status step runs from here, timed, instead of from the window's own timer.
    part<QTimer>(w, "tim_listItem1")->stop();
    const ProcUsage before = usageOf(QCoreApplication::applicationPid());
    const ProcUsage cuteBefore = cutecom ? usageOf(cutecom->processId()) : ProcUsage{};

    const pid_t feeder = startFeeder(masters, go[0], result[1], seconds);
    step.start();
    if (::write(go[1], "g", 1) != 1) state.SkipWithError("feeder did not start");
    runEventLoopFor(seconds * 1000 + 500);
    step.stop();
    char line[64] = {};
    const ssize_t got = ::read(result[0], line, sizeof line - 1);
    waitpid(feeder, nullptr, 0);
    long long sent = 0, dropped = 0;
    if (got > 0) std::sscanf(line, "%lld %lld", &sent, &dropped);

    const ProcUsage after = usageOf(QCoreApplication::applicationPid());
    std::sort(steps.begin(), steps.end());
    std::sort(stepsCpu.begin(), stepsCpu.end());
    state.counters["seconds"] = seconds;
    state.counters["steps"] = double(steps.size());
    state.counters["worst_step_ms"] = steps.empty() ? 0 : steps.back();
    state.counters["p99_step_ms"] = steps.empty() ? 0 : steps[steps.size() * 99 / 100];
    state.counters["median_step_ms"] = steps.empty() ? 0 : steps[steps.size() / 2];
    state.counters["worst_step_cpu_ms"] = stepsCpu.empty() ? 0 : stepsCpu.back();
    state.counters["p99_step_cpu_ms"] = stepsCpu.empty() ? 0 : stepsCpu[stepsCpu.size() * 99 / 100];
    state.counters["cpu_s"] = after.cpuSeconds - before.cpuSeconds;
    state.counters["rss_MiB"] = after.rssMiB;
    state.counters["peak_rss_MiB"] = after.peakMiB;
    state.counters["rx_bytes"] = double(w.receive().RX_BYTES);
    state.counters["view_chars"] = double(view->length());
    state.counters["dropped_view_chars"] = double(view->droppedChars());
    state.counters["fed_bytes"] = double(sent);
    state.counters["feed_dropped_bytes"] = double(dropped);
    if (cutecom) {
      const ProcUsage cute = usageOf(cutecom->processId());
      state.counters["cutecom_cpu_s"] = cute.cpuSeconds - cuteBefore.cpuSeconds;
      state.counters["cutecom_rss_MiB"] = cute.rssMiB;
      state.counters["cutecom_peak_rss_MiB"] = cute.peakMiB;
      cutecom->terminate();
      if (!cutecom->waitForFinished(5000)) cutecom->kill();
      cutecom->waitForFinished(2000);
    }
    part<QTimer>(w, "tim_listItem0")->stop();
    ::close(ours.master);
    ::close(theirs.master);
    for (int fd : {go[0], go[1], result[0], result[1]}) ::close(fd);
  }
}

// The real program (a process of its own, on "基本收发" in HEX) and CuteCom (in hex) on the
// same 32 B/ms stream, both measured from /proc: processor time over the stream and resident
// memory at its end, with the ratios (goal: at most 0.5 of CuteCom's each). Fair only when both
// views follow the newest text, checked from outside by the picture for both: two pictures of each
// output a second apart must differ (cutecom_view_changed, ours_view_changed: share of the output's
// pixels that changed).
void StreamVsCuteCom(benchmark::State& state) {
  const int seconds = benchSeconds();
  for (auto _ : state) {
    QTemporaryDir docs;
    Pty ours, theirs;
    std::unique_ptr<QProcess> cutecom;
    if (!openBoth(state, docs.path(), &ours, &theirs, &cutecom)) return;
    if (!cutecom) {
      state.SkipWithError("CuteCom, xdotool or an X display is missing");
      return;
    }
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVGS_DOCUMENTS", docs.path());
    env.insert("ORVGS_CAM_PIPE_SUFFIX", QStringLiteral("-bench%1").arg(getpid()));
    program.setProcessEnvironment(env);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    // ORVGS_BENCH_PROGRAM: another build of the program (a baseline) instead of this one.
    const QString exe = qEnvironmentVariable("ORVGS_BENCH_PROGRAM",
                                             QStringLiteral(ORV_BINARY_DIR "/src/app/orvgs"));
    program.start(exe, {"-fast", "--port", QString::fromStdString(ours.slave), "--baud", "115200",
                        "--page", QStringLiteral("基本收发"), "-qwindowgeometry", "900x560+0+0"});
    if (!program.waitForStarted(10000)) {
      state.SkipWithError("the program did not start");
      return;
    }
    int go[2], result[2];
    if (pipe(go) != 0 || pipe(result) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    runEventLoopFor(4000);
    const benchrun::ProcUsage before = benchrun::usageOf(program.processId());
    const benchrun::ProcUsage cuteBefore = benchrun::usageOf(cutecom->processId());
    const pid_t feeder = startFeeder({ours.master, theirs.master}, go[0], result[1], seconds);
    if (::write(go[1], "g", 1) != 1) state.SkipWithError("feeder did not start");
    runEventLoopFor(1000);
    std::unique_ptr<QProcess> keys = followInCuteCom(cutecom.get(), seconds);
    runEventLoopFor(std::max(0, seconds * 1000 - 3000));
    // Near the end: is each view still moving with the stream?
    auto ourOutput = [&] {
      QProcess grab;
      grab.start(QStringLiteral("import"), {"-window", "root", "-crop", "560x440+60+40", "ppm:-"});
      grab.waitForFinished(10000);
      return QImage::fromData(grab.readAllStandardOutput(), "PPM");
    };
    const QImage cute1 = cuteComOutput(cutecom.get()), ours1 = ourOutput();
    runEventLoopFor(1000);
    const QImage cute2 = cuteComOutput(cutecom.get()), ours2 = ourOutput();
    char line[64] = {};
    const ssize_t got = ::read(result[0], line, sizeof line - 1);
    waitpid(feeder, nullptr, 0);
    long long sent = 0, dropped = 0;
    if (got > 0) std::sscanf(line, "%lld %lld", &sent, &dropped);
    const benchrun::ProcUsage after = benchrun::usageOf(program.processId());
    const benchrun::ProcUsage cute = benchrun::usageOf(cutecom->processId());
    const double cpu = after.cpuSeconds - before.cpuSeconds;
    const double cuteCpu = cute.cpuSeconds - cuteBefore.cpuSeconds;
    state.counters["seconds"] = seconds;
    state.counters["cpu_s"] = cpu;
    state.counters["cutecom_cpu_s"] = cuteCpu;
    state.counters["cpu_vs_cutecom"] = cuteCpu > 0 ? cpu / cuteCpu : 0;
    state.counters["rss_MiB"] = after.rssMiB;
    state.counters["cutecom_rss_MiB"] = cute.rssMiB;
    state.counters["rss_vs_cutecom"] = cute.rssMiB > 0 ? after.rssMiB / cute.rssMiB : 0;
    state.counters["cutecom_view_changed"] = changedShare(cute1, cute2);
    state.counters["ours_view_changed"] = changedShare(ours1, ours2);
    state.counters["fed_bytes"] = double(sent);
    state.counters["feed_dropped_bytes"] = double(dropped);
    keys->kill();
    keys->waitForFinished(2000);
    const bool fair = changedShare(cute1, cute2) > 0.005 && changedShare(ours1, ours2) > 0.005;
    state.SetLabel(fair ? "both views followed the stream" : "a view stood still: not fair");
    for (QProcess* p : {&program, cutecom.get()}) {
      p->terminate();
      if (!p->waitForFinished(5000)) p->kill();
      p->waitForFinished(2000);
    }
    ::close(ours.master);
    ::close(theirs.master);
    for (int fd : {go[0], go[1], result[0], result[1]}) ::close(fd);
  }
}

QString hexDigits(qsizetype n) {
  QString s;
  s.reserve(n);
  static const char kDigits[] = "0123456789ABCDEF";
  for (qsizetype i = 0; i < n; ++i) s.append(QLatin1Char(kDigits[(i * 7 + i / 3) & 15]));
  return s;
}

constexpr qsizetype kStepChars = 3200;  // 50 ms of 32 B/ms as hex digits

void StepAtHistory(benchmark::State& state) {
  const qsizetype history = qsizetype(state.range(0)) * 1024;
  AppendOnlyView view;
  view.resize(900, 600);
  view.show();
  const QString chunk = hexDigits(kStepChars);
  for (qsizetype held = 0; held < history; held += 64 * 1024) view.appendText(hexDigits(64 * 1024));
  QCoreApplication::processEvents();
  for (auto _ : state) {
    view.appendText(chunk);
    view.viewport()->repaint();
  }
  state.counters["held_chars"] = double(view.length());
}

// The same step with the terminal's options on: every chunk starts a line with a grey time
// stamp, and each step also shows a sent frame in blue.
void StepAtHistoryWithColours(benchmark::State& state) {
  const qsizetype history = qsizetype(state.range(0)) * 1024;
  const QColor stamp(0x80, 0x80, 0x80), sent(0x1E, 0x5A, 0xD2);
  AppendOnlyView view;
  view.resize(900, 600);
  view.show();
  const QString chunk = hexDigits(kStepChars);
  for (qsizetype held = 0; held < history; held += 64 * 1024 + 32) {
    view.appendText(QStringLiteral("\r\n[12:00:00.000] "), stamp);
    view.appendText(hexDigits(64 * 1024));
  }
  QCoreApplication::processEvents();
  for (auto _ : state) {
    view.appendText(QStringLiteral("\r\n[12:00:00.000] "), stamp);
    view.appendText(QStringLiteral("AA AF 01 01 01 5C"), sent);
    view.appendText(QStringLiteral("\r\n[12:00:00.000] "), stamp);
    view.appendText(chunk);
    view.viewport()->repaint();
  }
  state.counters["held_chars"] = double(view.length());
  state.counters["coloured_runs"] = double(view.colouredRuns());
}

void QTextEditStepAtHistory(benchmark::State& state) {
  const qsizetype history = qsizetype(state.range(0)) * 1024;
  QTextEdit view;
  view.resize(900, 600);
  view.show();
  view.setPlainText(hexDigits(history));
  view.moveCursor(QTextCursor::End);
  QCoreApplication::processEvents();
  const QString chunk = hexDigits(kStepChars);
  for (auto _ : state) {
    view.textCursor().insertText(chunk);
    view.viewport()->repaint();
  }
}

}  // namespace

BENCHMARK(StepAtHistory)->Arg(0)->Arg(1024)->Arg(16 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(StepAtHistoryWithColours)
    ->Arg(0)
    ->Arg(1024)
    ->Arg(16 * 1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(QTextEditStepAtHistory)->Arg(64)->Arg(256)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(Stream)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(StreamVsCuteCom)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  // On the X display when there is one (the comparison with CuteCom needs it), else offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  signal(SIGPIPE, SIG_IGN);
  return runGuiBenchmarks(argc, argv);
}
