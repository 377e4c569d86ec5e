/*
 * Checks the two CRC-16 variants, ARC and MCRF4XX, against known check values, including
 * continuing a CRC over split input through the optional seed argument. It also checks the MAVLink
 * checksum, which runs MCRF4XX over a message and then adds one extra byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Crc16.h"

namespace {

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

struct CrcCase {
  std::vector<uint8_t> data;
  uint16_t arc;
  uint16_t mcrf4xx;
};

TEST(Crc16, CheckValuesOfBothVariants) {
  // Empty input returns each variant's start value, 0x0000 for ARC and 0xFFFF for MCRF4XX, so an
  // initial value set wrongly shows up here.
  const CrcCase cases[] = {
      {bytesOf("123456789"), 0xBB3D, 0x6F91},
      {bytesOf("abc"), 0x9738, 0x61DA},
      {{}, 0x0000, 0xFFFF},
      {{0x01}, 0xC0C1, 0x1E0E},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0x9401, 0xF0B8},
      // A firmware packet of three image bytes: index 1, n = 3, header included.
      {{0xAA, 0xAF, 0xFA, 0x00, 0x01, 0x00, 0x03, 0x10, 0x20, 0x30}, 0xEA09, 0xD5EE},
  };
  for (const CrcCase& c : cases) {
    // Prints the input bytes with each failure, so the row that broke is named.
    SCOPED_TRACE(testing::PrintToString(c.data));
    EXPECT_EQ(orv::crc16Arc(c.data.data(), c.data.size()), c.arc);
    EXPECT_EQ(orv::crc16Mcrf4xx(c.data.data(), c.data.size()), c.mcrf4xx);
  }
}

// The third argument carries the CRC so far; splitting "123456789" after 4 or 2 bytes must give
// the same result as one call over the whole input.
TEST(Crc16, ContinuesAcrossPieces) {
  const std::vector<uint8_t> d = bytesOf("123456789");
  EXPECT_EQ(orv::crc16Arc(d.data() + 4, 5, orv::crc16Arc(d.data(), 4)), 0xBB3D);
  EXPECT_EQ(orv::crc16Mcrf4xx(d.data() + 2, 7, orv::crc16Mcrf4xx(d.data(), 2)), 0x6F91);
}

// Changing only the extra byte from 50 to 51 changes the result, which proves it is included after
// the data.
TEST(Crc16, MavlinkChecksumAddsCrcExtraLast) {
  // MCRF4XX over "123456789" and then the extra byte (worked out by hand, bit by bit).
  const std::vector<uint8_t> d = bytesOf("123456789");
  EXPECT_EQ(orv::mavlinkChecksum(d.data(), d.size(), 50), 0x97FE);
  EXPECT_EQ(orv::mavlinkChecksum(d.data(), d.size(), 51), 0x8677);
}

}  // namespace
