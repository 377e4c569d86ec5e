/*
 * Checks the MAVLink v1 encoder and its kind table against frames worked out byte by byte. Each
 * frame is 0xFE, payload length, then the three header values passed as {sequence, 1, 1}, then the
 * message id, the payload and a two-byte checksum. Payload fields go little-endian, wider ones
 * first; in the optical flow case the u64 time takes eight bytes 08…01, floats four (0.5 is 00 00
 * 00 3F), and flow_y 300 = 0x012C is written 2C 01. The tests compare whole byte vectors, so a
 * change to field order, width or checksum shows as a mismatch.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Crc16.h"
#include "MavlinkV1.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Expected messages worked out by hand from the MAVLink v1 layout (little-endian fields,
// X.25 checksum over length … payload plus CRC_EXTRA, low byte first).
TEST(MavlinkV1, EncodesTheThreeKindsByteForByte) {
  // Each field gets a distinct non-zero value so a field written to the wrong offset changes the
  // bytes.
  orv::T_mavlink_heartbeat hb;
  hb.type = 2;
  hb.autopilot = 3;
  hb.base_mode = 0x81;
  hb.system_status = 4;
  hb.mavlink_version = 3;

  orv::T_mavlink_optical_flow of;
  of.time_usec = 0x0102030405060708ULL;
  of.flow_comp_m_x = 0.5f;
  of.flow_comp_m_y = -0.25f;
  of.ground_distance = 1.5f;
  of.flow_x = -1;
  of.flow_y = 300;
  of.sensor_id = 0;
  of.quality = 255;

  orv::T_mavlink_optical_flow_rad rad;
  rad.time_usec = 1000000;
  rad.integration_time_us = 50000;
  rad.integrated_x = 0.125f;
  rad.integrated_y = -0.0625f;
  rad.integrated_xgyro = 0.5f;
  rad.integrated_ygyro = -0.5f;
  rad.integrated_zgyro = 0.25f;
  rad.time_delta_distance_us = 20000;
  rad.distance = 2.0f;
  rad.temperature = 2550;
  rad.sensor_id = 1;
  rad.quality = 200;

  struct Case {
    const char* name;
    Bytes encoded;
    Bytes expected;
  } cases[] = {
      {"heartbeat",
       orv::mavlinkEncode(hb, {7, 1, 1}),
       {0xFE, 0x09, 0x07, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0x81, 0x04, 0x03,
        0x82, 0x55}},
      {"optical flow",
       orv::mavlinkEncode(of, {200, 1, 1}),
       {0xFE, 0x1A, 0xC8, 0x01, 0x01, 0x64, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03,
        0x02, 0x01, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0xBE, 0x00, 0x00,
        0xC0, 0x3F, 0xFF, 0xFF, 0x2C, 0x01, 0x00, 0xFF, 0x38, 0xC0}},
      {"optical flow rad",
       orv::mavlinkEncode(rad, {255, 1, 1}),
       {0xFE, 0x2C, 0xFF, 0x01, 0x01, 0x6A, 0x40, 0x42, 0x0F, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x50, 0xC3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x80, 0xBD,
        0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x80, 0x3E, 0x20,
        0x4E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xF6, 0x09, 0x01, 0xC8, 0xC4, 0x02}},
  };
  // The case name is printed on a mismatch because the vectors alone do not say which kind failed.
  for (const Case& c : cases) EXPECT_EQ(c.encoded, c.expected) << c.name;
}

// The kind table's length must equal what the payload writer produces, or a decoder using the
// table would cut messages at the wrong place.
TEST(MavlinkV1, KindTableMatchesPayloadSizes) {
  EXPECT_EQ(orv::mavlinkPayload(orv::T_mavlink_heartbeat{}).size(), orv::kMavHeartbeat.length);
  EXPECT_EQ(orv::mavlinkPayload(orv::T_mavlink_optical_flow{}).size(), orv::kMavOpticalFlow.length);
  EXPECT_EQ(orv::mavlinkPayload(orv::T_mavlink_optical_flow_rad{}).size(),
            orv::kMavOpticalFlowRad.length);
  // Id 106 is the rad kind (0x6A in its header); id 1 has no entry and gives null.
  ASSERT_NE(orv::mavlinkKind(106), nullptr);
  EXPECT_EQ(orv::mavlinkKind(106)->crcExtra, 138);
  EXPECT_EQ(orv::mavlinkKind(1), nullptr);
}

TEST(MavlinkV1, ChecksumCoversSequenceNumber) {
  // Same content, next sequence number: byte 2 and the checksum change.
  EXPECT_EQ(orv::mavlinkEncode(orv::T_mavlink_heartbeat{}, {0, 1, 1}),
            (Bytes{0xFE, 0x09, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                   0x00, 0x03, 0x2B, 0x62}));
  // The default heartbeat still carries 3 in its last payload byte, and only the sequence byte and
  // checksum differ from the frame above.
  EXPECT_EQ(orv::mavlinkEncode(orv::T_mavlink_heartbeat{}, {1, 1, 1}),
            (Bytes{0xFE, 0x09, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                   0x00, 0x03, 0xC1, 0x1C}));
}

}  // namespace
