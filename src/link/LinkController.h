#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "LinkServices.h"
#include "PortList.h"

class ReceivePath;

/// The one owner of the link: the port and its transmit queue (LinkServices), whether the link
/// is open, opening and closing, a port that vanished and its automatic reopening, and the
/// hand-over of the receive path to a session replay. Everyone else reads the state and hears
/// of changes through the signals; nothing else opens, closes or marks the link open.
class LinkController : public QObject {
  Q_OBJECT
 public:
  enum class State { Closed, Opening, Open, Lost, Replaying };
  Q_ENUM(State)

  explicit LinkController(LinkHost* host, QObject* parent = nullptr);
  ~LinkController() override;

  LinkServices& services() { return *m_services; }
  /// Where the serial pump hands what it reads (the receive path).
  void setReceiver(ReceivePath* receive) { m_receive = receive; }
  /// One step of the pump: everything that waits is read and handed on.
  void pump();
  State state() const { return m_state; }
  bool isOpen() const { return m_state == State::Open; }
  /// The port and rate of the open link (or of the last one).
  QString portName() const { return m_port; }
  int baud() const { return m_baud; }

  /// Opens the serial port at the rate as typed. A running replay is ended first. False, with
  /// the reason in the log (a rate that is no number is reported), when it did not open.
  bool open(const QString& port, const QString& baudText);
  /// Closes the link on purpose: nothing to bring back.
  void close();
  /// The first of the names (at most twenty are tried) that opens, or empty.
  QString firstUsablePort(const QStringList& names);

  /// A lost port that comes back is reopened at its rate while this is on.
  void setAutoReopen(bool on) { m_autoReopen = on; }
  /// Only a serial link is reopened; the check tells whether the chosen link kind is serial.
  void setSerialCheck(std::function<bool()> isSerial) { m_isSerial = std::move(isSerial); }
  /// One look for a lost port that came back (the reopen timer's tick).
  void reopenStep();
  const QTimer& reopenTimer() const { return m_reopenTimer; }

  /// A replay takes the receive path: an open link must be closed by then (the replay asks the
  /// user first); nothing is sent and no lost port is reopened until endReplay().
  void beginReplay();
  void endReplay();

 signals:
  void stateChanged(LinkController::State state);
  /// The link opened (by the user or by a reopen); received bytes may come.
  void opened(const QString& port, int baud);
  /// The link closed, on purpose or because the port was lost.
  void closed();
  /// The port vanished or failed while open (the log says so already).
  void lost(const QString& reason);
  /// The user opens the link while a replay runs: the replay must end now.
  void replayEndRequested();

 private:
  void setState(State s);
  void portLost(const QString& reason);
  /// Holds (false) or resumes (true) the port's reaction to each arrival.
  void setPortWatch(bool on);
  /// Appends what waits in the device, without waiting for more; false when the device hung
  /// up or failed.
  bool readDevice(QByteArray* chunk);
  /// Above this many bytes a step the line is read as bytes arrive again: half the line
  /// discipline's 4 KiB buffer, so that a step late by another 40 ms still fits (about
  /// 51 kB/s, 512000 baud).
  static constexpr qsizetype kHeldChunkLimit = 2048;

  LinkServices* m_services = nullptr;
  State m_state = State::Closed;
  QString m_port;
  int m_baud = 0;
  bool m_autoReopen = true;
  std::function<bool()> m_isSerial;
  QTimer m_reopenTimer;
  orv::DeviceFolders m_deviceFolders;
  int m_quietLooks = 0;
  static constexpr int kLooksBetweenScans = 20;  // ten seconds at the reopen timer's pace
  QTimer* m_pump = nullptr;                      // one-shot, started by arriving bytes
  ReceivePath* m_receive = nullptr;
};
