#pragma once
// The whole program as a child process beside the simulator, measured from outside through
// /proc: CPU time (user + system, every thread) and resident memory. Whatever the benchmark
// itself does (waiting, reading /proc) is not in the program's figures.
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <memory>

namespace benchrun {

/// Processor time of this process so far, in seconds.
inline double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct ProcUsage {
  double cpuSeconds = 0;
  double rssMiB = 0;
  double peakMiB = 0;
  double writtenBytes = 0;  // wchar of /proc/<pid>/io
};

inline ProcUsage usageOf(qint64 pid) {
  ProcUsage u;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (stat.open(QIODevice::ReadOnly)) {
    const QByteArray s = stat.readAll();
    const QList<QByteArray> f = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (f.size() > 12)
      u.cpuSeconds = (f[11].toDouble() + f[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
  }
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      const QList<QByteArray> f = line.simplified().split(' ');
      if (f.size() < 2) continue;
      if (f[0] == "VmRSS:") u.rssMiB = f[1].toDouble() / 1024;
      if (f[0] == "VmHWM:") u.peakMiB = f[1].toDouble() / 1024;
    }
  }
  QFile io(QStringLiteral("/proc/%1/io").arg(pid));
  if (io.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : io.readAll().split('\n'))
      if (line.startsWith("wchar:")) u.writtenBytes = line.mid(6).trimmed().toDouble();
  }
  return u;
}

// Waits in the event loop (sleeping between events) for ms milliseconds.
inline void sleepInEventLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// Waits, sleeping, until pred holds (checked every 10 ms) or timeoutMs passed.
template <typename Pred>
bool waitUntil(Pred pred, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > timeoutMs) return false;
    sleepInEventLoop(10);
  }
  return true;
}

inline int benchSeconds(int fallback) {
  const int s = qEnvironmentVariableIntValue("ORVGS_BENCH_SECONDS");
  return s > 0 ? s : fallback;
}

// The simulator streaming on a pseudo-terminal at `link`, and the program opened on it.
class SimAndProgram {
 public:
  // The program is build/src/app/orvgs unless `program` names another build of it (the
  // baseline of a before/after comparison).
  SimAndProgram(const QString& dir, const QStringList& programArgs, const QString& program = {}) {
    m_link = dir + "/sim";
    m_sim.start(QStringLiteral(ORV_BINARY_DIR "/tools/sim/orvgs-sim"),
                {"--link", m_link, "--seed", "3"});
    if (!m_sim.waitForStarted(5000) ||
        !waitUntil([&] { return QFileInfo::exists(m_link); }, 5000)) {
      m_problem = QStringLiteral("the simulator did not start");
      return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVGS_DOCUMENTS", dir);
    env.insert("ORVGS_CAM_PIPE_SUFFIX", QStringLiteral("-bench%1").arg(getpid()));
    m_program.setProcessEnvironment(env);
    m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_program.setStandardOutputFile(QProcess::nullDevice());
    QStringList args{"-fast", "--port", m_link, "--baud", "115200"};
    args << programArgs;
    // Without a display the program runs offscreen (and without its 3-D views).
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
      args << "-platform"
           << "offscreen";
    m_program.start(program.isEmpty() ? QStringLiteral(ORV_BINARY_DIR "/src/app/orvgs") : program,
                    args);
    if (!m_program.waitForStarted(10000)) m_problem = QStringLiteral("the program did not start");
  }
  ~SimAndProgram() {
    for (QProcess* p : {&m_program, &m_sim}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(5000)) p->kill();
      p->waitForFinished(2000);
    }
  }
  QString problem() const {
    if (!m_problem.isEmpty()) return m_problem;
    if (m_program.state() == QProcess::NotRunning) return QStringLiteral("the program ended");
    return QString();
  }
  qint64 programPid() const { return m_program.processId(); }
  qint64 simPid() const { return m_sim.processId(); }

 private:
  QString m_link, m_problem;
  QProcess m_sim, m_program;
};

}  // namespace benchrun
