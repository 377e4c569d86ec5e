#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv {

constexpr uint8_t kMavlinkV1Start = 0xFE;
constexpr size_t kMavlinkV1Overhead = 8;  // start, length, seq, system, component, id, 2 CRC

/// One MAVLink message kind: id, fixed payload length and the CRC_EXTRA seed of its checksum.
struct MavlinkKind {
  uint8_t msgid;
  uint8_t length;
  uint8_t crcExtra;
};

constexpr MavlinkKind kMavHeartbeat{0, 9, 50};
constexpr MavlinkKind kMavOpticalFlow{100, 26, 175};
constexpr MavlinkKind kMavOpticalFlowRad{106, 44, 138};

/// The known kind with this message id, or nullptr.
const MavlinkKind* mavlinkKind(uint8_t msgid);

/// Header bytes that vary between messages of one sender.
struct MavlinkHeader {
  uint8_t seq = 0;
  uint8_t sysid = 1;
  uint8_t compid = 1;
};

/// HEARTBEAT (id 0) fields.
struct T_mavlink_heartbeat {
  uint32_t custom_mode = 0;
  uint8_t type = 0;
  uint8_t autopilot = 0;
  uint8_t base_mode = 0;
  uint8_t system_status = 0;
  uint8_t mavlink_version = 3;
};

/// OPTICAL_FLOW (id 100) fields, in payload order.
struct T_mavlink_optical_flow {
  uint64_t time_usec = 0;
  float flow_comp_m_x = 0;
  float flow_comp_m_y = 0;
  float ground_distance = 0;
  int16_t flow_x = 0;
  int16_t flow_y = 0;
  uint8_t sensor_id = 0;
  uint8_t quality = 0;
};

/// OPTICAL_FLOW_RAD (id 106) fields, in payload order.
struct T_mavlink_optical_flow_rad {
  uint64_t time_usec = 0;
  uint32_t integration_time_us = 0;
  float integrated_x = 0;
  float integrated_y = 0;
  float integrated_xgyro = 0;
  float integrated_ygyro = 0;
  float integrated_zgyro = 0;
  uint32_t time_delta_distance_us = 0;
  float distance = 0;
  int16_t temperature = 0;
  uint8_t sensor_id = 0;
  uint8_t quality = 0;
};

/// Payload bytes in wire order (little-endian), exactly the kind's length.
std::vector<uint8_t> mavlinkPayload(const T_mavlink_heartbeat& m);
std::vector<uint8_t> mavlinkPayload(const T_mavlink_optical_flow& m);
std::vector<uint8_t> mavlinkPayload(const T_mavlink_optical_flow_rad& m);

/// A whole v1 message: 0xFE, length, seq, system, component, id, payload, CRC low, CRC high.
std::vector<uint8_t> mavlinkPack(const MavlinkKind& kind, const MavlinkHeader& header,
                                 const std::vector<uint8_t>& payload);

std::vector<uint8_t> mavlinkEncode(const T_mavlink_heartbeat& m, const MavlinkHeader& header);
std::vector<uint8_t> mavlinkEncode(const T_mavlink_optical_flow& m, const MavlinkHeader& header);
std::vector<uint8_t> mavlinkEncode(const T_mavlink_optical_flow_rad& m,
                                   const MavlinkHeader& header);

}  // namespace orv
