#pragma once
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "FrameParser.h"
#include "LinkServices.h"
#include "ManualResetEvent.h"
#include "ParserHooks.h"
#include "Telemetry.h"

/// The link of a command-line tool: the program's LinkServices with a host of the tool's own
/// (log lines go to a callback), one serial port at a time, and the program's receive parser
/// fed from it, which signals acknowledgements and the boot loader's answers as in the window.
class ToolLink : public QObject, public LinkHost, public orv::ParserHooks {
  Q_OBJECT
 public:
  using LogSink = std::function<void(const QString&)>;
  explicit ToolLink(LogSink log, QObject* parent = nullptr);
  ~ToolLink() override;

  enum class Open { Ok, NoDevice, Failed };
  /// Opens port at baud; on failure *why says so in one line.
  Open open(const QString& port, int baud, QString* why);
  void close();
  bool isOpen() const;
  /// Why the port was lost while open (empty while it was not).
  QString lostReason() const { return m_lost; }

  orv::AckChannel& ack() { return m_ack; }
  orv::BootLinkState& boot() { return m_boot; }
  LinkServices& services() { return *m_services; }

  // LinkHost
  void appendLog(const QString& text) override;
  void reportError(const QString& text) override;

  // ParserHooks
  void pidFrame(int n, const int16_t (&values)[9]) override;
  void bootAnswered() override;
  void bootBoardInfo(const uint8_t* chars, size_t n) override;
  void bootBootInfo(const uint8_t* chars, size_t n) override;

 signals:
  void portLost(const QString& reason);
  void bootLinked();
  void boardText(const QString& text);
  void bootText(const QString& text);
  void pidFrameRead(int n, const std::array<int16_t, 9>& values);

 private:
  void readPort();

  LogSink m_log;
  std::unique_ptr<LinkServices> m_services;
  orv::Telemetry m_tele;
  orv::AckChannel m_ack;
  orv::BootLinkState m_boot;
  orv::FrameParser m_parser;
  QString m_port;
  int m_baud = 0;
  QString m_lost;
};
