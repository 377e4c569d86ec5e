#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv {

constexpr uint8_t kHeader = 0xAA;
constexpr uint8_t kDownlinkHeader2 = 0xAA;
constexpr uint8_t kUplinkHeader2 = 0xAF;
constexpr int kMaxDownlinkPayload = 51;  // a length byte above this never starts a frame
constexpr int kFrameOverhead = 5;        // two header bytes, function, length, sum

/// Low 8 bits of the sum of n bytes.
inline uint8_t frameSum(const uint8_t* data, size_t n) {
  unsigned s = 0;
  for (size_t i = 0; i < n; ++i) s += data[i];
  return static_cast<uint8_t>(s);
}

/// Builds a whole frame: header, function, length, payload and sum.
inline std::vector<uint8_t> buildFrame(uint8_t header2, uint8_t fn, const uint8_t* payload,
                                       size_t len) {
  std::vector<uint8_t> f;
  f.reserve(len + kFrameOverhead);
  f.push_back(kHeader);
  f.push_back(header2);
  f.push_back(fn);
  f.push_back(static_cast<uint8_t>(len));
  f.insert(f.end(), payload, payload + len);
  f.push_back(frameSum(f.data(), f.size()));
  return f;
}

inline std::vector<uint8_t> buildDownlink(uint8_t fn, const std::vector<uint8_t>& payload) {
  return buildFrame(kDownlinkHeader2, fn, payload.data(), payload.size());
}
inline std::vector<uint8_t> buildUplink(uint8_t fn, const std::vector<uint8_t>& payload) {
  return buildFrame(kUplinkHeader2, fn, payload.data(), payload.size());
}

// Big-endian field access used by both directions.
inline int16_t beI16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }
inline uint16_t beU16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline int32_t beI32(const uint8_t* p) {
  return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) |
                              (uint32_t(p[2]) << 8) | uint32_t(p[3]));
}
float beF32(const uint8_t* p);
inline void putBe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v & 0xFF));
}

}  // namespace orv
