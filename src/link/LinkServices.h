#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

#include "HexText.h"

class QSerialPort;

enum class T_Link_Model { COM, TCP, UDP };

/// What the shared services need from the main window: the port-name and baud boxes and the
/// log panel. The main window implements it and registers itself with setLinkHost().
class LinkHost {
 public:
  virtual ~LinkHost() = default;
  virtual QString comNameText() const = 0;
  virtual QString baudText() const = 0;
  virtual int comNameCount() const = 0;
  virtual void selectComName(int index) = 0;  // selects the entry; its text becomes the text
  virtual void setComNameText(const QString& text) = 0;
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
  std::atomic<int64_t> TX_BYTES{0};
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

 signals:
  /// The port vanished while open (USB unplugged) and was closed.
  void portLost(const QString& reason);

 private:
  void onPortError(int error);
  std::atomic<bool> m_replaying{false};
  std::atomic<bool> m_replayRefusalLogged{false};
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
void ComScan();
bool ComOpen();
bool ComClose();
bool ComSend(const QByteArray& bytes);
bool LinkSend(const QByteArray& bytes);
bool SendHexText(const QByteArray& ansiText, bool hex);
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
