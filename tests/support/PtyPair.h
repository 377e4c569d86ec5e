#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

/// A pseudo-terminal pair for tests: the program opens slavePath() as its serial port, the
/// test plays the peer on the master side.
class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  bool ok() const { return m_master >= 0; }
  QString slavePath() const { return m_slavePath; }
  int masterFd() const { return m_master; }
  /// Writes all bytes to the peer side.
  bool write(const QByteArray& bytes);
  /// Reads what the program wrote, waiting up to timeoutMs for at least minBytes, while the
  /// Qt event loop keeps running.
  QByteArray read(int minBytes, int timeoutMs);
  /// Closes the peer side (the program then sees a hang-up).
  void closeMaster();
  /// Keeps the slave side open from here too, so that closing the program's end does not
  /// lose what the peer wrote (a pty drops input while no one holds the slave open).
  void holdSlave();

 private:
  int m_master = -1;
  int m_slaveHold = -1;
  QString m_slavePath;
};

/// Runs the event loop until pred() is true or timeoutMs passed; returns pred().
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 3000);
