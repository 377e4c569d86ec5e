#pragma once
#include <gtest/gtest.h>

#include <QSerialPort>
#include <QStringList>
#include <functional>
#include <memory>

#include "Envelope.h"
#include "FakeHost.h"
#include "FrameParser.h"
#include "LinkServices.h"
#include "PtyPair.h"

/// The window's side of the shared services: the log is a list of lines.
class TestLinkHost : public LinkHost {
 public:
  void appendLog(const QString& text) override {
    log << text;
    if (onLog) onLog(text);
  }
  void reportError(const QString& text) override { errors << text; }

  QStringList log;
  QStringList errors;
  std::function<void(const QString&)> onLog;  // runs on the GUI thread as each line comes in
};

/// Hands downlink PID frames on, as the main window's parser hook does for the settings page.
class PidFrameHooks : public orv::ParserHooks {
 public:
  void pidFrame(int n, const int16_t (&values)[9]) override {
    if (onPidFrame) onPidFrame(n, values);
  }
  std::function<void(int, const int16_t (&)[9])> onPidFrame;
};

/// An open link to a scripted flight controller. The program's port is the pty's slave side,
/// opened at 115200 baud; every byte it receives goes through a FrameParser into the
/// FakeHost's state, so acknowledgements reach its AckChannel exactly as in the program. The
/// test plays the flight controller on the master side: pumpPeer() splits what the program
/// sent into uplink frames and hands each to onFrame.
class AckLinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    services = std::make_unique<LinkServices>(&linkHost);
    setLinkServices(services.get());
    parser = std::make_unique<orv::FrameParser>(host.state().tele, hooks);
    parser->setAckChannel(&host.state().ack);
    QString failure;
    ASSERT_TRUE(services->openPort(pty.slavePath(), 115200, &failure)) << failure.toStdString();
    services->Link_OK = true;
    QObject::connect(services->ComPort1, &QSerialPort::readyRead, services.get(), [this] {
      const QByteArray chunk = services->ComPort1->readAll();
      parser->AnalyseFrames(reinterpret_cast<const uint8_t*>(chunk.constData()), chunk.size());
    });
  }

  void TearDown() override {
    ComClose();
    setLinkServices(nullptr);
  }

  /// Reads what the program has written so far and passes on every complete frame.
  void pumpPeer() {
    m_pending += pty.read(0, 1000);
    for (;;) {
      const int start = m_pending.indexOf("\xAA\xAF");
      if (start < 0 || m_pending.size() < start + 4) break;
      const int size = static_cast<uint8_t>(m_pending[start + 3]) + orv::kFrameOverhead;
      if (m_pending.size() < start + size) break;
      const QByteArray frame = m_pending.mid(start, size);
      m_pending.remove(0, start + size);
      frames << frame;
      if (onFrame) onFrame(frame);
    }
  }

  /// Runs the event loop and the peer until pred() holds or timeoutMs passed.
  bool waitFor(const std::function<bool()>& pred, int timeoutMs = 3000) {
    return waitUntil(
        [&] {
          pumpPeer();
          return pred();
        },
        timeoutMs);
  }

  /// Sends the acknowledgement frame AA AA F0 03 BA hi lo sum.
  void ack(uint16_t value) {
    const std::vector<uint8_t> f = orv::buildDownlink(
        0xF0, {0xBA, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)});
    ASSERT_TRUE(pty.write(QByteArray(reinterpret_cast<const char*>(f.data()), f.size())));
  }
  /// Acknowledges a frame the way a healthy flight controller does: BA 00 sum.
  void ackFrame(const QByteArray& frame) { ack(static_cast<uint8_t>(frame.back())); }

  /// Sends a downlink frame with the given function and payload.
  void sendDownlink(uint8_t fn, const std::vector<uint8_t>& payload) {
    const std::vector<uint8_t> f = orv::buildDownlink(fn, payload);
    ASSERT_TRUE(pty.write(QByteArray(reinterpret_cast<const char*>(f.data()), f.size())));
  }

  /// Puts a downlink frame through the parser at this very moment, as if the receive pump had
  /// just read it, for tests that need an exact ordering against the program's own steps.
  void receiveNow(uint8_t fn, const std::vector<uint8_t>& payload) {
    const std::vector<uint8_t> f = orv::buildDownlink(fn, payload);
    parser->AnalyseFrames(f.data(), f.size());
  }

  QStringList& log() { return linkHost.log; }

  PtyPair pty;
  TestLinkHost linkHost;
  FakeHost host;
  PidFrameHooks hooks;
  std::unique_ptr<LinkServices> services;
  std::unique_ptr<orv::FrameParser> parser;
  QList<QByteArray> frames;  // every uplink frame the peer has received, in order
  std::function<void(const QByteArray&)> onFrame;

 private:
  QByteArray m_pending;
};
