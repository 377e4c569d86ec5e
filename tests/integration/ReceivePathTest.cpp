// The receive path on its own: a recorded session fed block by block, with no window.
#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

#include "AppState.h"
#include "FrameParser.h"
#include "MavlinkDecoder.h"
#include "MavlinkV1.h"
#include "ReceivePath.h"
#include "SessionFile.h"

namespace {

struct Block {
  QByteArray bytes;
  int64_t timeUs;
};

std::vector<Block> receivedBlocks(const char* path) {
  orv::SessionReader r;
  std::string error;
  EXPECT_TRUE(r.open(path, &error)) << error;
  std::vector<Block> out;
  std::vector<uint8_t> data;
  for (size_t i = 0; i < r.blocks().size(); ++i)
    if (r.blocks()[i].dir == orv::session::Received && r.read(i, &data))
      out.push_back({QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())),
                     int64_t(r.info().startUs + r.blocks()[i].timeUs)});
  return out;
}

/// Counts what reaches a page and when its chunk arrived.
struct Listener : orv::ParserHooks {
  explicit Listener(const AppState& s) : state(s) {}
  void checkedFrame(const uint8_t*, size_t) override {
    ++frames;
    times.push_back(state.rxTimeUs);
  }
  void rawCapture(const uint8_t*, size_t n) override { captured += int64_t(n); }
  void csvTrigger(orv::CsvTrigger) override { ++triggers; }
  const AppState& state;
  int frames = 0, triggers = 0;
  int64_t captured = 0;
  std::vector<int64_t> times;
};

}  // namespace

TEST(ReceivePathAlone, ARecordedSessionDecodesAsTheWholeStreamDoes) {
  const std::vector<Block> blocks = receivedBlocks(ORV_TEST_DATA "/sessions/sim-4s.orvs");
  ASSERT_GT(blocks.size(), 10u);
  AppState state;
  ReceivePath path(state);
  path.setMavlinkOn(true);  // the simulator sent MAVLink messages between its frames
  Listener listener(state);
  path.addListener(&listener);
  int recorded = 0;
  path.setLiveRecorder([&](const QByteArray&) {
    ++recorded;
    return int64_t(0);
  });
  QByteArray whole;
  for (const Block& b : blocks) {
    path.feed(b.bytes, Origin::Replay, b.timeUs);
    whole += b.bytes;
  }

  // The same bytes through a bare parser and MAVLink decoder in one piece give the same state
  // and the same count of bytes that began nothing (the simulator sprinkled a few).
  struct Skips : orv::ParserHooks {
    void skippedByte(uint8_t) override { ++n; }
    int64_t n = 0;
  } skips;
  orv::Telemetry reference;
  orv::FrameParser parser(reference, skips);
  const auto* all = reinterpret_cast<const uint8_t*>(whole.constData());
  parser.AnalyseFrames(all, size_t(whole.size()));
  orv::MavlinkDecoder mavlink;
  mavlink.MAV_DATA_ANL(all, size_t(whole.size()));
  EXPECT_EQ(0, memcmp(&reference.ANGLE_X, &state.tele.ANGLE_X, sizeof(float)));
  EXPECT_EQ(reference.FLY_ARMED, state.tele.FLY_ARMED);
  EXPECT_EQ(reference.PLANE_VOTAGE, state.tele.PLANE_VOTAGE);
  EXPECT_EQ(reference.ACC_Z, state.tele.ACC_Z);
  EXPECT_EQ(reference.RC_THROT, state.tele.RC_THROT);
  EXPECT_EQ(reference.MOTO_PWM_1, state.tele.MOTO_PWM_1);
  EXPECT_EQ(reference.Gps_Data.Latitude, state.tele.Gps_Data.Latitude);
  EXPECT_GT(state.tele.PLANE_VOTAGE, 0.f);

  EXPECT_EQ(path.RX_BYTES, whole.size());
  EXPECT_EQ(listener.captured, whole.size());
  EXPECT_EQ(path.sumErrorCount(), 0);
  EXPECT_EQ(path.unknownByteCount(),
            skips.n - int64_t(mavlink.acceptedBytes) - int64_t(mavlink.pending()));
  EXPECT_EQ(state.mavlink.accepted, mavlink.accepted);
  EXPECT_GT(mavlink.accepted, 10u);
  EXPECT_FALSE(path.parser().DATA_ERROR);
  EXPECT_TRUE(path.lastGoodFrame().isValid());
  EXPECT_GT(listener.frames, 100);
  EXPECT_GT(listener.triggers, 10);
  EXPECT_EQ(recorded, 0) << "replayed bytes are not recorded again";
  // Every frame carries the recorded time of its own chunk, in order.
  ASSERT_EQ(int(listener.times.size()), listener.frames);
  EXPECT_GE(listener.times.front(), blocks.front().timeUs);
  EXPECT_LE(listener.times.back(), blocks.back().timeUs);
  EXPECT_TRUE(std::is_sorted(listener.times.begin(), listener.times.end()));

  // A reset forgets the decoded state and says so.
  bool restarted = false;
  QObject::connect(&path, &ReceivePath::restarted, [&] { restarted = true; });
  path.reset();
  EXPECT_TRUE(restarted);
  EXPECT_EQ(state.tele.PLANE_VOTAGE, 0.f);
  EXPECT_FALSE(path.lastGoodFrame().isValid());
}

TEST(ReceivePathAlone, LiveBytesAreRecordedAndTimedByTheRecorder) {
  AppState state;
  ReceivePath path(state);
  std::vector<QByteArray> recorded;
  path.setLiveRecorder([&](const QByteArray& b) {
    recorded.push_back(b);
    return int64_t(1'700'000'000'000'000);
  });
  path.feed(QByteArray("\x01\x02\x03", 3), Origin::Live);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].size(), 3);
  EXPECT_EQ(state.rxTimeUs, 1'700'000'000'000'000);
  EXPECT_EQ(path.RX_BYTES, 3);
  EXPECT_EQ(path.LAST_RX_COUNT, 3);
}

TEST(ReceivePathAlone, MavlinkMessagesAreNoErrorsOnlyWhileMavlinkIsOn) {
  const std::vector<uint8_t> msg = orv::mavlinkEncode(orv::T_mavlink_heartbeat{}, {1, 1, 1});
  const QByteArray bytes(reinterpret_cast<const char*>(msg.data()), qsizetype(msg.size()));
  for (const bool on : {true, false}) {
    AppState state;
    ReceivePath path(state);
    path.setMavlinkOn(on);
    path.feed(bytes, Origin::Replay, 1);
    // Off, the message is bytes that begin no frame (the parser still holds its last few).
    const int64_t unknown = path.unknownByteCount();
    EXPECT_EQ(unknown > 0, !on) << unknown;
    EXPECT_EQ(path.takeStepErrors(), unknown);
    EXPECT_EQ(path.takeStepErrors(), 0) << "taken once";
    EXPECT_EQ(state.mavlink.accepted, on ? 1u : 0u);
  }
}
