// The boot loader's command and firmware packet frames.
#include <gtest/gtest.h>

#include "BootFrames.h"
#include "Crc16.h"

namespace {

// Byte k is k × 7 + 3 mod 256, e.g. 3, 10, 17, so a shifted or misplaced slice shows in the
// comparison.
std::vector<uint8_t> imageOf(size_t len) {
  std::vector<uint8_t> image(len);
  for (size_t k = 0; k < len; ++k) image[k] = uint8_t(k * 7 + 3);
  return image;
}

// A command frame is AA AF F0 02 followed by the command byte twice, with no sum.
TEST(BootFrames, CommandsRepeatTheirByteWithoutSum) {
  EXPECT_EQ(orv::buildBootCommand(orv::kBootSync),
            (std::vector<uint8_t>{0xAA, 0xAF, 0xF0, 0x02, 0x88, 0x88}));
  EXPECT_EQ(orv::buildBootCommand(orv::kBootErase),
            (std::vector<uint8_t>{0xAA, 0xAF, 0xF0, 0x02, 0xA0, 0xA0}));
  EXPECT_EQ(orv::buildBootCommand(orv::kBootEnd),
            (std::vector<uint8_t>{0xAA, 0xAF, 0xF0, 0x02, 0xAA, 0xAA}));
}

// Packets carry 1024 bytes each; 2500 bytes give 1024, 1024 and 2500 − 2048 = 452.
TEST(BootFrames, ImageSplitsIntoFullPacketsAndAShorterLastOne) {
  struct Case {
    size_t len;
    std::vector<size_t> sizes;
  } cases[] = {
      {1, {1}}, {1024, {1024}}, {1025, {1024, 1}}, {2048, {1024, 1024}}, {2500, {1024, 1024, 452}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> image = imageOf(c.len);
    ASSERT_EQ(orv::firmwarePacketCount(c.len), c.sizes.size()) << c.len;
    std::vector<uint8_t> joined;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      const std::vector<uint8_t> p = orv::buildFirmwarePacket(image.data(), image.size(), i);
      // Seven header bytes precede the data: bytes 3 and 4 hold the packet index and bytes 5 and 6
      // its length, high byte first.
      ASSERT_EQ(p.size(), 7 + c.sizes[i]) << c.len << " packet " << i;
      EXPECT_EQ(size_t(p[3]) * 256 + p[4], i);
      EXPECT_EQ(size_t(p[5]) * 256 + p[6], c.sizes[i]);
      joined.insert(joined.end(), p.begin() + 7, p.end());
    }
    EXPECT_EQ(joined, image) << c.len;
    // Asking for the index equal to the packet count yields an empty packet.
    EXPECT_TRUE(orv::buildFirmwarePacket(image.data(), image.size(), c.sizes.size()).empty());
  }
  EXPECT_EQ(orv::firmwarePacketCount(0), 0u);
}

TEST(BootFrames, LastPacketOfA2500ByteImageAndItsCrc) {
  const std::vector<uint8_t> image = imageOf(2500);
  const std::vector<uint8_t> p = orv::buildFirmwarePacket(image.data(), image.size(), 2);
  const std::vector<uint8_t> head(p.begin(), p.begin() + 7);
  // Index 2 is 00 02 and the length 452 is 0x01C4, i.e. 01 C4.
  EXPECT_EQ(head, (std::vector<uint8_t>{0xAA, 0xAF, 0xFA, 0x00, 0x02, 0x01, 0xC4}));
  // Packet 2 starts at image offset 2 × 1024 = 2048.
  EXPECT_EQ(p[7], image[2048]);
  // The check covers the header too.
  EXPECT_EQ(orv::firmwarePacketCrc(p), orv::crc16Arc(p.data(), p.size()));
  // A CRC over the data alone differs, which shows the header is included.
  EXPECT_NE(orv::firmwarePacketCrc(p), orv::crc16Arc(p.data() + 7, p.size() - 7));
  const uint8_t abc[] = {'a', 'b', 'c'};
  // A fixed three-byte input pins the CRC routine itself, apart from the packet code.
  EXPECT_EQ(orv::crc16Arc(abc, 3), 0x9738);
}

}  // namespace
