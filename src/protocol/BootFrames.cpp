/*
 * Builds the boot loader's frames: a six-byte command frame that repeats its command byte, and
 * firmware packets that cut an image into 1024-byte slices behind a seven-byte header holding the
 * index and length, plus the CRC the loader checks a packet against.
 */
#include "BootFrames.h"

#include "Crc16.h"

namespace orv {

std::vector<uint8_t> buildBootCommand(uint8_t c) {
  return {0xAA, 0xAF, kFnBootCommand, 0x02, c, c};
}

// Rounds up: 1024 bytes give 1 packet, 1025 give 2, and 0 gives 0.
size_t firmwarePacketCount(size_t len) { return (len + BIN_PACK_SIZE - 1) / BIN_PACK_SIZE; }

std::vector<uint8_t> buildFirmwarePacket(const uint8_t* image, size_t len, size_t i) {
  const size_t start = i * BIN_PACK_SIZE;
  if (start >= len) return {};
  // Only the last packet can be short: for len 2500 and i 2, start is 2048 and n is 452.
  const size_t n = len - start < BIN_PACK_SIZE ? len - start : BIN_PACK_SIZE;
  std::vector<uint8_t> p;
  p.reserve(kFirmwarePacketHeader + n);
  p.insert(p.end(), {0xAA, 0xAF, kFnFirmwarePacket, uint8_t(i >> 8), uint8_t(i & 0xFF),
                     uint8_t(n >> 8), uint8_t(n & 0xFF)});
  p.insert(p.end(), image + start, image + start + n);
  return p;
}

uint16_t firmwarePacketCrc(const std::vector<uint8_t>& packet) {
  return crc16Arc(packet.data(), packet.size());
}

}  // namespace orv
