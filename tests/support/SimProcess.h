#pragma once
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

/// The flight-controller simulator as a child process on its own pseudo-terminal.
class SimProcess {
 public:
  ~SimProcess() { stop(); }
  static QString program() { return QStringLiteral(ORV_BINARY_DIR "/tools/sim/orvgs-sim"); }
  /// Starts it with the given extra options; true once its device link exists.
  bool start(const QStringList& options) {
    m_link = m_dir.path() + "/sim";
    m_proc.setProcessChannelMode(QProcess::SeparateChannels);
    m_proc.start(program(), QStringList{"--link", m_link, "--seed", "7"} + options);
    if (!m_proc.waitForStarted(5000)) return false;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
      if (QFileInfo::exists(m_link)) return true;
      m_proc.waitForReadyRead(20);
    }
    return false;
  }
  QString device() const { return m_link; }
  QString stderrText() { return QString::fromLocal8Bit(m_proc.readAllStandardError()); }
  void stop() {
    if (m_proc.state() != QProcess::NotRunning) {
      m_proc.terminate();
      if (!m_proc.waitForFinished(3000)) m_proc.kill();
      m_proc.waitForFinished(1000);
    }
  }
  QProcess& process() { return m_proc; }

 private:
  QTemporaryDir m_dir;
  QProcess m_proc;
  QString m_link;
};
