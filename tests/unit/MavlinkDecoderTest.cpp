#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MavlinkDecoder.h"
#include "MavlinkV1.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes heartbeat(uint8_t seq) { return orv::mavlinkEncode(orv::T_mavlink_heartbeat{}, {seq, 1, 1}); }

Bytes flow(uint8_t seq, int16_t flowX = 0, float compX = 0) {
  orv::T_mavlink_optical_flow m;
  m.flow_x = flowX;
  m.flow_comp_m_x = compX;
  m.time_usec = 123456789012345ULL;
  m.quality = 200;
  return orv::mavlinkEncode(m, {seq, 1, 1});
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Recorder : orv::MavlinkListener {
  std::vector<Bytes> messages;
  std::vector<int> lost;
  void mavlinkMessage(const uint8_t* msg, size_t len, int l) override {
    messages.emplace_back(msg, msg + len);
    lost.push_back(l);
  }
};

struct Fixture {
  orv::MavlinkDecoder dec;
  Recorder rec;
  Fixture() { dec.setListener(&rec); }
  void feed(const Bytes& b) { dec.MAV_DATA_ANL(b.data(), b.size()); }
};

struct SeqCase {
  const char* name;
  std::vector<uint8_t> seqs;
  int64_t lost;
};

// Losses counted from sequence numbers; the first message after start only sets the number.
TEST(MavlinkDecoder, CountsLostMessagesFromSequenceNumbers) {
  const SeqCase cases[] = {
      {"in a row", {5, 6, 7}, 0},           {"gap of three", {10, 14}, 3},
      {"wraps past 255", {250, 2}, 7},      {"255 to 0 is no loss", {255, 0}, 0},
      {"first message with 200", {200}, 0}, {"repeated number lowers the count", {10, 10}, -1},
      {"gap then repeat", {1, 5, 5}, 2},
  };
  for (const SeqCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    for (uint8_t q : c.seqs) f.feed(heartbeat(q));
    EXPECT_EQ(f.dec.MAV_DATA_LOST, c.lost);
    EXPECT_EQ(f.dec.mav_last_seq, c.seqs.back());
    EXPECT_EQ(f.rec.messages.size(), c.seqs.size());
  }
}

TEST(MavlinkDecoder, BarAndDecay) {
  Fixture f;
  f.feed(heartbeat(10));
  f.feed(heartbeat(14));
  EXPECT_EQ(f.dec.barPercent(), 97);
  f.dec.decay();
  EXPECT_EQ(f.dec.MAV_DATA_LOST, 1);
  f.dec.decay();
  EXPECT_EQ(f.dec.MAV_DATA_LOST, 0);  // not below zero

  struct {
    int64_t lost;
    int bar;
  } bars[] = {{-3, 100}, {0, 100}, {20, 80}, {100, 0}, {101, 0}, {5000, 0}};
  for (auto b : bars) {
    f.dec.MAV_DATA_LOST = b.lost;
    EXPECT_EQ(f.dec.barPercent(), b.bar) << b.lost;
  }
  // A negative count is left alone by the decay.
  f.dec.MAV_DATA_LOST = -1;
  f.dec.decay();
  EXPECT_EQ(f.dec.MAV_DATA_LOST, -1);
}

// The hand-worked messages of the encoder test, decoded field by field.
TEST(MavlinkDecoder, DecodesIndependentlyWorkedMessages) {
  const Bytes of = {0xFE, 0x1A, 0xC8, 0x01, 0x01, 0x64, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03,
                    0x02, 0x01, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0xBE, 0x00, 0x00,
                    0xC0, 0x3F, 0xFF, 0xFF, 0x2C, 0x01, 0x00, 0xFF, 0x38, 0xC0};
  const Bytes rad = {0xFE, 0x2C, 0xFF, 0x01, 0x01, 0x6A, 0x40, 0x42, 0x0F, 0x00, 0x00, 0x00, 0x00,
                     0x00, 0x50, 0xC3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x80, 0xBD,
                     0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x80, 0x3E, 0x20,
                     0x4E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xF6, 0x09, 0x01, 0xC8, 0xC4, 0x02};
  Fixture f;
  f.feed(cat({of, rad}));
  ASSERT_EQ(f.rec.messages.size(), 2u);
  const auto& a = f.dec.MAV_DATA_optical_flow;
  EXPECT_EQ(a.time_usec, 0x0102030405060708ULL);
  EXPECT_EQ(a.flow_comp_m_x, 0.5f);
  EXPECT_EQ(a.flow_comp_m_y, -0.25f);
  EXPECT_EQ(a.ground_distance, 1.5f);
  EXPECT_EQ(a.flow_x, -1);  // bytes FF FF
  EXPECT_EQ(a.flow_y, 300);
  EXPECT_EQ(a.sensor_id, 0);
  EXPECT_EQ(a.quality, 255);
  const auto& r = f.dec.MAV_DATA_optical_flow_rad;
  EXPECT_EQ(r.time_usec, 1000000u);
  EXPECT_EQ(r.integration_time_us, 50000u);
  EXPECT_EQ(r.integrated_x, 0.125f);
  EXPECT_EQ(r.integrated_y, -0.0625f);
  EXPECT_EQ(r.integrated_xgyro, 0.5f);
  EXPECT_EQ(r.integrated_ygyro, -0.5f);
  EXPECT_EQ(r.integrated_zgyro, 0.25f);
  EXPECT_EQ(r.time_delta_distance_us, 20000u);
  EXPECT_EQ(r.distance, 2.0f);
  EXPECT_EQ(r.temperature, 2550);
  EXPECT_EQ(r.sensor_id, 1);
  EXPECT_EQ(r.quality, 200);
  // 200 then 255: 54 lost between them.
  EXPECT_EQ(f.dec.MAV_DATA_LOST, 54);
}

// A stream cut into two chunks at every byte gives what it gives in one piece.
TEST(MavlinkDecoder, MessageSplitAtEveryByte) {
  const Bytes stream = cat({heartbeat(1), {0x00, 0xFE, 0x11}, flow(2, -7, 0.1f), heartbeat(4)});
  for (size_t k = 0; k <= stream.size(); ++k) {
    SCOPED_TRACE(k);
    Fixture f;
    f.dec.MAV_DATA_ANL(stream.data(), k);
    f.dec.MAV_DATA_ANL(stream.data() + k, stream.size() - k);
    ASSERT_EQ(f.rec.messages.size(), 3u);
    EXPECT_EQ(f.rec.messages[1], flow(2, -7, 0.1f));
    EXPECT_EQ(f.dec.MAV_DATA_optical_flow.flow_x, -7);
    EXPECT_EQ(f.dec.MAV_DATA_LOST, 1);
    EXPECT_EQ(f.dec.pending(), 0u);
  }
  // And byte by byte.
  Fixture f;
  for (uint8_t b : stream) f.dec.MAV_DATA_ANL(&b, 1);
  EXPECT_EQ(f.rec.messages.size(), 3u);
}

// Bytes that look like the start of a message but are not one are passed over one at a time,
// so a real message that begins inside them is still found and nothing corrupt is decoded.
TEST(MavlinkDecoder, NoiseThatImitatesAHeader) {
  Bytes badCrc = flow(9, 1234);
  badCrc[20] ^= 0x40;  // a payload byte changed on the way
  Bytes badCrcByte = flow(9, 1234);
  badCrcByte.back() ^= 1;
  const Bytes len25 = {0xFE, 25, 3, 1, 1, 100};       // id 100 but length 25
  const Bytes unknownId = {0xFE, 9, 3, 1, 1, 1};      // length 9 but id 1
  const Bytes longHeader = {0xFE, 44, 3, 1, 1, 106};  // promises 52 bytes that are not there
  struct Case {
    const char* name;
    Bytes noise;
  } cases[] = {{"corrupted payload", badCrc},
               {"corrupted checksum", badCrcByte},
               {"wrong length", len25},
               {"unknown id", unknownId},
               {"header of a longer kind", longHeader}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.feed(cat({heartbeat(20), c.noise, heartbeat(21), flow(22, -3)}));
    ASSERT_EQ(f.rec.messages.size(), 3u);
    EXPECT_EQ(f.dec.MAV_DATA_LOST, 0);
    EXPECT_EQ(f.dec.MAV_DATA_optical_flow.flow_x, -3);
    EXPECT_EQ(f.dec.pending(), 0u);
  }
}

// A chunk far larger than one read buffer is still decoded whole.
TEST(MavlinkDecoder, LargeChunksLoseNothing) {
  Bytes stream;
  for (int i = 0; i < 600; ++i) {
    const Bytes m = (i % 3) ? heartbeat(uint8_t(i)) : flow(uint8_t(i), int16_t(i));
    stream.insert(stream.end(), m.begin(), m.end());
  }
  ASSERT_GT(stream.size(), 3000u);
  Fixture f;
  f.feed(Bytes(stream.begin(), stream.begin() + 2990));
  f.feed(Bytes(stream.begin() + 2990, stream.end()));
  EXPECT_EQ(f.rec.messages.size(), 600u);
  EXPECT_EQ(f.dec.MAV_DATA_LOST, 0);
  EXPECT_EQ(f.dec.MAV_DATA_optical_flow.flow_x, 597);
}

TEST(MavlinkDecoder, RestartForgetsSequenceAndWaitingBytes) {
  Fixture f;
  f.feed(heartbeat(10));
  const Bytes half = flow(11);
  f.feed(Bytes(half.begin(), half.begin() + 12));
  EXPECT_EQ(f.dec.pending(), 12u);
  f.dec.restart();
  EXPECT_EQ(f.dec.pending(), 0u);
  f.feed(Bytes(half.begin() + 12, half.end()));  // the tail alone is no message
  f.feed(heartbeat(100));
  EXPECT_EQ(f.rec.messages.size(), 2u);
  EXPECT_EQ(f.dec.MAV_DATA_LOST, 0);
  f.feed(heartbeat(102));
  EXPECT_EQ(f.dec.MAV_DATA_LOST, 1);
}

}  // namespace
