#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orv {

// The boot loader's uplink frames depart from the envelope: no sum byte.
constexpr uint8_t kFnBootCommand = 0xF0;
constexpr uint8_t kFnFirmwarePacket = 0xFA;
constexpr uint8_t kBootSync = 0x88;
constexpr uint8_t kBootErase = 0xA0;
constexpr uint8_t kBootEnd = 0xAA;
/// The value the boot loader acknowledges the erase command with.
constexpr uint16_t kEraseAck = 0xA0A0;
/// Image bytes per firmware packet.
constexpr size_t BIN_PACK_SIZE = 1024;
/// Packet indices travel as 16 bits: an image may have at most this many packets.
constexpr size_t kMaxFirmwarePackets = 65535;
constexpr size_t kFirmwarePacketHeader = 7;

/// AA AF F0 02 c c.
std::vector<uint8_t> buildBootCommand(uint8_t c);

/// Number of packets an image of len bytes takes (len / 1024 rounded up).
size_t firmwarePacketCount(size_t len);

/// Firmware packet i of an image: AA AF FA, i, n (both 16-bit, high byte first), then the n
/// image bytes from i × 1024 (n = 1024, or what is left for the last packet). Empty when i
/// is past the end of the image.
std::vector<uint8_t> buildFirmwarePacket(const uint8_t* image, size_t len, size_t i);

/// The check the boot loader answers a packet with: CRC-16/ARC over all of its bytes.
uint16_t firmwarePacketCrc(const std::vector<uint8_t>& packet);

}  // namespace orv
