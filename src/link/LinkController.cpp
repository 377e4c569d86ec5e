#include "LinkController.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <unistd.h>

#include <cerrno>
#endif

#include "ReceivePath.h"
#include "UpgradeHold.h"

LinkController::LinkController(LinkHost* host, QObject* parent) : QObject(parent) {
  m_services = new LinkServices(host, this);
  setLinkServices(m_services);
  // The pump reads 40 ms after the first byte of a burst, so that a busy line is read in
  // chunks; an upgrade waiting for its acknowledgement gets it at once.
  m_pump = new QTimer(this);
  m_pump->setObjectName("tim_listItem0");
  m_pump->setInterval(40);
  m_pump->setTimerType(Qt::PreciseTimer);
  m_pump->setSingleShot(true);
  connect(m_pump, &QTimer::timeout, this, &LinkController::pump);
  connect(m_services->ComPort1, &QSerialPort::readyRead, this, [this] {
    if (upgradeAwaitingAck() && UPGRADE_FAST_READ.load()) {
      pump();
    } else if (!m_pump->isActive()) {
      m_pump->start();
    }
  });
  m_pump->start();
  connect(m_services, &LinkServices::portLost, this, &LinkController::portLost);
  m_reopenTimer.setObjectName("tim_reopen");
  m_reopenTimer.setInterval(500);
  connect(&m_reopenTimer, &QTimer::timeout, this, &LinkController::reopenStep);
}

LinkController::~LinkController() {
  m_reopenTimer.stop();
  m_pump->stop();
  if (linkServices() == m_services) setLinkServices(nullptr);
}

void LinkController::setState(State s) {
  m_services->Link_OK = s == State::Open;
  if (s == State::Open || s == State::Replaying) m_reopenTimer.stop();
  if (m_state == s) return;
  m_state = s;
  emit stateChanged(s);
}

bool LinkController::open(const QString& port, const QString& baudText) {
  if (m_state == State::Open) return true;
  // Opening the port ends a replay: live bytes and recorded ones must not mix.
  if (m_state == State::Replaying) emit replayEndRequested();
  if (m_state == State::Replaying) return false;
  bool isInt = false;
  const int baud = baudText.trimmed().toInt(&isInt);
  if (!isInt || baud <= 0) {
    if (m_services->host)
      m_services->host->reportError(QStringLiteral("“%1”不是有效的整数波特率。").arg(baudText));
    return false;
  }
  const State before = m_state;
  setState(State::Opening);
  QString failure;
  if (!m_services->openPort(port.trimmed(), baud, &failure)) {
    AddLog(failure);
    // A lost port stays lost (it may still come back); anything else is simply closed.
    setState(before == State::Lost && !m_services->lostPort.isEmpty() ? State::Lost
                                                                      : State::Closed);
    if (m_state == State::Lost) m_reopenTimer.start();
    return false;
  }
  m_port = port.trimmed();
  m_baud = baud;
  setState(State::Open);
  emit opened(m_port, m_baud);
  return true;
}

void LinkController::close() {
  m_services->closePort();
  m_services->lostPort = {};  // closed on purpose: nothing to bring back
  m_reopenTimer.stop();
  const bool wasOpen = m_state == State::Open;
  if (m_state != State::Replaying) setState(State::Closed);
  if (wasOpen) emit closed();
}

QString LinkController::firstUsablePort(const QStringList& names) {
  if (m_state == State::Open) return {};
  QSerialPort probe;
  for (const QString& name : names.mid(0, 20)) {
    probe.setPortName(name);
    if (probe.open(QIODevice::ReadWrite)) {
      probe.close();
      return name;
    }
  }
  return {};
}

void LinkController::portLost(const QString& reason) {
  // The port is gone: the link shows closed at once, so one click opens it again.
  setState(State::Lost);
  emit closed();
  emit lost(reason);
  if (!m_services->lostPort.isEmpty()) m_reopenTimer.start();
}

void LinkController::reopenStep() {
  if (m_state != State::Lost || m_services->lostPort.isEmpty() || (m_isSerial && !m_isSerial())) {
    m_reopenTimer.stop();
    return;
  }
  if (!m_autoReopen) return;
  const orv::PortIdentity& lost = m_services->lostPort;
  QString path;
  if (lost.byPathOnly()) {
    path = lost.findAmong({});
  } else {
    // The list of ports is read only when a device folder changed, and now and then anyway.
    if (!m_deviceFolders.changed(lost.path) && ++m_quietLooks < kLooksBetweenScans) return;
    m_quietLooks = 0;
    path = lost.findAmong(QSerialPortInfo::availablePorts());
  }
  if (path.isEmpty()) return;
  const int baud = m_services->lostBaud;
  // The device node may appear a moment before it opens: try again on the next step, quietly.
  if (!m_services->openPort(path, baud, nullptr)) return;
  m_port = path;
  m_baud = baud;
  setState(State::Open);
  emit opened(path, baud);
  AddLog(QStringLiteral("串口%1已重新接入，已按波特率%2自动打开").arg(path).arg(baud));
}

void LinkController::beginReplay() {
  if (m_state == State::Open) close();
  m_services->setReplaying(true);
  setState(State::Replaying);
}

void LinkController::endReplay() {
  if (m_state != State::Replaying) return;
  m_services->setReplaying(false);
  // A port lost before the replay may come back now.
  if (!m_services->lostPort.isEmpty()) {
    setState(State::Lost);
    m_reopenTimer.start();
  } else {
    setState(State::Closed);
  }
}

void LinkController::pump() {
  m_pump->stop();
  QSerialPort* port = m_services->ComPort1;
  if ((m_isSerial && !m_isSerial()) || !m_receive || !port->isOpen()) {
    setPortWatch(true);
    return;
  }
  // Everything that waits is read, however much piled up while the GUI was busy: the parser
  // takes chunks of any size, so nothing is left behind in the queue. What the port took in
  // already is older than what still waits in the device.
  QByteArray chunk;
  if (const qint64 buffered = port->bytesAvailable(); buffered > 0) chunk = port->read(buffered);
  const bool failed = !readDevice(&chunk);
  // A line that keeps talking at a modest rate is read at the pump's pace, its bytes waiting
  // in the driver in between, instead of waking the program for every few bytes. A quiet line,
  // a fast one (the driver's buffer must never fill), a failing one and an upgrade waiting for
  // answers go back to the port's own watch, whose next byte starts the pump again.
  const bool keepPumping =
      !chunk.isEmpty() && chunk.size() <= kHeldChunkLimit && !failed && !upgradeRunning();
  setPortWatch(!keepPumping);
  if (keepPumping) m_pump->start();
  if (!chunk.isEmpty()) m_receive->feed(chunk, Origin::Live);
}

void LinkController::setPortWatch(bool on) {
#ifdef Q_OS_UNIX
  QSerialPort* port = m_services->ComPort1;
  if (!port->isOpen()) return;
  // The port's own watch of its device: a direct child that reads from the port's handle. A
  // watch of an earlier opening may linger until it is deleted, so all of them are set alike.
  const auto watches = port->findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly);
  for (QSocketNotifier* n : watches)
    if (n->type() == QSocketNotifier::Read && n->socket() == port->handle()) n->setEnabled(on);
#else
  Q_UNUSED(on)
#endif
}

bool LinkController::readDevice(QByteArray* chunk) {
#ifdef Q_OS_UNIX
  const int fd = static_cast<int>(m_services->ComPort1->handle());
  char buffer[16384];
  for (int pass = 0; pass < 256; ++pass) {  // at most 4 MiB a step; the rest waits
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      chunk->append(buffer, static_cast<qsizetype>(got));
      if (static_cast<size_t>(got) < sizeof buffer) return true;
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      // A raw line with nothing waiting reads nothing (or would block); any other failure (the
      // device hung up or vanished) is the port's watch to report.
      return got == 0 || errno == EAGAIN || errno == EWOULDBLOCK;
    }
  }
#else
  Q_UNUSED(chunk)
#endif
  return true;
}
