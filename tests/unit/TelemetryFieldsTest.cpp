#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Envelope.h"
#include "FrameParser.h"
#include "TelemetryFields.h"
#include "WaveFeed.h"

namespace {

using orv::kTelemetryFields;
using orv::Telemetry;
using orv::TelemetryField;

size_t storedSize(const TelemetryField& f) {
  switch (f.kind) {
    case orv::FieldKind::Int32:
    case orv::FieldKind::UInt32:
    case orv::FieldKind::Float:
      return 4;
    case orv::FieldKind::Double:
      return 8;
    case orv::FieldKind::Bool:
      return 1;
  }
  return 0;
}

size_t wireSize(orv::Wire w) {
  switch (w) {
    case orv::Wire::I16:
    case orv::Wire::U16:
      return 2;
    case orv::Wire::I32:
    case orv::Wire::F32:
      return 4;
    case orv::Wire::U8:
    case orv::Wire::ArmFlag:
      return 1;
    case orv::Wire::None:
      return 0;
  }
  return 0;
}

std::set<uint8_t> framesOfTheTable() {
  std::set<uint8_t> frames;
  for (const TelemetryField& f : kTelemetryFields)
    if (f.frame) frames.insert(f.frame);
  return frames;
}

// Parses one frame of function fn with this payload into a fresh state.
Telemetry decoded(uint8_t fn, const std::vector<uint8_t>& payload, orv::WaveFeed* wave = nullptr) {
  Telemetry t;
  orv::ParserHooks hooks;
  orv::FrameParser parser(t, hooks);
  parser.setWaveFeed(wave);
  const std::vector<uint8_t> frame = orv::buildDownlink(fn, payload);
  parser.AnalyseFrames(frame.data(), frame.size());
  return t;
}

std::vector<std::string> changedFields(const Telemetry& before, const Telemetry& after) {
  std::vector<std::string> changed;
  for (const TelemetryField& f : kTelemetryFields)
    if (f.read(before) != f.read(after)) changed.push_back(f.name);
  return changed;
}

// A frame of every kind the table names, through the real parser: each byte of the frame's
// layout reaches exactly the one field the table places there and nothing else, and every
// field the table gives to the frame is reached. A row with a wrong offset, a wrong width, a
// missing row or a layout length that disagrees with the table shows up here.
TEST(TelemetryFields, EveryByteOfEachFramesLayoutReachesExactlyItsOwnField) {
  const std::set<uint8_t> frames = framesOfTheTable();
  ASSERT_FALSE(frames.empty());
  for (uint8_t fn : frames) {
    SCOPED_TRACE("frame " + std::to_string(fn));
    const int needed = orv::downlinkPayloadNeeded(fn);
    ASSERT_GT(needed, 0) << "a frame of the table without a decoder";
    // All zeros decodes to the state at start (an arm flag of 0 leaves it as it was).
    const std::vector<uint8_t> zeros(static_cast<size_t>(needed), 0);
    const Telemetry base = decoded(fn, zeros);
    EXPECT_TRUE(changedFields(Telemetry{}, base).empty());

    std::set<std::string> reached;
    for (int j = 0; j < needed; ++j) {
      std::vector<uint8_t> payload = zeros;
      const TelemetryField* owner = nullptr;
      for (const TelemetryField& f : kTelemetryFields)
        if (f.frame == fn && j >= f.at && j < f.at + static_cast<int>(wireSize(f.wire))) owner = &f;
      payload[static_cast<size_t>(j)] =
          owner && owner->wire == orv::Wire::ArmFlag ? uint8_t{0xA1} : uint8_t{0x01};
      const std::vector<std::string> changed = changedFields(base, decoded(fn, payload));
      ASSERT_NE(owner, nullptr) << "payload byte " << j << " is read by no field";
      EXPECT_EQ(changed, std::vector<std::string>{owner->name}) << "payload byte " << j;
      reached.insert(owner->name);
    }
    for (const TelemetryField& f : kTelemetryFields) {
      if (f.frame != fn) continue;
      EXPECT_TRUE(reached.count(f.name)) << f.name << " is never filled";
    }

    // One byte short of the layout changes nothing.
    std::vector<uint8_t> shorter(static_cast<size_t>(needed - 1), 0x01);
    EXPECT_TRUE(changedFields(Telemetry{}, decoded(fn, shorter)).empty());
  }
}

// What the decoder queues for the flight-data curves is the value it stored, read back
// through the table, and each curve is fed by one field only.
TEST(TelemetryFields, FlightCurvesCarryTheStoredValuesOneFieldPerCurve) {
  struct Sink : orv::PointSink {
    std::vector<std::pair<int, double>> points;
    void appendPoint(int curve, double, double y) override { points.emplace_back(curve, y); }
  };
  std::multiset<int> curvesFed;
  for (uint8_t fn : framesOfTheTable()) {
    std::vector<uint8_t> payload(static_cast<size_t>(orv::downlinkPayloadNeeded(fn)));
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(0x10 + 7 * i);
    Sink sink;
    orv::WaveFeed wave;
    wave.sink = &sink;
    const Telemetry t = decoded(fn, payload, &wave);
    for (const auto& [curve, y] : sink.points) {
      curvesFed.insert(curve);
      const TelemetryField* f = orv::curveField(curve);
      ASSERT_NE(f, nullptr) << "curve " << curve;
      EXPECT_EQ(f->frame, fn) << f->name;
      EXPECT_EQ(y, static_cast<float>(f->read(t))) << f->name;
    }
  }
  std::multiset<int> all;
  for (int k = 0; k < orv::kCurveCount; ++k) all.insert(k);
  EXPECT_EQ(curvesFed, all);
}

// Every member of the state has its row: sorted by place, the rows (and the user values in
// front) leave no gap wider than alignment padding and never overlap.
TEST(TelemetryFields, TheRowsCoverEveryMemberOfTheState) {
  std::vector<const TelemetryField*> rows;
  for (const TelemetryField& f : kTelemetryFields) rows.push_back(&f);
  std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->offset < b->offset; });
  size_t end = sizeof Telemetry::USER_DATA;
  for (const TelemetryField* f : rows) {
    SCOPED_TRACE(f->name);
    ASSERT_GE(f->offset, end) << "overlaps the row before it";
    EXPECT_LT(f->offset - end, storedSize(*f)) << "a member without a row before it";
    end = f->offset + storedSize(*f);
  }
  EXPECT_LT(sizeof(Telemetry) - end, alignof(Telemetry)) << "a member without a row at the end";
}

// Names that the pages list and the settings files store must be unique within their list.
TEST(TelemetryFields, ListedNamesAreUnique) {
  std::set<std::string> names, sources, values, headers, keys;
  for (const TelemetryField& f : kTelemetryFields) {
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    if (f.sourceName) {
      EXPECT_TRUE(sources.insert(f.sourceName).second) << f.sourceName;
    }
    if (f.valueName) {
      EXPECT_TRUE(values.insert(f.valueName).second) << f.valueName;
      ASSERT_TRUE(f.csvHeader && f.csvKey) << f.name;
      EXPECT_TRUE(headers.insert(f.csvHeader).second) << f.csvHeader;
      EXPECT_TRUE(keys.insert(f.csvKey).second) << f.csvKey;
    }
    if (f.curve >= 0) {
      EXPECT_NE(f.curveTitle, nullptr) << f.name;
    }
  }
}

}  // namespace
