#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MavlinkV1.h"

namespace orv {

/// Receives what the decoder accepted, message by message (for tools that print them).
class MavlinkListener {
 public:
  virtual ~MavlinkListener() = default;
  /// msg: the whole message, start byte to checksum; lost: what it added to the loss count.
  virtual void mavlinkMessage(const uint8_t* msg, size_t len, int lost) = 0;
};

/// MAVLink v1 stream decoder for HEARTBEAT, OPTICAL_FLOW and OPTICAL_FLOW_RAD: finds messages
/// in chunks of any size (a message may be split anywhere), accepts a message only when its
/// id, length and checksum (with the kind's CRC_EXTRA) agree, keeps the last optical-flow
/// records and counts lost messages from the sequence numbers.
class MavlinkDecoder {
 public:
  /// Every byte of the chunk is looked at; what may begin a message waits for the next chunk.
  void MAV_DATA_ANL(const uint8_t* data, size_t n);
  /// Forgets the waiting bytes and the sequence number: the next message only sets it again
  /// (after the decoder was switched off, the messages in between were never seen).
  void restart();
  /// The 100 ms step of the signal bar: lowers a positive loss count by 2 (not below 0).
  void decay();
  /// Signal bar in percent: 100 − losses, full when the count is negative, 0 above 100 losses.
  int barPercent() const;

  void setListener(MavlinkListener* listener) { m_listener = listener; }

  uint8_t mav_last_seq = 0;
  int64_t MAV_DATA_LOST = 0;
  T_mavlink_optical_flow MAV_DATA_optical_flow;
  T_mavlink_optical_flow_rad MAV_DATA_optical_flow_rad;
  /// Messages accepted since creation (the page's link-state check watches it move).
  uint64_t accepted = 0;
  /// Bytes of the messages accepted since creation (the error light does not count them).
  uint64_t acceptedBytes = 0;
  /// Bytes waiting for the rest of a message: fewer than one longest message.
  size_t pending() const { return m_buf.size(); }

 private:
  void accept(const uint8_t* msg, const MavlinkKind& kind);

  std::vector<uint8_t> m_buf;
  bool m_haveSeq = false;
  MavlinkListener* m_listener = nullptr;
};

/// Payload decoders (little-endian fields at their payload offsets).
T_mavlink_optical_flow decodeOpticalFlow(const uint8_t* payload);
T_mavlink_optical_flow_rad decodeOpticalFlowRad(const uint8_t* payload);
T_mavlink_heartbeat decodeHeartbeat(const uint8_t* payload);

}  // namespace orv
