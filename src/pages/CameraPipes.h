#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <mutex>

#include "CameraMessages.h"

class QLocalServer;
class QLocalSocket;
class QTimer;

/// Local pipe of this user: the given default plus ORVGS_CAM_PIPE_SUFFIX (so that tests and
/// copies on data folders of their own keep apart), in the user's runtime folder (see
/// orv::cam::userPipePath; the companion finds the same path).
QString cameraPipeName(const char* base);

/// Sends one message to the companion per connection, without ever blocking the caller.
class CameraSender : public QObject {
  Q_OBJECT
 public:
  explicit CameraSender(QString pipeName, QObject* parent = nullptr);
  ~CameraSender() override;
  /// A message is still on its way (the companion has not taken it yet).
  bool pending() const { return m_socket != nullptr; }
  /// The last send that ended reached the companion.
  bool answered() const { return m_answered; }
  /// Starts sending; false, and nothing is sent, while the previous message is still pending.
  bool send(const QByteArray& message);
  /// The last message before the program ends: waits at most timeoutMs, returns the status text.
  QString sendNow(const QByteArray& message, int timeoutMs);

 signals:
  /// The outcome of one send as the status label shows it.
  void finished(const QString& status);

 private:
  void finish(const QString& status);
  void onError();

  QString m_name;
  QLocalSocket* m_socket = nullptr;
  qint64 m_size = 0;
  qint64 m_written = 0;
  bool m_answered = false;
};

/// The latest tracking result with its angle, copied whole under a lock.
struct CameraTrack {
  orv::cam::TrackingResult result;
  float angle = 0;
  quint64 count = 0;  // results taken so far
};

/// Listens on the page's result pipe; lives in the receiver thread.
class CameraReceiver : public QObject {
  Q_OBJECT
 public:
  explicit CameraReceiver(QString pipeName);
  ~CameraReceiver() override;
  /// Takes the pipe name: a live owner makes it fail (error code returned); a socket left
  /// behind by a crashed owner is removed first. 0 on success.
  int listen();
  void stop();
  CameraTrack latest() const;
  /// Takes one read's worth of bytes (the first message in it counts).
  /// Takes the whole results at the front of data (removed from it); the rest waits.
  void takeRead(QByteArray& data);

 signals:
  /// A problem with a client or with listening (the receiver keeps going).
  void problem(const QString& status);

 private:
  void onNewConnection();
  void relisten(int code);
  void watch();

  QString m_name;
  QLocalServer* m_server = nullptr;
  QTimer* m_watch = nullptr;
  bool m_relistening = false;
  mutable std::mutex m_mutex;
  CameraTrack m_track;
};
