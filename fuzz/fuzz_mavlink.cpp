// libFuzzer target for the MAVLink decoder.
//
// Input: bytes 0-3 a cycle of chunk sizes (0 means 4096), byte 4 flags (bit 0: restart the
// decoder after the first chunk in the live run), the rest is the link stream.
//
// The stream fed in those chunks must give exactly what it gives in one call; every accepted
// message must be of a known kind with its length and a correct checksum; at most the start of
// one message may wait between calls.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Crc16.h"
#include "MavlinkDecoder.h"

namespace {

#define REQUIRE(cond)              \
  do {                             \
    if (!(cond)) __builtin_trap(); \
  } while (0)

struct Checker : orv::MavlinkListener {
  std::string log;
  void mavlinkMessage(const uint8_t* msg, size_t len, int lost) override {
    REQUIRE(len >= 8 && msg[0] == orv::kMavlinkV1Start);
    const orv::MavlinkKind* kind = orv::mavlinkKind(msg[5]);
    REQUIRE(kind && kind->length == msg[1] && len == size_t(kind->length) + 8);
    const uint16_t crc = orv::mavlinkChecksum(msg + 1, len - 3, kind->crcExtra);
    REQUIRE(msg[len - 2] == (crc & 0xFF) && msg[len - 1] == (crc >> 8));
    REQUIRE(lost >= -1 && lost <= 254);
    log.append(reinterpret_cast<const char*>(msg), len);
    log += std::to_string(lost) + ";";
  }
};

struct Rig {
  orv::MavlinkDecoder dec;
  Checker check;
  Rig() { dec.setListener(&check); }
  void feed(const uint8_t* data, size_t n) {
    dec.MAV_DATA_ANL(data, n);
    REQUIRE(dec.pending() < 52);
    REQUIRE(dec.barPercent() >= 0 && dec.barPercent() <= 100);
  }
};

// Field by field, bit for bit (NaN included; padding is not compared).
bool sameRecords(const orv::MavlinkDecoder& a, const orv::MavlinkDecoder& b) {
#define SAME(r, f) (std::memcmp(&a.r.f, &b.r.f, sizeof a.r.f) == 0)
  const bool flow =
      SAME(MAV_DATA_optical_flow, time_usec) && SAME(MAV_DATA_optical_flow, flow_comp_m_x) &&
      SAME(MAV_DATA_optical_flow, flow_comp_m_y) && SAME(MAV_DATA_optical_flow, ground_distance) &&
      SAME(MAV_DATA_optical_flow, flow_x) && SAME(MAV_DATA_optical_flow, flow_y) &&
      SAME(MAV_DATA_optical_flow, sensor_id) && SAME(MAV_DATA_optical_flow, quality);
  const bool rad =
      SAME(MAV_DATA_optical_flow_rad, time_usec) &&
      SAME(MAV_DATA_optical_flow_rad, integration_time_us) &&
      SAME(MAV_DATA_optical_flow_rad, integrated_x) &&
      SAME(MAV_DATA_optical_flow_rad, integrated_y) &&
      SAME(MAV_DATA_optical_flow_rad, integrated_xgyro) &&
      SAME(MAV_DATA_optical_flow_rad, integrated_ygyro) &&
      SAME(MAV_DATA_optical_flow_rad, integrated_zgyro) &&
      SAME(MAV_DATA_optical_flow_rad, time_delta_distance_us) &&
      SAME(MAV_DATA_optical_flow_rad, distance) && SAME(MAV_DATA_optical_flow_rad, temperature) &&
      SAME(MAV_DATA_optical_flow_rad, sensor_id) && SAME(MAV_DATA_optical_flow_rad, quality);
#undef SAME
  return flow && rad;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  size_t sizes[4];
  for (int k = 0; k < 4; ++k) sizes[k] = data[k] ? data[k] : 4096;
  const bool restartLive = data[4] & 1;
  const uint8_t* stream = data + 5;
  const size_t n = size - 5;

  Rig chunked, whole;
  for (size_t at = 0, k = 0; at < n; ++k) {
    const size_t piece = sizes[k % 4] < n - at ? sizes[k % 4] : n - at;
    chunked.feed(stream + at, piece);
    at += piece;
  }
  whole.feed(stream, n);
  REQUIRE(chunked.check.log == whole.check.log);
  REQUIRE(chunked.dec.MAV_DATA_LOST == whole.dec.MAV_DATA_LOST);
  REQUIRE(chunked.dec.mav_last_seq == whole.dec.mav_last_seq);
  REQUIRE(chunked.dec.accepted == whole.dec.accepted);
  REQUIRE(chunked.dec.pending() == whole.dec.pending());
  REQUIRE(sameRecords(chunked.dec, whole.dec));

  // Restarts and decay steps between reads, as the switch and the page's timer make them.
  Rig live;
  for (size_t at = 0, k = 0; at < n; ++k) {
    const size_t piece = sizes[k % 4] < n - at ? sizes[k % 4] : n - at;
    live.feed(stream + at, piece);
    if (restartLive && k == 0) {
      live.dec.restart();
      REQUIRE(live.dec.pending() == 0);
    }
    live.dec.decay();
    at += piece;
  }
  return 0;
}
