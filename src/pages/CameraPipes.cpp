/*
 * Carries messages between the page and the companion over local sockets. CameraSender opens one
 * connection per message, writes it and reports the outcome through finished. CameraReceiver owns
 * a local server on the result pipe, gathers each client's bytes and keeps the newest whole
 * tracking result under a mutex for the GUI thread. Only one asynchronous send runs at a time:
 * m_socket marks it, and every socket signal checks that it is still current before acting.
 * sendNow is the blocking variant used for a last message, and the receiver checks its server
 * every 250 ms so that it can listen again after a failure.
 */
#include "CameraPipes.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <memory>

#include "CameraPipePath.h"

// The environment suffix is added before the name becomes a per-user path, so any suffix gives a
// separate pipe. encodeName and decodeName carry the name through the local 8-bit file-name
// encoding.
QString cameraPipeName(const char* base) {
  const QString name = QString::fromLatin1(base) + qEnvironmentVariable("ORVGS_CAM_PIPE_SUFFIX");
  return QFile::decodeName(orv::cam::userPipePath(QFile::encodeName(name).toStdString()).c_str());
}

CameraSender::CameraSender(QString pipeName, QObject* parent)
    : QObject(parent), m_name(std::move(pipeName)) {}

CameraSender::~CameraSender() {
  if (m_socket) {
    m_socket->disconnect(this);
    m_socket->abort();
    delete m_socket;
  }
}

bool CameraSender::send(const QByteArray& message) {
  if (m_socket) return false;
  auto* s = new QLocalSocket(this);
  m_socket = s;
  // The counters are reset for each message because bytesWritten arrives in pieces and completion
  // is judged by their sum.
  m_size = message.size();
  m_written = 0;
  // The message is captured by value so that it lives until the connection comes up. A short
  // return from write counts as a failure at once.
  connect(s, &QLocalSocket::connected, this, [this, s, message] {
    // Signals from a socket that finish or sendNow has already let go are ignored by comparing it
    // with m_socket.
    if (s != m_socket) return;
    if (s->write(message) != message.size()) onError();
  });
  connect(s, &QLocalSocket::bytesWritten, this, [this, s](qint64 n) {
    if (s != m_socket) return;
    m_written += n;
    // Example: a 40-byte message written as 32 and then 8 bytes finishes on the second signal with
    // the status "write 40 Bytes".
    if (m_written >= m_size) {
      s->disconnectFromServer();
      // answered() becomes true only here; onError sets it back to false.
      m_answered = true;
      finish(QStringLiteral("write %1 Bytes").arg(m_written));
    }
  });
  connect(s, &QLocalSocket::errorOccurred, this, [this, s] {
    if (s == m_socket) onError();
  });
  s->connectToServer(m_name, QIODevice::ReadWrite);
  return true;
}

void CameraSender::onError() {
  QLocalSocket* s = m_socket;
  const int code = static_cast<int>(s->error());
  QString status;
  // The status depends on how far the send got. A connected or partly written socket is a send
  // failure. No server or a refused connection means nobody listens. Any other error is a failure
  // to set up the connection.
  if (s->state() == QLocalSocket::ConnectedState || m_written > 0) {
    status = QStringLiteral("发送数据失败! %1").arg(code);
  } else if (s->error() == QLocalSocket::ServerNotFoundError ||
             s->error() == QLocalSocket::ConnectionRefusedError) {
    status = QStringLiteral("未发现发送数据连接! %1").arg(code);
  } else {
    status = QStringLiteral("建立发送数据连接失败! %1").arg(code);
  }
  s->abort();
  m_answered = false;
  finish(status);
}

// m_socket is cleared first so that pending() is false and a slot on finished may start the next
// send. Disconnecting stops the lambdas, and deleteLater is used because this can run inside the
// socket's own signal.
void CameraSender::finish(const QString& status) {
  QLocalSocket* s = m_socket;
  m_socket = nullptr;
  s->disconnect(this);
  s->deleteLater();
  emit finished(status);
}

QString CameraSender::sendNow(const QByteArray& message, int timeoutMs) {
  if (m_socket) {  // a stuck send gives way to the last message
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
  }
  // The socket lives on the stack and is closed when the function returns, whatever the outcome.
  QLocalSocket s;
  s.connectToServer(m_name, QIODevice::ReadWrite);
  if (!s.waitForConnected(timeoutMs)) {
    const int code = static_cast<int>(s.error());
    if (s.error() == QLocalSocket::ServerNotFoundError ||
        s.error() == QLocalSocket::ConnectionRefusedError)
      return QStringLiteral("未发现发送数据连接! %1").arg(code);
    return QStringLiteral("建立发送数据连接失败! %1").arg(code);
  }
  // Both the byte count from write and the wait must succeed, or the send counts as failed.
  if (s.write(message) != message.size() || !s.waitForBytesWritten(timeoutMs))
    return QStringLiteral("发送数据失败! %1").arg(static_cast<int>(s.error()));
  s.disconnectFromServer();
  return QStringLiteral("write %1 Bytes").arg(message.size());
}

CameraReceiver::CameraReceiver(QString pipeName) : m_name(std::move(pipeName)) {}

CameraReceiver::~CameraReceiver() { stop(); }

int CameraReceiver::listen() {
  {
    // A program that answers on the name owns it; a socket nobody answers on is stale.
    QLocalSocket probe;
    probe.connectToServer(m_name);
    // If an owner accepts within one second, its address-in-use code is returned and the name is
    // left alone.
    if (probe.waitForConnected(1000)) {
      probe.abort();
      return static_cast<int>(QAbstractSocket::AddressInUseError);
    }
  }
  // Only reached when nobody answered, so removing the old socket file cannot take the name from a
  // running owner.
  QLocalServer::removeServer(m_name);
  // The server and the watch timer are made once and reused by later calls to listen.
  if (!m_server) {
    m_server = new QLocalServer(this);
    connect(m_server, &QLocalServer::newConnection, this, &CameraReceiver::onNewConnection);
  }
  if (!m_server->listen(m_name)) {
    const int code = static_cast<int>(m_server->serverError());
    // A failure that reports code 0 still returns -1, because 0 means success.
    return code ? code : -1;
  }
  // A failed accept closes the server without any signal: look now and then whether it still
  // listens, so that such a failure is reported and mended instead of ending reception.
  if (!m_watch) {
    m_watch = new QTimer(this);
    m_watch->setInterval(250);
    connect(m_watch, &QTimer::timeout, this, &CameraReceiver::watch);
  }
  m_watch->start();
  return 0;
}

void CameraReceiver::watch() {
  // m_relistening keeps the watch from starting a second retry while one is already waiting.
  if (m_server && !m_server->isListening() && !m_relistening)
    relisten(static_cast<int>(m_server->serverError()));
}

void CameraReceiver::stop() {
  if (m_watch) m_watch->stop();
  // Deleting the server and nulling m_server make watch and any waiting retry do nothing.
  if (!m_server) return;
  m_server->close();
  delete m_server;
  m_server = nullptr;
}

void CameraReceiver::onNewConnection() {
  // Drains every waiting connection. Each one gets its own buffer, shared with its lambda, so part
  // of a result waits for the rest on that connection only.
  while (QLocalSocket* s = m_server->nextPendingConnection()) {
    auto pending = std::make_shared<QByteArray>();
    connect(s, &QLocalSocket::readyRead, this, [this, s, pending] {
      *pending += s->readAll();
      takeRead(*pending);
    });
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    connect(s, &QLocalSocket::errorOccurred, this, [this, s](QLocalSocket::LocalSocketError e) {
      // A client going away is the normal end of a session; anything else is reported.
      if (e != QLocalSocket::PeerClosedError)
        emit problem(QStringLiteral("Server 连接失败! %1").arg(static_cast<int>(e)));
      s->deleteLater();
    });
  }
  // After draining, a server error means an accept failed, and the server is reopened.
  if (m_server->serverError() != QAbstractSocket::UnknownSocketError)
    relisten(static_cast<int>(m_server->serverError()));
}

// Reports the error, closes the server and retries after 100 ms. A failed listen schedules another
// retry, so attempts repeat every 100 ms until the name is taken or stop removes the server.
void CameraReceiver::relisten(int code) {
  emit problem(QStringLiteral("Server 连接失败! %1").arg(code));
  m_relistening = true;
  m_server->close();
  QTimer::singleShot(100, this, [this] {
    m_relistening = false;
    // m_server is checked again because stop may have run during the wait.
    if (m_server && !m_server->isListening()) {
      QLocalServer::removeServer(m_name);
      if (!m_server->listen(m_name)) relisten(static_cast<int>(m_server->serverError()));
    }
  });
}

void CameraReceiver::takeRead(QByteArray& data) {
  // Everything that arrived counts, newest last: the page shows the newest whole result.
  std::size_t used = 0;
  // used reports how many bytes at the front were consumed. They are removed, so a partial result
  // stays at the front for the next read.
  auto r = orv::cam::newestTrackingResult(reinterpret_cast<const uint8_t*>(data.constData()),
                                          static_cast<std::size_t>(data.size()), &used);
  data.remove(0, qsizetype(used));
  if (!r) return;
  // The angle is computed before the lock is taken, so that the lock is held only for the copy.
  const float angle = orv::cam::targetAngle(r->x1, r->y1, r->x2, r->y2);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_track.result = *r;
  m_track.angle = angle;
  // count grows by one per read that yielded a result, even when that read held several.
  ++m_track.count;
}

// Returns a copy, so the caller never holds the lock.
CameraTrack CameraReceiver::latest() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_track;
}
