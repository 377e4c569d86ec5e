/*
 * Converts between bytes and hexadecimal text, plus two small integer helpers.
 */
#include "HexText.h"

#include <cstdlib>

namespace orv {
namespace {
int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

std::vector<uint8_t> HexTextToBytes(const std::string& text) {
  std::vector<uint8_t> out;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    int hi = hexValue(static_cast<unsigned char>(text[i]));
    if (hi < 0) {
      ++i;
      continue;
    }
    // A digit with no digit after it is a byte by itself; stepping two places also passes the
    // separator that ended it, which is no digit anyway.
    int lo = i + 1 < n ? hexValue(static_cast<unsigned char>(text[i + 1])) : -1;
    if (lo >= 0) {
      out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    } else {
      out.push_back(static_cast<uint8_t>(hi));
    }
    i += 2;
  }
  return out;
}

std::string bytesToHex(const uint8_t* data, size_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s(n * 2, '0');
  for (size_t i = 0; i < n; ++i) {
    // High nibble first: 0xA5 gives "A5".
    s[2 * i] = kDigits[data[i] >> 4];
    s[2 * i + 1] = kDigits[data[i] & 0x0F];
  }
  return s;
}

int MaxOf(int a, int b) { return b >= a ? b : a; }

int DeadZoneLimit(int value, int high, int low, int deadZone) {
  // On or inside the dead zone gives 0: value 5 with dead zone 5 gives 0; value 300 with high 200
  // gives 200.
  if (std::abs(deadZone) >= std::abs(value)) return 0;
  if (value > 0) return value > high ? high : value;
  return value < low ? low : value;
}

}  // namespace orv
