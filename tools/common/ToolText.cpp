/*
 * Output helpers for the command-line tools: plain lines on standard output or error, JSON lines,
 * and a progress line. On a terminal the progress line is redrawn in place; otherwise it is
 * printed only every 10 steps. The shared g_progressShown flag lets out, err and endProgress end a
 * line drawn in place before anything else is printed. onInterrupt sends signals through a pipe to
 * a QSocketNotifier, so the handler runs in the event loop and not in signal context.
 */
#include "ToolText.h"

#include <glob.h>
#include <signal.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QSocketNotifier>
#include <cstdio>

namespace tool {
namespace {
bool g_progressShown = false;  // a line in place waits for its end
int g_lastPlainStep = -100;
int g_signalPipe[2] = {-1, -1};

// Writes one byte to the pipe and nothing else; write may be called from a signal handler.
void onSignal(int) {
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}
}  // namespace

bool stderrIsTerminal() {
  // Checked once and cached for the rest of the run.
  static const bool tty = ::isatty(STDERR_FILENO) == 1;
  return tty;
}

void endProgress() {
  if (!g_progressShown) return;
  std::fputs("\n", stderr);
  std::fflush(stderr);
  g_progressShown = false;
}

void printJson(const QJsonObject& event) {
  const QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact);
  std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void out(const QString& line) {
  endProgress();
  std::fputs(line.toLocal8Bit().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void err(const QString& line) {
  endProgress();
  std::fputs(line.toLocal8Bit().constData(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void progress(const QString& line, int step) {
  if (stderrIsTerminal()) {
    // "\r" returns to the start of the line and "\033[K" clears the rest of it before the new text
    // is drawn.
    std::fprintf(stderr, "\r\033[K%s", line.toLocal8Bit().constData());
    std::fflush(stderr);
    g_progressShown = true;
    return;
  }
  // Starting from -100, steps 0, 5, 10, 15, 100 print 0, 10 and 100. Step 100 always prints unless
  // it was the last step printed. A step lower than the last one printed starts the count over.
  if (step < g_lastPlainStep) g_lastPlainStep = -100;  // a new run
  if (step - g_lastPlainStep < 10 && step != 100) return;
  if (step == g_lastPlainStep) return;
  g_lastPlainStep = step;
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

void onInterrupt(std::function<void()> handler) {
  if (::pipe(g_signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler] {
    char buf[16];
    // Reads up to 16 bytes, so several signals that arrive together lead to one handler call.
    [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], buf, sizeof buf);
    handler();
  });
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART lets system calls that a signal interrupts carry on.
  sa.sa_flags = SA_RESTART;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
}

QStringList expandPorts(const QStringList& values) {
  QStringList ports;
  for (const QString& v : values) {
    if (!v.contains(QLatin1Char('*')) && !v.contains(QLatin1Char('?')) &&
        !v.contains(QLatin1Char('['))) {
      ports << v;
      continue;
    }
    glob_t g{};
    // glob fails when nothing matches, and the pattern is then kept as given.
    if (::glob(v.toLocal8Bit().constData(), 0, nullptr, &g) == 0) {
      for (size_t i = 0; i < g.gl_pathc; ++i) ports << QString::fromLocal8Bit(g.gl_pathv[i]);
    } else {
      ports << v;
    }
    globfree(&g);
  }
  return ports;
}

bool parseInt(const QString& text, long long min, long long max, long long* out) {
  bool ok = false;
  // toLongLong fails on any text left over, so "12x" is rejected like a value out of range.
  const long long v = text.toLongLong(&ok, 10);
  if (!ok || v < min || v > max) return false;
  *out = v;
  return true;
}

}  // namespace tool
