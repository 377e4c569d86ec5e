#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>

#include "HexText.h"
#include "PortList.h"

class QSerialPort;
class QSocketNotifier;
class QTimer;

enum class T_Link_Model { COM, TCP, UDP };

/// What a send carries. Stick frames go stale: while the line is congested the oldest waiting
/// ones are dropped. Terminal bytes (typed or auto-sent) are refused while the backlog is past
/// its bound. Everything else (PID, firmware) waits for its turn, however long.
enum class SendKind { Data, Stick, Terminal };

/// What the shared services need from the window: the log panel and the error report.
class LinkHost {
 public:
  virtual ~LinkHost() = default;
  virtual void appendLog(const QString& text) = 0;    // log panel, banner, banner timer
  virtual void reportError(const QString& text) = 0;  // the general error report
};

/// State behind the shared services: the port, the link flags and the transmit counter.
/// Lives on the GUI thread; the free functions below may be called from any thread.
class LinkServices : public QObject {
  Q_OBJECT
 public:
  explicit LinkServices(LinkHost* host, QObject* parent = nullptr);
  ~LinkServices() override;

  QSerialPort* ComPort1 = nullptr;
  std::atomic<int64_t> TX_BYTES{0};  // bytes handed to the driver
  std::atomic<bool> Link_OK{false};
  T_Link_Model Link_Model = T_Link_Model::COM;
  LinkHost* host = nullptr;
  /// Called on the GUI thread with every block of bytes handed to the port (session recording).
  std::function<void(const QByteArray&)> onSent;

  /// While a recorded session is replayed nothing is sent; the first refused send says so once.
  void setReplaying(bool on) {
    m_replaying = on;
    m_replayRefusalLogged = false;
  }
  bool replaying() const { return m_replaying; }
  /// True (and logs one line per replay) when a send must be refused because of a replay.
  bool refuseForReplay();

  /// Opens the port with the given name and rate (8N1, no flow control) and drops what the
  /// driver already holds. On failure the port stays closed and *failure says why.
  bool openPort(const QString& name, int baud, QString* failure);
  /// Closes the port; bytes still waiting to go out are dropped.
  void closePort();
  /// Queues the bytes behind those still waiting and hands the driver what it takes now.
  /// False, with the port closed and the loss reported, when the device failed.
  bool send(const QByteArray& bytes, SendKind kind);
  /// The open port failed: remember it for a reopen, close it, log the line, tell the window.
  void lose(const QString& reason, const QString& logLine);
  /// Bytes accepted by send() that the driver has not taken yet.
  qint64 queuedBytes() const;
  /// Stick frames dropped since the line last drained.
  int droppedStickFrames() const { return m_dropped; }
  /// Most bytes that may wait in the program before terminal sends are refused: a few seconds
  /// of line time, at least 1 MiB.
  qint64 backlogLimit() const;
  /// True (and logs one line until the backlog drains) when terminal bytes must be refused.
  bool refuseForBacklog(qint64 more);
  /// Terminal sends were refused and the queue has not drained since (auto-send waits).
  bool backlogged() const { return m_backlogged; }
  /// The port that was open when it was lost, and its rate; empty once the link opens again.
  orv::PortIdentity lostPort;
  int lostBaud = 0;

  /// Most waiting stick frames kept; older ones are dropped when a newer one arrives.
  static constexpr int kMaxQueuedStickFrames = 2;

 signals:
  /// The port vanished or failed while open and was closed (the log says so already).
  void portLost(const QString& reason);

 private:
  struct Outgoing {
    QByteArray bytes;
    qsizetype done = 0;  // bytes of it already written
    SendKind kind = SendKind::Data;
  };
  void onPortError(int error);
  std::atomic<bool> m_replaying{false};
  std::atomic<bool> m_replayRefusalLogged{false};
  bool pumpTx();
  void armTx(bool waitForDriver);
  void stopTx();
  void reportDrops();
  qint64 driverRoom() const;

  std::deque<Outgoing> m_tx;
  QSocketNotifier* m_txNotifier = nullptr;
  QTimer* m_txRetry = nullptr;
  int m_dropped = 0;
  bool m_backlogged = false;
  orv::PortIdentity m_openPort;
  int m_openBaud = 0;
};

/// Registers the services the free functions act on (the main window does this at creation).
void setLinkServices(LinkServices* services);
LinkServices* linkServices();

/// Cancel flag of the worker thread that calls (thread-local); a cancelled worker's sends and
/// log lines are dropped, so a stopped upload sends and logs nothing more.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;
void setCurrentWorkerCancel(CancelFlag cancel);

/// The log line of a port that did not open: the fixed message, the port and the system's
/// reason, with a hint where the reason has a usual cure (error is a QSerialPort error).
QString portOpenFailureLine(const QString& portName, int error, const QString& systemReason);

// The shared services.
QString GetSpecialFolderPath(int csidl);
bool ComClose();
bool ComSend(const QByteArray& bytes, SendKind kind = SendKind::Data);
bool LinkSend(const QByteArray& bytes, SendKind kind = SendKind::Data);
bool SendHexText(const QByteArray& ansiText, bool hex, SendKind kind = SendKind::Data);
QByteArray HexTextToBytes(const QByteArray& ansiText);
void AddLog(const QString& text);
/// Runs job on the link's thread as one piece (directly when called there), so that nothing
/// else is sent between its writes; a worker waits for the result (false once cancelled).
bool runLinkJob(const std::function<bool()>& job);
void OpenUrl(const QString& url);
using orv::DeadZoneLimit;
using orv::MaxOf;

constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_DESKTOPDIRECTORY = 16;
