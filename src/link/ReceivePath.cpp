#include "ReceivePath.h"

#include <QDateTime>

#include "BootHandshake.h"
#include "LinkServices.h"

ReceivePath::ReceivePath(AppState& state, QObject* parent)
    : QObject(parent), m_state(state), m_parser(state.tele, *this) {
  m_parser.DATA_ERROR = true;
  m_parser.setAckChannel(&state.ack);
  m_parser.setBootLink(&state.boot);
}

void ReceivePath::addListener(orv::ParserHooks* listener) { m_listeners.push_back(listener); }

void ReceivePath::setMavlinkOn(bool on) {
  // Bytes and sequence numbers from before the switch went off are stale when it comes on.
  if (on && !m_mavlinkOn) m_state.mavlink.restart();
  m_mavlinkOn = on;
}

void ReceivePath::feed(const QByteArray& bytes, Origin origin, int64_t timeUs) {
  if (origin == Origin::Live && m_recorder) timeUs = m_recorder(bytes);
  m_state.rxTimeUs = timeUs > 0 ? timeUs : QDateTime::currentMSecsSinceEpoch() * 1000;
  const int64_t n = bytes.size();
  RX_BYTES += n;
  LAST_RX_COUNT = n;
  m_chunkSkipped = 0;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  m_parser.AnalyseFrames(data, size_t(n));
  int64_t mavBytes = 0, mavHeld = 0;
  if (m_mavlinkOn) {
    orv::MavlinkDecoder& mav = m_state.mavlink;
    const uint64_t before = mav.acceptedBytes;
    mav.MAV_DATA_ANL(data, size_t(n));
    mavBytes = int64_t(mav.acceptedBytes - before);
    mavHeld = int64_t(mav.pending());
    if (mavBytes > 0) m_lastGoodFrame.start();  // a healthy MAVLink line is a healthy line
  }
  // Bytes the frame parser passed over are errors only when they were no MAVLink message
  // either; those the MAVLink decoder still holds may yet become one.
  m_skipBalance += m_chunkSkipped - mavBytes;
  if (m_skipBalance > mavHeld) {
    const int64_t unknown = m_skipBalance - mavHeld;
    m_unknownBytes += unknown;
    m_stepErrors += unknown;
    m_skipBalance = mavHeld;
  }
}

void ReceivePath::reset() {
  m_parser.reset();
  m_lastGoodFrame.invalidate();
  m_skipBalance = 0;
  m_state.tele = orv::Telemetry{};
  m_state.mavlink.restart();
  emit restarted();
}

void ReceivePath::rawCapture(const uint8_t* data, size_t n) {
  for (auto* l : m_listeners) l->rawCapture(data, n);
}

void ReceivePath::skippedByte(uint8_t b) {
  ++m_chunkSkipped;
  for (auto* l : m_listeners) l->skippedByte(b);
}

void ReceivePath::sumError(uint8_t first) {
  if (m_mavlinkOn) {
    // With MAVLink on the line, "AA AA" inside a MAVLink message looks like a frame whose sum
    // fails; the parser passes over that one byte, which is judged like any skipped byte.
    ++m_chunkSkipped;
  } else {
    ++m_sumErrors;
    ++m_stepErrors;
  }
  for (auto* l : m_listeners) l->sumError(first);
}

void ReceivePath::checkedFrame(const uint8_t* frame, size_t len) {
  m_lastGoodFrame.start();
  for (auto* l : m_listeners) l->checkedFrame(frame, len);
}

bool ReceivePath::userFrameEnabled(int k) {
  for (auto* l : m_listeners)
    if (l->userFrameEnabled(k)) return true;
  return false;
}

void ReceivePath::userFrame(const uint8_t* frame, size_t len) {
  m_lastGoodFrame.start();
  for (auto* l : m_listeners) l->userFrame(frame, len);
}

void ReceivePath::csvTrigger(orv::CsvTrigger which) {
  for (auto* l : m_listeners) l->csvTrigger(which);
}

void ReceivePath::pidFrame(int n, const int16_t (&values)[9]) {
  for (auto* l : m_listeners) l->pidFrame(n, values);
}

void ReceivePath::bootAnswered() {
  BootHandshake::answer();
  for (auto* l : m_listeners) l->bootAnswered();
}

void ReceivePath::bootBoardInfo(const uint8_t* chars, size_t n) {
  for (auto* l : m_listeners) l->bootBoardInfo(chars, n);
  AddLog(BootHandshake::boardInfoText(chars, n));
}

void ReceivePath::bootBootInfo(const uint8_t* chars, size_t n) {
  for (auto* l : m_listeners) l->bootBootInfo(chars, n);
  AddLog(BootHandshake::bootInfoText(chars, n));
}
