/*
 * Gives tests a pseudo-terminal peer: the constructor opens a pty pair, puts the slave in raw
 * mode, keeps only its path for the program to open, and makes the master non-blocking. write and
 * read then loop on the master with a time limit. Between attempts they run the Qt event loop, so
 * a program in the same thread can move the bytes meanwhile. waitUntil polls a predicate the same
 * way. A failed openpty leaves the master at -1, which ok() reports.
 */
#include "PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cerrno>

PtyPair::PtyPair() {
  int slave = -1;
  char name[256] = {};
  // On failure the master stays at -1 and the slave path stays empty, so ok() is false.
  if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0) {
    m_master = -1;
    return;
  }
  // Raw mode on the slave so that no byte is translated on its way.
  termios tio;
  if (tcgetattr(slave, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
  }
  ::close(slave);
  m_slavePath = QString::fromLocal8Bit(name);
  // Non-blocking, so read and write return EAGAIN at once instead of holding up the event loop.
  fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
  if (m_master >= 0) ::close(m_master);
  if (m_slaveHold >= 0) ::close(m_slaveHold);
}

void PtyPair::holdSlave() {
  if (m_slaveHold < 0)
    m_slaveHold = ::open(m_slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
}

bool PtyPair::write(const QByteArray& bytes) {
  qsizetype done = 0;
  QElapsedTimer t;
  t.start();
  while (done < bytes.size() && t.elapsed() < 5000) {
    ssize_t n =
        ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n > 0) {
      done += n;
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    } else {
      // Nothing written yet or an interrupted call: run events for up to 5 ms so the program can
      // drain the pty, then retry.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
  }
  return done == bytes.size();
}

QByteArray PtyPair::read(int minBytes, int timeoutMs) {
  QByteArray out;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeoutMs) {
    char buf[4096];
    ssize_t n = ::read(m_master, buf, sizeof buf);
    if (n > 0) out.append(buf, n);
    // Stops only when enough bytes are in and a read came back empty, so data that keeps arriving
    // is drained first.
    if (out.size() >= minBytes && n <= 0) break;
    if (n <= 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return out;
}

void PtyPair::closeMaster() {
  if (m_master >= 0) ::close(m_master);
  m_master = -1;
}

bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    // The timeout is checked only after a failed predicate, so a predicate that turns true in time
    // returns true.
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}
