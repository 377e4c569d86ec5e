/*
 * Checks the bytes of frames the program sends: calibration commands, read requests, RC channel
 * data and PID frames. Each frame starts AA AF, then a function byte, a payload length, the
 * payload, and the low byte of the sum of all preceding bytes. PID values travel as nine
 * big-endian 16-bit words per frame. Out-of-range values are clamped. `expectedAck` derives the
 * reply value a sent frame should receive.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "Uplink.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A PID frame 1 whose first value is set and whose other eight are zero, so the value's two bytes
// sit at offsets 4 and 5.
Bytes pidFrame1With(int32_t firstValue) {
  orv::PidFrameValues v{};
  v[0] = firstValue;
  return orv::buildPidFrame(1, v);
}

Bytes zeros(int n) { return Bytes(static_cast<size_t>(n), 0x00); }

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(UplinkFrames, AreByteExact) {
  orv::RcChannels rc;
  rc.fill(1500);
  Bytes rcPayload;
  for (int k = 0; k < 10; ++k) rcPayload.insert(rcPayload.end(), {0x05, 0xDC});

  // The last byte is the sum's low byte: AA + AF + 01 + 01 + 01 = 0x15C gives 5C. For "pid 300",
  // 0x159 + 10 + 12 + 01 + 2C = 0x1A8 gives A8. Clamping keeps values within -32768 … 65535, so
  // 70000 sends FF FF and -40000 sends 80 00.
  const struct {
    const char* what;
    Bytes frame;
    Bytes expected;
  } cases[] = {
      {"accelerometer",
       orv::buildCommandFrame(orv::kCmdCalAcc),
       {0xAA, 0xAF, 0x01, 0x01, 0x01, 0x5C}},
      {"gyroscope", orv::buildCommandFrame(orv::kCmdCalGyr), {0xAA, 0xAF, 0x01, 0x01, 0x02, 0x5D}},
      {"compass", orv::buildCommandFrame(orv::kCmdCalMag), {0xAA, 0xAF, 0x01, 0x01, 0x04, 0x5F}},
      {"barometer", orv::buildCommandFrame(orv::kCmdCalBar), {0xAA, 0xAF, 0x01, 0x01, 0x05, 0x60}},
      {"read request",
       orv::buildReadRequest(orv::kReadPidSet),
       {0xAA, 0xAF, 0x02, 0x01, 0x01, 0x5D}},
      {"rc all 1500", orv::buildRcDataFrame(rc),
       cat({{0xAA, 0xAF, 0x03, 0x14}, rcPayload, {0x3A}})},
      {"pid 1 zeros", orv::buildPidFrame(1, {}),
       cat({{0xAA, 0xAF, 0x10, 0x12}, zeros(18), {0x7B}})},
      {"pid 6 zeros", orv::buildPidFrame(6, {}),
       cat({{0xAA, 0xAF, 0x15, 0x12}, zeros(18), {0x80}})},
      {"pid 300", pidFrame1With(300),
       cat({{0xAA, 0xAF, 0x10, 0x12, 0x01, 0x2C}, zeros(16), {0xA8}})},
      {"pid 65535", pidFrame1With(65535),
       cat({{0xAA, 0xAF, 0x10, 0x12, 0xFF, 0xFF}, zeros(16), {0x79}})},
      // A negative read-back goes back out in the two's complement form it arrived in.
      {"pid -2", pidFrame1With(-2), cat({{0xAA, 0xAF, 0x10, 0x12, 0xFF, 0xFE}, zeros(16), {0x78}})},
      {"pid clamped high", pidFrame1With(70000),
       cat({{0xAA, 0xAF, 0x10, 0x12, 0xFF, 0xFF}, zeros(16), {0x79}})},
      {"pid clamped low", pidFrame1With(-40000),
       cat({{0xAA, 0xAF, 0x10, 0x12, 0x80, 0x00}, zeros(16), {0xFB}})},
  };
  for (const auto& c : cases) EXPECT_EQ(c.frame, c.expected) << c.what;
}

TEST(UplinkFrames, PidFrameNCarriesRowsThreeNMinusTwoToThreeN) {
  orv::PidValues all;
  std::iota(all.begin(), all.end(), 1);  // row r, column c holds 3(r−1) + c + 1
  for (int n = 1; n <= orv::kPidFrames; ++n) {
    const Bytes f = orv::buildPidFrame(n, orv::pidFrameSlice(all, n));
    ASSERT_EQ(f.size(), size_t(orv::kPidFrameSize));
    EXPECT_EQ(f[2], 0x0F + n);
    EXPECT_EQ(f[3], 0x12);
    for (int k = 0; k < 9; ++k) {
      // `k / 3` picks the row within the frame and `k % 3` the column; for `n` = 2 and `k` = 4
      // that is row 5, column 1, value 3·4 + 1 + 1 = 14.
      const int row = 3 * n - 2 + k / 3;
      EXPECT_EQ(f[4 + 2 * k] * 256 + f[5 + 2 * k], 3 * (row - 1) + k % 3 + 1) << n << "/" << k;
    }
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < f.size(); ++i) sum += f[i];
    EXPECT_EQ(f.back(), sum & 0xFF);
  }
}

TEST(ExpectedAck, IsTheSumOfAllButTheLastByteAsSixteenBits) {
  // The bytes before the last of an all-zero PID frame 1 sum to 0x17B, and only the low byte 0x7B
  // is expected.
  EXPECT_EQ(orv::expectedAck(orv::buildPidFrame(1, {})), 0x007B);
  // The rule looks at the bytes, not at the frame's own last byte.
  Bytes damaged = orv::buildCommandFrame(orv::kCmdCalAcc);
  damaged.back() = 0x00;
  EXPECT_EQ(orv::expectedAck(damaged), 0x005C);
  // A high byte never appears: BA 01 7B (0x017B) can never confirm a frame.
  for (int32_t v : {0, 255, 65535, -1}) EXPECT_LE(orv::expectedAck(pidFrame1With(v)), 0xFF);
  // With no bytes there is nothing to add, so the result is 0.
  EXPECT_EQ(orv::expectedAck(Bytes{}), 0);
}

}  // namespace
