/*
 * Checks that HexTextToBytes turns each run of hex digits into bytes, with any other byte
 * splitting the runs, and that DeadZoneLimit zeroes small values and clamps large ones to its
 * limits.
 */
#include <gtest/gtest.h>

#include "HexText.h"

namespace {

struct HexCase {
  const char* text;
  std::vector<uint8_t> bytes;
};

// Each run is paired from its left end and an odd last digit becomes a byte of its own: "FFF"
// gives FF then 0F, and in "0x1F" the 'x' splits the text, so "0" yields 00.
TEST(HexTextToBytes, PairsDigitsWithinRuns) {
  const HexCase cases[] = {
      {"AA AF 01", {0xAA, 0xAF, 0x01}},
      {"aaaf01", {0xAA, 0xAF, 0x01}},
      {"AB C DEF", {0xAB, 0x0C, 0xDE, 0x0F}},
      {"0x1F", {0x00, 0x1F}},
      {"F", {0x0F}},
      {"FFF", {0xFF, 0x0F}},
      {",,", {}},
      {"", {}},
      {"AA AF 01 01 01 5C", {0xAA, 0xAF, 0x01, 0x01, 0x01, 0x5C}},
      {"\xD6\xD0"
       "12",
       {0x12}},  // a double-byte character only separates
      {"AA\r\nBB  ", {0xAA, 0xBB}},
  };
  for (const HexCase& c : cases) {
    EXPECT_EQ(orv::HexTextToBytes(c.text), c.bytes) << "text: " << c.text;
  }
  EXPECT_EQ(orv::HexTextToBytes(std::string(40, 'A')), std::vector<uint8_t>(20, 0xAA));
}

TEST(DeadZoneLimit, ClampsOutsideTheDeadZone) {
  struct {
    int value, expected;
  } cases[] = {{1, 0}, {-1, 0}, {0, 0}, {2, 2}, {-700, -500}, {600, 500}, {500, 500}, {-2, -2}};
  // With limits 500 and -500 and a dead zone of 1, magnitudes up to 1 become 0, while 2 and -2
  // pass unchanged.
  for (auto c : cases) EXPECT_EQ(orv::DeadZoneLimit(c.value, 500, -500, 1), c.expected) << c.value;
  EXPECT_EQ(orv::MaxOf(3, 3), 3);
  EXPECT_EQ(orv::MaxOf(-1, 4), 4);
  EXPECT_EQ(orv::MaxOf(7, 4), 7);
}

}  // namespace
