#include "LinkServices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <memory>

#include "LinkWorker.h"
#include "PortHolders.h"

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {
LinkServices* g_services = nullptr;
thread_local CancelFlag t_cancel;

bool cancelled() { return t_cancel && t_cancel->load(); }

bool onServicesThread() { return g_services && QThread::currentThread() == g_services->thread(); }

/// Runs fn on the GUI thread and waits for its result without ever blocking the GUI thread:
/// a cancelled worker stops waiting at once.
template <typename Fn>
bool runOnGuiThread(Fn fn) {
  bool result = false;
  return callOnThreadOf(g_services, t_cancel, fn, &result) && result;
}
}  // namespace

LinkServices::LinkServices(LinkHost* h, QObject* parent) : QObject(parent), host(h) {
  ComPort1 = new QSerialPort(this);
  ComPort1->setObjectName("ComPort1");
  connect(ComPort1, &QSerialPort::errorOccurred, this,
          [this](QSerialPort::SerialPortError e) { onPortError(static_cast<int>(e)); });
  // Whoever closes the port, the writer lets go of it first.
  connect(ComPort1, &QSerialPort::aboutToClose, this, &LinkServices::stopTx);
  m_txRetry = new QTimer(this);
  m_txRetry->setSingleShot(true);
  m_txRetry->setTimerType(Qt::PreciseTimer);
  connect(m_txRetry, &QTimer::timeout, this, [this] {
    if (!pumpTx()) lose(QStringLiteral("写入出错"), QStringLiteral("发送失败,请检查串口!!"));
  });
#ifndef Q_OS_UNIX
  connect(ComPort1, &QSerialPort::bytesWritten, this, [this] {
    if (!m_tx.empty() && !pumpTx())
      lose(QStringLiteral("写入出错"), QStringLiteral("发送失败,请检查串口!!"));
  });
#endif
}

LinkServices::~LinkServices() {
  m_dropped = 0;
  stopTx();
  if (g_services == this) g_services = nullptr;
}

void LinkServices::onPortError(int error) {
  // A vanished device (USB unplugged, peer hung up) shows as a resource error, or as a read
  // error that repeats on every notification: close at once so that nothing spins, and say so.
  // (This program writes around the port object on Unix, so a full transmit queue never
  // shows up here as a resource error.)
  if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) ||
      !ComPort1->isOpen())
    return;
  const QString reason = error == QSerialPort::ResourceError ? QStringLiteral("设备已移除")
                                                             : QStringLiteral("读取出错");
  lose(reason, QStringLiteral("串口%1已断开（%2），请检查连接后重新打开。")
                   .arg(ComPort1->portName(), reason));
}

void LinkServices::lose(const QString& reason, const QString& logLine) {
  if (!ComPort1->isOpen()) return;
  lostPort = m_openPort;
  lostBaud = m_openBaud;
  closePort();
  AddLog(logLine);
  emit portLost(reason);
}

bool LinkServices::refuseForReplay() {
  if (!m_replaying) return false;
  if (!m_replayRefusalLogged.exchange(true))
    AddLog(QStringLiteral("正在回放会话：不向串口发送数据"));
  return true;
}

bool LinkServices::openPort(const QString& name, int baud, QString* failure) {
  QSerialPort* port = ComPort1;
  // No size limit on the read buffer: the driver's queue must never overflow while the
  // program is busy, the pump empties it every step.
  port->setReadBufferSize(0);
  port->setPortName(name);
  port->setBaudRate(baud);
  port->setDataBits(QSerialPort::Data8);
  port->setParity(QSerialPort::NoParity);
  port->setStopBits(QSerialPort::OneStop);
  port->setFlowControl(QSerialPort::NoFlowControl);
  if (!port->open(QIODevice::ReadWrite)) {
    if (failure) *failure = portOpenFailureLine(name, port->error(), port->errorString());
    return false;
  }
  // Some drivers (pseudo-terminals) do not have modem lines; that is no failure.
  port->setDataTerminalReady(false);
  port->setRequestToSend(false);
  port->clearError();
  // Drop what the driver already holds.
  port->clear(QSerialPort::Input);
  port->readAll();
  const QString path =
#ifdef Q_OS_WIN
      name;
#else
      name.startsWith('/') ? name : QStringLiteral("/dev/") + name;
#endif
  m_openPort = orv::PortIdentity::of(path, QSerialPortInfo::availablePorts());
  m_openBaud = baud;
  lostPort = {};
  lostBaud = 0;
  return true;
}

void LinkServices::closePort() {
  stopTx();
  if (ComPort1->isOpen()) ComPort1->close();
}

qint64 LinkServices::queuedBytes() const {
  qint64 n = 0;
  for (const Outgoing& o : m_tx) n += o.bytes.size() - o.done;
  return n;
}

qint64 LinkServices::backlogLimit() const {
  constexpr qint64 kSeconds = 3;
  const qint64 rate = ComPort1->isOpen() ? ComPort1->baudRate() / 10 : 0;
  return std::max<qint64>(1 << 20, rate * kSeconds);
}

bool LinkServices::refuseForBacklog(qint64 more) {
  if (queuedBytes() + more <= backlogLimit()) return false;
  if (!m_backlogged) {
    m_backlogged = true;
    AddLog(QStringLiteral(
               "发送队列已满（%1 KiB等待发送，对方可能停止了接收）：终端数据暂不发送，自动发送暂停")
               .arg(queuedBytes() / 1024));
  }
  return true;
}

qint64 LinkServices::driverRoom() const {
  // Keep no more than about 100 ms of line time in the driver, so that what waits stays here,
  // where stale stick frames can still be dropped (a 4 KB driver queue is 4 s at 9600 baud).
  const qint64 limit = std::max<qint64>(256, ComPort1->baudRate() / 10 / 10);
#ifdef Q_OS_UNIX
#ifdef TIOCOUTQ
  int waiting = 0;
  if (::ioctl(ComPort1->handle(), TIOCOUTQ, &waiting) == 0) return limit - waiting;
#endif
  return limit;
#else
  return limit - ComPort1->bytesToWrite();
#endif
}

bool LinkServices::send(const QByteArray& bytes, SendKind kind) {
  if (!ComPort1->isOpen()) return false;
  if (bytes.isEmpty()) return true;
  if (kind == SendKind::Stick && !m_tx.empty()) {
    // The newest stick frames matter; the oldest that have not started go.
    int waiting = 0;
    for (const Outgoing& o : m_tx)
      if (o.kind == SendKind::Stick && o.done == 0) ++waiting;
    for (auto it = m_tx.begin(); it != m_tx.end() && waiting >= kMaxQueuedStickFrames;) {
      if (it->kind == SendKind::Stick && it->done == 0) {
        it = m_tx.erase(it);
        --waiting;
        ++m_dropped;
      } else {
        ++it;
      }
    }
  }
  m_tx.push_back({bytes, 0, kind});
  if (m_tx.size() > 1) return true;  // the writer is waiting for the driver already
  return pumpTx();
}

bool LinkServices::pumpTx() {
  if (!ComPort1->isOpen()) return false;
  while (!m_tx.empty()) {
    Outgoing& o = m_tx.front();
    const qint64 room = driverRoom();
    if (room <= 0) {
      armTx(false);
      return true;
    }
    const qint64 chunk = std::min<qint64>(room, o.bytes.size() - o.done);
#ifdef Q_OS_UNIX
    const ssize_t n =
        ::write(ComPort1->handle(), o.bytes.constData() + o.done, static_cast<size_t>(chunk));
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      armTx(true);  // the driver's queue is full: wait until it takes more
      return true;
    }
    if (n <= 0) return false;  // the device failed
#else
    const qint64 n = ComPort1->write(o.bytes.constData() + o.done, chunk);
    if (n < 0) return false;
#endif
    // What the driver took is what went out (a session records it as sent now).
    if (onSent) onSent(n == o.bytes.size() ? o.bytes : o.bytes.mid(o.done, n));
    o.done += n;
    TX_BYTES += n;
    if (o.done == o.bytes.size()) m_tx.pop_front();
  }
  if (m_txNotifier) m_txNotifier->setEnabled(false);
  reportDrops();
  if (m_backlogged) {
    m_backlogged = false;
    AddLog(QStringLiteral("发送队列已清空，终端发送恢复"));
  }
  return true;
}

void LinkServices::armTx(bool waitForDriver) {
#ifdef Q_OS_UNIX
  if (waitForDriver) {
    if (!m_txNotifier) {
      m_txNotifier = new QSocketNotifier(ComPort1->handle(), QSocketNotifier::Write, this);
      connect(m_txNotifier, &QSocketNotifier::activated, this, [this] {
        m_txNotifier->setEnabled(false);
        if (!pumpTx()) lose(QStringLiteral("写入出错"), QStringLiteral("发送失败,请检查串口!!"));
      });
    }
    m_txNotifier->setEnabled(true);
    return;
  }
#else
  Q_UNUSED(waitForDriver);
#endif
  // The driver holds enough for now: look again shortly.
  if (!m_txRetry->isActive()) m_txRetry->start(10);
}

void LinkServices::stopTx() {
  if (m_txNotifier) {
    // May run inside the notifier's own signal (a write failed): let it go later.
    m_txNotifier->setEnabled(false);
    m_txNotifier->deleteLater();
    m_txNotifier = nullptr;
  }
  if (m_txRetry) m_txRetry->stop();
  m_tx.clear();
  m_backlogged = false;
  reportDrops();
}

void LinkServices::reportDrops() {
  if (m_dropped == 0) return;
  const int n = std::exchange(m_dropped, 0);
  AddLog(QStringLiteral("发送队列拥堵：丢弃了%1个过时的摇杆帧").arg(n));
}

QString portOpenFailureLine(const QString& portName, int error, const QString& systemReason) {
  QString line = QStringLiteral("串口打开失败...（%1：%2）").arg(portName, systemReason);
#ifdef Q_OS_LINUX
  if (error == QSerialPort::PermissionError) {
    // Qt reports a port held by another program the same way; only a refused device file
    // means the group is missing.
    const QString path = portName.startsWith('/') ? portName : QStringLiteral("/dev/") + portName;
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0)
      line += QStringLiteral(
          " 提示：当前用户无权访问串口，请执行 sudo usermod -aG dialout $USER 后重新登录。");
    else
      line += ' ' + busyPortHint(path);
  }
#else
  Q_UNUSED(error);
#endif
  return line;
}

void setLinkServices(LinkServices* services) { g_services = services; }
LinkServices* linkServices() { return g_services; }
void setCurrentWorkerCancel(CancelFlag cancel) { t_cancel = std::move(cancel); }

QString GetSpecialFolderPath(int csidl) {
  // Tests (and users who want another place) can move the folders with environment variables.
  if (csidl == CSIDL_PERSONAL) {
    QByteArray env = qgetenv("ORVGS_DOCUMENTS");
    if (!env.isEmpty()) return QDir::cleanPath(QString::fromLocal8Bit(env));
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  }
  if (csidl == CSIDL_DESKTOPDIRECTORY) {
    QByteArray env = qgetenv("ORVGS_DESKTOP");
    if (!env.isEmpty()) return QDir::cleanPath(QString::fromLocal8Bit(env));
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
  }
  return QString();
}

bool ComClose() {
  if (g_services) g_services->closePort();
  return true;
}

bool ComSend(const QByteArray& bytes, SendKind kind) {
  if (!g_services) return false;
  if (!onServicesThread()) return runOnGuiThread([bytes, kind] { return ComSend(bytes, kind); });
  if (!g_services->ComPort1->isOpen()) return false;
  if (kind == SendKind::Terminal && g_services->refuseForBacklog(bytes.size())) return false;
  // A full transmit queue only makes the bytes wait; a failing device closes the link.
  if (g_services->send(bytes, kind)) return true;
  g_services->lose(QStringLiteral("写入出错"), QStringLiteral("发送失败,请检查串口!!"));
  return false;
}

bool LinkSend(const QByteArray& bytes, SendKind kind) {
  if (!g_services || cancelled()) return false;
  if (g_services->refuseForReplay()) return false;
  if (!g_services->Link_OK || g_services->Link_Model != T_Link_Model::COM) return false;
  return ComSend(bytes, kind);
}

QByteArray HexTextToBytes(const QByteArray& ansiText) {
  std::vector<uint8_t> b = orv::HexTextToBytes(ansiText.toStdString());
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

bool SendHexText(const QByteArray& ansiText, bool hex, SendKind kind) {
  const QByteArray bytes = hex ? HexTextToBytes(ansiText) : ansiText;
  if (LinkSend(bytes, kind)) return true;
  if (g_services && g_services->replaying()) return false;  // said once already
  if (g_services && g_services->backlogged() && g_services->Link_OK) return false;  // said once
  AddLog(QStringLiteral("发送失败,请检查串口!!"));
  return false;
}

void AddLog(const QString& text) {
  if (!g_services || !g_services->host || cancelled()) return;
  if (onServicesThread()) {
    g_services->host->appendLog(text);
    return;
  }
  // Lines from worker threads are queued in order to the GUI thread.
  CancelFlag cancel = t_cancel;
  QMetaObject::invokeMethod(
      g_services,
      [text, cancel] {
        if (g_services && g_services->host && !(cancel && cancel->load()))
          g_services->host->appendLog(text);
      },
      Qt::QueuedConnection);
}

bool runLinkJob(const std::function<bool()>& job) {
  if (!g_services || cancelled()) return false;
  if (onServicesThread()) return job();
  return runOnGuiThread(job);
}

void OpenUrl(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }
