/*
 * Builds MAVLink v1 messages for the three known kinds. Each mavlinkPayload overload writes a
 * struct's fields little-endian in payload order, mavlinkPack wraps a payload in the six header
 * bytes and a checksum seeded with the kind's CRC_EXTRA, and mavlinkEncode chains the two.
 * mavlinkKind is the lookup the decoder uses to tell the length and seed of an id.
 */
#include "MavlinkV1.h"

#include <cstring>

#include "Crc16.h"

namespace orv {

namespace {

// Writes the low `bytes` bytes of v, least significant first; any higher bytes of v are dropped.
void putLe(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// memcpy moves the float's bit pattern into a uint32 without breaking aliasing rules, so the
// payload carries the float's raw bits.
void putLeF32(std::vector<uint8_t>& out, float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  putLe(out, u, 4);
}

}  // namespace

// Linear search over the three kinds; any other id gives nullptr, which the decoder treats as no
// message start.
const MavlinkKind* mavlinkKind(uint8_t msgid) {
  static const MavlinkKind* const kKinds[] = {&kMavHeartbeat, &kMavOpticalFlow,
                                              &kMavOpticalFlowRad};
  for (const MavlinkKind* k : kKinds) {
    if (k->msgid == msgid) return k;
  }
  return nullptr;
}

std::vector<uint8_t> mavlinkPayload(const T_mavlink_heartbeat& m) {
  std::vector<uint8_t> p;
  p.reserve(kMavHeartbeat.length);
  putLe(p, m.custom_mode, 4);
  p.push_back(m.type);
  p.push_back(m.autopilot);
  p.push_back(m.base_mode);
  p.push_back(m.system_status);
  p.push_back(m.mavlink_version);
  return p;
}

std::vector<uint8_t> mavlinkPayload(const T_mavlink_optical_flow& m) {
  std::vector<uint8_t> p;
  p.reserve(kMavOpticalFlow.length);
  putLe(p, m.time_usec, 8);
  putLeF32(p, m.flow_comp_m_x);
  putLeF32(p, m.flow_comp_m_y);
  putLeF32(p, m.ground_distance);
  // The cast to uint16 keeps the two's-complement bits, so a flow of -1 goes out as FF FF.
  putLe(p, static_cast<uint16_t>(m.flow_x), 2);
  putLe(p, static_cast<uint16_t>(m.flow_y), 2);
  p.push_back(m.sensor_id);
  p.push_back(m.quality);
  return p;
}

std::vector<uint8_t> mavlinkPayload(const T_mavlink_optical_flow_rad& m) {
  std::vector<uint8_t> p;
  p.reserve(kMavOpticalFlowRad.length);
  putLe(p, m.time_usec, 8);
  putLe(p, m.integration_time_us, 4);
  putLeF32(p, m.integrated_x);
  putLeF32(p, m.integrated_y);
  putLeF32(p, m.integrated_xgyro);
  putLeF32(p, m.integrated_ygyro);
  putLeF32(p, m.integrated_zgyro);
  putLe(p, m.time_delta_distance_us, 4);
  putLeF32(p, m.distance);
  putLe(p, static_cast<uint16_t>(m.temperature), 2);
  p.push_back(m.sensor_id);
  p.push_back(m.quality);
  return p;
}

std::vector<uint8_t> mavlinkPack(const MavlinkKind& kind, const MavlinkHeader& header,
                                 const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> msg;
  msg.reserve(payload.size() + kMavlinkV1Overhead);
  msg.push_back(kMavlinkV1Start);
  // The length byte is the payload size cut to 8 bits; the decoder accepts the message only if it
  // equals kind.length.
  msg.push_back(static_cast<uint8_t>(payload.size()));
  msg.push_back(header.seq);
  msg.push_back(header.sysid);
  msg.push_back(header.compid);
  msg.push_back(kind.msgid);
  msg.insert(msg.end(), payload.begin(), payload.end());
  // The checksum runs from the length byte to the end of the payload, skipping the start byte,
  // then mixes in crcExtra. For a heartbeat that is 5 + 9 = 14 bytes, the same as the decoder's
  // total − 3 = 17 − 3.
  const uint16_t crc = mavlinkChecksum(msg.data() + 1, msg.size() - 1, kind.crcExtra);
  // CRC goes out low byte first, as the decoder compares it.
  msg.push_back(static_cast<uint8_t>(crc & 0xFF));
  msg.push_back(static_cast<uint8_t>(crc >> 8));
  return msg;
}

std::vector<uint8_t> mavlinkEncode(const T_mavlink_heartbeat& m, const MavlinkHeader& header) {
  return mavlinkPack(kMavHeartbeat, header, mavlinkPayload(m));
}

std::vector<uint8_t> mavlinkEncode(const T_mavlink_optical_flow& m, const MavlinkHeader& header) {
  return mavlinkPack(kMavOpticalFlow, header, mavlinkPayload(m));
}

std::vector<uint8_t> mavlinkEncode(const T_mavlink_optical_flow_rad& m,
                                   const MavlinkHeader& header) {
  return mavlinkPack(kMavOpticalFlowRad, header, mavlinkPayload(m));
}

}  // namespace orv
