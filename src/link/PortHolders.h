#pragma once
#include <QList>
#include <QString>
#include <QStringList>

/// A process that holds a serial device open.
struct PortHolder {
  qint64 pid = 0;
  QString name;  // the process's command name, as ps shows it
};

/// Folders where serial programs leave their lock files (LCK..ttyUSB0 with the holder's PID).
QStringList defaultPortLockDirs();

/// Processes other than this one that hold the device: open descriptors in /proc/*/fd (the
/// system shows only the user's own processes' descriptors, all of them to root) and lock files
/// in lockDirs whose process still runs. Empty off Linux.
QList<PortHolder> portHolders(const QString& devicePath,
                              const QStringList& lockDirs = defaultPortLockDirs());

/// True when a process of this command name runs (any user's; command names are public).
bool processRunning(const QString& name);

/// One sentence for a port that another program holds: who holds it and how to stop it, or the
/// plain guess when the system does not tell. ModemManager is named when it runs, as it takes
/// every newly plugged port for some seconds to look for a modem there.
QString busyPortHint(const QString& devicePath,
                     const QStringList& lockDirs = defaultPortLockDirs());
