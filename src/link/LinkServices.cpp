#include "LinkServices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QSerialPort>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <condition_variable>
#include <memory>
#include <mutex>

#ifdef Q_OS_LINUX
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
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool result = false;
  };
  auto shared = std::make_shared<Shared>();
  CancelFlag cancel = t_cancel;
  QMetaObject::invokeMethod(
      g_services,
      [shared, cancel, fn]() {
        bool r = (cancel && cancel->load()) ? false : fn();
        {
          std::lock_guard<std::mutex> lock(shared->m);
          shared->result = r;
          shared->done = true;
        }
        shared->cv.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(shared->m);
  while (!shared->done) {
    shared->cv.wait_for(lock, std::chrono::milliseconds(20));
    if (!shared->done && cancel && cancel->load()) return false;
  }
  return shared->result;
}
}  // namespace

LinkServices::LinkServices(LinkHost* h, QObject* parent) : QObject(parent), host(h) {
  ComPort1 = new QSerialPort(this);
  ComPort1->setObjectName("ComPort1");
  connect(ComPort1, &QSerialPort::errorOccurred, this,
          [this](QSerialPort::SerialPortError e) { onPortError(static_cast<int>(e)); });
}

LinkServices::~LinkServices() {
  if (g_services == this) g_services = nullptr;
}

void LinkServices::onPortError(int error) {
  // A vanished device (USB unplugged, peer hung up) shows as a resource error, or as a read
  // error that repeats on every notification: close at once so that nothing spins, and say so.
  // The link flag is left to the user's button.
  if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) ||
      !ComPort1->isOpen())
    return;
  const QString reason = error == QSerialPort::ResourceError ? QStringLiteral("设备已移除")
                                                             : QStringLiteral("读取出错");
  const QString name = ComPort1->portName();
  ComPort1->close();
  AddLog(QStringLiteral("串口%1已断开（%2），请检查连接后重新打开。").arg(name, reason));
  emit portLost(reason);
}

bool LinkServices::refuseForReplay() {
  if (!m_replaying) return false;
  if (!m_replayRefusalLogged.exchange(true))
    AddLog(QStringLiteral("正在回放会话：不向串口发送数据"));
  return true;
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
      line += QStringLiteral(" 提示：串口可能正被其他程序使用。");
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

void ComScan() {
  if (!g_services || !g_services->host) return;
  LinkHost* host = g_services->host;
  QSerialPort* port = g_services->ComPort1;
  const int tries = std::min(20, host->comNameCount());
  for (int i = 0; i < tries; ++i) {
    host->selectComName(i);
    port->setPortName(host->comNameText());
    if (port->open(QIODevice::ReadWrite)) {
      port->close();
      return;
    }
    if (i == tries - 1) host->setComNameText(QStringLiteral("无可用串口!"));
  }
  if (tries == 0) host->setComNameText(QStringLiteral("无可用串口!"));
}

bool ComOpen() {
  if (!g_services) return false;
  QSerialPort* port = g_services->ComPort1;
  if (port->isOpen()) return true;
  const QString baudText = g_services->host->baudText().trimmed();
  bool isInt = false;
  const int baud = baudText.toInt(&isInt);
  if (!isInt || baud <= 0) {
    g_services->host->reportError(
        QStringLiteral("“%1”不是有效的整数波特率。").arg(g_services->host->baudText()));
    return false;
  }
  // No size limit on the read buffer: the driver's queue must never overflow while the
  // program is busy, the pump empties it every step.
  port->setReadBufferSize(0);
  port->setPortName(g_services->host->comNameText().trimmed());
  port->setBaudRate(baud);
  port->setDataBits(QSerialPort::Data8);
  port->setParity(QSerialPort::NoParity);
  port->setStopBits(QSerialPort::OneStop);
  port->setFlowControl(QSerialPort::NoFlowControl);
  if (!port->open(QIODevice::ReadWrite)) {
    AddLog(portOpenFailureLine(g_services->host->comNameText().trimmed(), port->error(),
                               port->errorString()));
    return false;
  }
  // Some drivers (pseudo-terminals) do not have modem lines; that is no failure.
  port->setDataTerminalReady(false);
  port->setRequestToSend(false);
  port->clearError();
  // Drop what the driver already holds.
  port->clear(QSerialPort::Input);
  port->readAll();
  return true;
}

bool ComClose() {
  if (g_services && g_services->ComPort1->isOpen()) g_services->ComPort1->close();
  return true;
}

bool ComSend(const QByteArray& bytes) {
  if (!g_services) return false;
  if (!onServicesThread()) return runOnGuiThread([bytes] { return ComSend(bytes); });
  QSerialPort* port = g_services->ComPort1;
  if (!port->isOpen()) return false;
  port->clearError();
  const qint64 n = port->write(bytes);
  bool ok = n == bytes.size();
  if (ok) {
    port->flush();  // hand it to the driver now; errors show up right here
    const auto err = port->error();
    ok = err != QSerialPort::WriteError && err != QSerialPort::ResourceError &&
         err != QSerialPort::NotOpenError;
  }
  if (!ok) {
    ComClose();
    AddLog(QStringLiteral("发送失败,请检查串口!!"));
    return false;
  }
  g_services->TX_BYTES += bytes.size();
  if (g_services->onSent) g_services->onSent(bytes);
  return true;
}

bool LinkSend(const QByteArray& bytes) {
  if (!g_services || cancelled()) return false;
  if (g_services->refuseForReplay()) return false;
  if (!g_services->Link_OK || g_services->Link_Model != T_Link_Model::COM) return false;
  return ComSend(bytes);
}

QByteArray HexTextToBytes(const QByteArray& ansiText) {
  std::vector<uint8_t> b = orv::HexTextToBytes(ansiText.toStdString());
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

bool SendHexText(const QByteArray& ansiText, bool hex) {
  const QByteArray bytes = hex ? HexTextToBytes(ansiText) : ansiText;
  if (LinkSend(bytes)) return true;
  if (g_services && g_services->replaying()) return false;  // said once already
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
