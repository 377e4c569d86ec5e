/*
 * Finds the other processes that hold a serial device open on Linux and turns them into a hint for
 * the user. portHolders collects process IDs from two places: each process's open descriptors
 * under /proc, and the lock files in the given folders. Both go through addHolder, which filters
 * them. busyPortHint splits ModemManager off from the other holders. When no holder is named, it
 * asks processRunning whether ModemManager runs at all.
 */
#include "PortHolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kModemManager = QStringLiteral("ModemManager");

// Empty when the process is gone or its comm file cannot be opened; callers read an empty name as
// "no such process".
QString commandName(qint64 pid) {
  QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
  if (!comm.open(QIODevice::ReadOnly)) return QString();
  return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// The pattern keeps the entries of /proc whose names begin with a digit, which are the per-process
// folders.
QStringList processIds() {
  return QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
}

// Drops a PID of 0 or less (a lock file whose text is no number gives 0) and this program's own
// PID. It also drops a process found twice (once by descriptor, once by lock file) and a stale
// lock whose process no longer has a command name.
void addHolder(QList<PortHolder>& holders, qint64 pid) {
  if (pid <= 0 || pid == QCoreApplication::applicationPid()) return;
  for (const PortHolder& h : holders)
    if (h.pid == pid) return;
  const QString name = commandName(pid);
  if (!name.isEmpty()) holders.append({pid, name});
}

}  // namespace

QStringList defaultPortLockDirs() {
  // The places Qt's serial port and the lockdev-style programs (minicom, cu) use.
  return {QStringLiteral("/var/lock"),
          QStringLiteral("/run/lock"),
          QStringLiteral("/tmp"),
          QStringLiteral("/var/tmp"),
          QStringLiteral("/var/spool/locks"),
          QStringLiteral("/var/spool/uucp")};
}

QList<PortHolder> portHolders(const QString& devicePath, const QStringList& lockDirs) {
  QList<PortHolder> holders;
#ifdef Q_OS_LINUX
  // /dev/serial/by-id/… names are links to the device itself.
  QString device = QFileInfo(devicePath).canonicalFilePath();
  // canonicalFilePath is empty for a path that does not exist; the raw path is then compared as
  // given.
  if (device.isEmpty()) device = devicePath;
  for (const QString& pid : processIds()) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // The descriptor folders of other users' processes cannot be listed, so they give no entries
    // here.
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
      if (QFile::symLinkTarget(fds.filePath(fd)) == device) {
        addHolder(holders, pid.toLongLong());
        // One matching descriptor is enough for each process.
        break;
      }
    }
  }
  // Lock files are readable by everyone, so they name holders of other users too.
  const QString lockName = QStringLiteral("LCK..") + QFileInfo(device).fileName();
  for (const QString& dir : lockDirs) {
    QFile lock(dir + QLatin1Char('/') + lockName);
    if (!lock.open(QIODevice::ReadOnly)) continue;
    // The lock file's first line holds the PID as text; trimming removes the padding and newline
    // around it.
    addHolder(holders, QString::fromLatin1(lock.readLine(64)).trimmed().toLongLong());
  }
#else
  Q_UNUSED(devicePath);
  Q_UNUSED(lockDirs);
#endif
  return holders;
}

// Off Linux there is no /proc, so the list is empty and the answer is false.
bool processRunning(const QString& name) {
  for (const QString& pid : processIds())
    if (commandName(pid.toLongLong()) == name) return true;
  return false;
}

// Example: holders minicom 1234 and ModemManager give "minicom（PID 1234）" with kill 1234, followed
// by the ModemManager sentence with its held-port prefix. No holders, with ModemManager running,
// gives the generic guess followed by the sentence with its running-service prefix.
QString busyPortHint(const QString& devicePath, const QStringList& lockDirs) {
  const QList<PortHolder> holders = portHolders(devicePath, lockDirs);
  QStringList named;
  QStringList pids;
  bool modemManager = false;
  for (const PortHolder& h : holders) {
    if (h.name == kModemManager) {
      modemManager = true;
      continue;
    }
    named << QStringLiteral("%1（PID %2）").arg(h.name).arg(h.pid);
    pids << QString::number(h.pid);
  }
  QString hint;
  if (!named.isEmpty())
    hint = QStringLiteral("提示：串口正被其他程序使用：%1，请先关闭它（或执行 kill %2）。")
               .arg(named.join(QStringLiteral("、")), pids.join(' '));
  else if (!modemManager)
    hint = QStringLiteral("提示：串口可能正被其他程序使用。");
  // processRunning is scanned only when no other holder was named.
  if (modemManager || (named.isEmpty() && processRunning(kModemManager))) {
    // The space goes in only when a sentence is already there.
    if (!hint.isEmpty()) hint += ' ';
    hint += QStringLiteral(
                "%1ModemManager（调制解调器管理服务）会占用新接入的串口十几秒以查找调制解调器："
                "稍等后再试，或执行 sudo systemctl stop ModemManager 停止它（不用手机网卡时可执行 "
                "sudo systemctl disable ModemManager）。")
                .arg(modemManager ? QStringLiteral("提示：串口正被其他程序使用：")
                                  : QStringLiteral("系统中正在运行的"));
  }
  return hint;
}
