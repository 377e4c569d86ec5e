#include "MavlinkDecoder.h"

#include <cstring>

#include "Crc16.h"

namespace orv {

namespace {

uint64_t le(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

float leF32(const uint8_t* p) {
  const uint32_t u = static_cast<uint32_t>(le(p, 4));
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

int16_t leI16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(le(p, 2))); }

// Shortest prefix that names length and id: start, length, seq, system, component, id.
constexpr size_t kHeaderBytes = 6;

}  // namespace

T_mavlink_heartbeat decodeHeartbeat(const uint8_t* p) {
  T_mavlink_heartbeat m;
  m.custom_mode = static_cast<uint32_t>(le(p, 4));
  m.type = p[4];
  m.autopilot = p[5];
  m.base_mode = p[6];
  m.system_status = p[7];
  m.mavlink_version = p[8];
  return m;
}

T_mavlink_optical_flow decodeOpticalFlow(const uint8_t* p) {
  T_mavlink_optical_flow m;
  m.time_usec = le(p, 8);
  m.flow_comp_m_x = leF32(p + 8);
  m.flow_comp_m_y = leF32(p + 12);
  m.ground_distance = leF32(p + 16);
  m.flow_x = leI16(p + 20);
  m.flow_y = leI16(p + 22);
  m.sensor_id = p[24];
  m.quality = p[25];
  return m;
}

T_mavlink_optical_flow_rad decodeOpticalFlowRad(const uint8_t* p) {
  T_mavlink_optical_flow_rad m;
  m.time_usec = le(p, 8);
  m.integration_time_us = static_cast<uint32_t>(le(p + 8, 4));
  m.integrated_x = leF32(p + 12);
  m.integrated_y = leF32(p + 16);
  m.integrated_xgyro = leF32(p + 20);
  m.integrated_ygyro = leF32(p + 24);
  m.integrated_zgyro = leF32(p + 28);
  m.time_delta_distance_us = static_cast<uint32_t>(le(p + 32, 4));
  m.distance = leF32(p + 36);
  m.temperature = leI16(p + 40);
  m.sensor_id = p[42];
  m.quality = p[43];
  return m;
}

void MavlinkDecoder::MAV_DATA_ANL(const uint8_t* data, size_t n) {
  // The buffer holds at most the start of one message between calls, so a chunk of any size
  // is taken whole; nothing is dropped for being large.
  m_buf.insert(m_buf.end(), data, data + n);
  const size_t fill = m_buf.size();
  const uint8_t* buf = m_buf.data();
  size_t b = 0;
  while (b + kHeaderBytes <= fill) {
    if (buf[b] != kMavlinkV1Start) {
      ++b;
      continue;
    }
    const MavlinkKind* kind = mavlinkKind(buf[b + 5]);
    if (!kind || kind->length != buf[b + 1]) {
      ++b;
      continue;
    }
    const size_t total = kMavlinkV1Overhead + kind->length;
    if (b + total > fill) break;  // the rest comes with a later chunk
    const uint16_t crc = mavlinkChecksum(buf + b + 1, total - 3, kind->crcExtra);
    if (buf[b + total - 2] != (crc & 0xFF) || buf[b + total - 1] != (crc >> 8)) {
      ++b;  // noise that looks like a header: passed over like any other byte
      continue;
    }
    accept(buf + b, *kind);
    b += total;
  }
  // Nothing before b can begin a message any more.
  if (b >= fill) {
    m_buf.clear();
  } else if (b > 0) {
    m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(b));
  }
}

void MavlinkDecoder::accept(const uint8_t* msg, const MavlinkKind& kind) {
  const uint8_t q = msg[2];
  int lost = 0;
  if (m_haveSeq) {
    lost = q < mav_last_seq ? q + 256 - mav_last_seq - 1 : q - mav_last_seq - 1;
    MAV_DATA_LOST += lost;
  }
  // The first message has nothing to be counted against: it only sets the sequence number.
  m_haveSeq = true;
  mav_last_seq = q;
  const uint8_t* payload = msg + kHeaderBytes;
  if (kind.msgid == kMavOpticalFlow.msgid) {
    MAV_DATA_optical_flow = decodeOpticalFlow(payload);
  } else if (kind.msgid == kMavOpticalFlowRad.msgid) {
    MAV_DATA_optical_flow_rad = decodeOpticalFlowRad(payload);
  }
  ++accepted;
  acceptedBytes += kMavlinkV1Overhead + kind.length;
  if (m_listener) m_listener->mavlinkMessage(msg, kMavlinkV1Overhead + kind.length, lost);
}

void MavlinkDecoder::restart() {
  m_buf.clear();
  m_haveSeq = false;
}

void MavlinkDecoder::decay() {
  if (MAV_DATA_LOST > 0) {
    MAV_DATA_LOST -= 2;
    if (MAV_DATA_LOST < 0) MAV_DATA_LOST = 0;
  }
}

int MavlinkDecoder::barPercent() const {
  if (MAV_DATA_LOST > 100) return 0;
  if (MAV_DATA_LOST < 0) return 100;
  return static_cast<int>(100 - MAV_DATA_LOST);
}

}  // namespace orv
