#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <deque>
#include <functional>
#include <vector>

#include "AppState.h"
#include "FrameParser.h"

/// Where a chunk of received bytes comes from.
enum class Origin { Live, Replay };

/// The one road of received bytes: counters, the frame parser, the MAVLink decoder and the
/// hand-off to whoever listens (the pages). The serial pump and the session replay both feed
/// it; it never opens a dialog, waits or touches a file itself.
class ReceivePath : public QObject, private orv::ParserHooks {
  Q_OBJECT
 public:
  explicit ReceivePath(AppState& state, QObject* parent = nullptr);

  /// Listeners get every hook of the parser in the order they were added. Each answers only
  /// what concerns it (the hooks have do-nothing defaults).
  void addListener(orv::ParserHooks* listener);
  /// Live bytes are handed here first and get their arrival time from it (the session
  /// recorder); without one, or when it returns 0, the time is now.
  void setLiveRecorder(std::function<int64_t(const QByteArray&)> recorder) {
    m_recorder = std::move(recorder);
  }

  /// One chunk through the whole path. timeUs: when it arrived (µs since 1970), for replayed
  /// bytes; live bytes are timed by the recorder.
  void feed(const QByteArray& bytes, Origin origin, int64_t timeUs = 0);
  /// Forgets partial frames and the decoded telemetry (a replay seeks or starts).
  void reset();

  void setSumCheck(bool on) { m_parser.setSumCheck(on); }
  void setMavlinkOn(bool on);
  bool mavlinkOn() const { return m_mavlinkOn; }

  orv::FrameParser& parser() { return m_parser; }
  /// Time since the last frame whose sum held or the last MAVLink message (invalid: none).
  const QElapsedTimer& lastGoodFrame() const { return m_lastGoodFrame; }
  /// Errors since the last call (frames whose sum failed, bytes that began nothing).
  int64_t takeStepErrors() { return std::exchange(m_stepErrors, 0); }
  int64_t sumErrorCount() const { return m_sumErrors; }
  int64_t unknownByteCount() const { return m_unknownBytes; }
  /// Clears the byte counters ("清除缓存").
  void clearCounters() {
    RX_BYTES = 0;
    LAST_RX_COUNT = 0;
  }

  int64_t RX_BYTES = 0;  // 64 bits: a 2 Mbaud link passes 2 GiB in three hours
  int64_t LAST_RX_COUNT = 0;

 signals:
  /// The decoded state was forgotten (listeners that keep tracks start them over).
  void restarted();

 private:
  // What the parser reports, counted here and passed on to the listeners.
  void rawCapture(const uint8_t* data, size_t n) override;
  void skippedByte(uint8_t b) override;
  void sumError(uint8_t first) override;
  void checkedFrame(const uint8_t* frame, size_t len) override;
  bool userFrameEnabled(int k) override;
  void userFrame(const uint8_t* frame, size_t len) override;
  void csvTrigger(orv::CsvTrigger which) override;
  void pidFrame(int n, const int16_t (&values)[9]) override;
  void bootAnswered() override;
  void bootBoardInfo(const uint8_t* chars, size_t n) override;
  void bootBootInfo(const uint8_t* chars, size_t n) override;

  AppState& m_state;
  orv::FrameParser m_parser;
  std::vector<orv::ParserHooks*> m_listeners;
  std::function<int64_t(const QByteArray&)> m_recorder;
  bool m_mavlinkOn = false;
  QElapsedTimer m_lastGoodFrame;
  int64_t m_sumErrors = 0, m_unknownBytes = 0;
  int64_t m_stepErrors = 0;    // errors since the last takeStepErrors()
  int64_t m_chunkSkipped = 0;  // bytes the frame parser skipped in the chunk being parsed
  int64_t m_skipBalance = 0;   // skipped bytes not yet judged against MAVLink messages
};
