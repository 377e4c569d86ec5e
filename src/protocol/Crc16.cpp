/*
 * Computes the two 16-bit CRCs the protocol uses. CRC-16/ARC uses a lookup table built at compile
 * time; MCRF4XX uses a bytewise step that also produces the MAVLink checksum.
 */
#include "Crc16.h"

#include <array>

namespace orv {

namespace {

constexpr std::array<uint16_t, 256> makeArcTable() {
  std::array<uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit)
      c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : c >> 1;
    table[static_cast<size_t>(i)] = c;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kArcTable = makeArcTable();

}  // namespace

uint16_t crc16Arc(const uint8_t* data, size_t n, uint16_t crc) {
  // Indexed by the low byte XOR the data byte; the rest of the CRC shifts down eight bits.
  for (size_t i = 0; i < n; ++i) crc = kArcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint16_t crc16Mcrf4xxByte(uint16_t crc, uint8_t b) {
  uint8_t tmp = static_cast<uint8_t>(b ^ (crc & 0xFF));
  tmp = static_cast<uint8_t>(tmp ^ (tmp << 4));
  return static_cast<uint16_t>((crc >> 8) ^ (tmp << 8) ^ (tmp << 3) ^ (tmp >> 4));
}

uint16_t crc16Mcrf4xx(const uint8_t* data, size_t n, uint16_t crc) {
  for (size_t i = 0; i < n; ++i) crc = crc16Mcrf4xxByte(crc, data[i]);
  return crc;
}

uint16_t mavlinkChecksum(const uint8_t* afterStart, size_t n, uint8_t crcExtra) {
  // CRC_EXTRA is folded in after the message bytes, starting from the 0xFFFF default.
  return crc16Mcrf4xxByte(crc16Mcrf4xx(afterStart, n), crcExtra);
}

}  // namespace orv
