#pragma once
#include <cstddef>
#include <cstdint>

namespace orv {

/// CRC-16/ARC (polynomial 0x8005 reflected, initial 0, no final XOR): the boot loader's check
/// over each firmware packet. Pass a previous result as crc to continue over more bytes.
uint16_t crc16Arc(const uint8_t* data, size_t n, uint16_t crc = 0);

constexpr uint16_t kMcrf4xxInit = 0xFFFF;

/// One byte of CRC-16/MCRF4XX, accumulated the way MAVLink does it (X.25 step).
uint16_t crc16Mcrf4xxByte(uint16_t crc, uint8_t b);

/// CRC-16/MCRF4XX (polynomial 0x1021 reflected, initial 0xFFFF, no final XOR).
uint16_t crc16Mcrf4xx(const uint8_t* data, size_t n, uint16_t crc = kMcrf4xxInit);

/// MAVLink v1 checksum: the CRC of the bytes after the start byte (length, sequence, system,
/// component, message id, payload) followed by the message kind's CRC_EXTRA byte.
uint16_t mavlinkChecksum(const uint8_t* afterStart, size_t n, uint8_t crcExtra);

}  // namespace orv
