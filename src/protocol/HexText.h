#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

/// Bytes denoted by hexadecimal text: digits pair up from the start of each run of digits, a
/// lone last digit of a run is one byte, every other byte only separates ("AB C DEF" → AB 0C DE
/// 0F).
std::vector<uint8_t> HexTextToBytes(const std::string& text);
/// Each byte as two uppercase hexadecimal digits, no separators.
std::string bytesToHex(const uint8_t* data, size_t n);
/// b if b ≥ a, otherwise a.
int MaxOf(int a, int b);
/// 0 inside the dead zone, else the value limited to low … high.
int DeadZoneLimit(int value, int high, int low, int deadZone);

}  // namespace orv
