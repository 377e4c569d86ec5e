#include <gtest/gtest.h>

#include <vector>

#include "CameraMessages.h"

using namespace orv::cam;
using Bytes = std::vector<uint8_t>;

TEST(CameraMessages, TrackingSettingsPutsEveryBarAtItsOffset) {
  TrackingSettings s;
  s.display = 2;
  s.target[0].bounds = {1, 2, 3, 4, 5, 6};
  s.target[0].edgeOptimise = true;
  s.target[1].bounds = {10, 20, 30, 200, 50, 60};  // 2-MAX of target 2 at 200
  const Bytes m = buildTrackingSettings(s);
  const Bytes expected = {'O', 'R', 'V', ':', 0x01, 2,  1,   2,  3,  4,
                          5,   6,   1,   10,  20,   30, 200, 50, 60, 0};
  EXPECT_EQ(m, expected);
  EXPECT_EQ(m[16], 200);
  auto back = parseCommand(m.data(), m.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, Command::Kind::Settings);
  EXPECT_EQ(back->settings, s);
}

TEST(CameraMessages, SetupAndCloseBytes) {
  const Resolution r = resolutionForItem(3);  // "1280*800"
  const Bytes setup = buildCameraSetup({2, r.width, r.height});
  EXPECT_EQ(setup, (Bytes{'O', 'R', 'V', ':', 0x02, 0x02, 0x05, 0x00, 0x03, 0x20}));
  EXPECT_EQ(buildClose(), (Bytes{'O', 'R', 'V', ':', 0xFA, 0x01, 0x02, 0x03}));
  auto c = parseCommand(setup.data(), setup.size());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, Command::Kind::Setup);
  EXPECT_EQ(c->setup, (CameraSetup{2, 1280, 800}));
  const Bytes close = buildClose();
  c = parseCommand(close.data(), close.size());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, Command::Kind::Close);
}

TEST(CameraMessages, ResolutionItemsAndNoSelection) {
  const struct {
    int item;
    uint16_t w, h;
  } cases[] = {{0, 320, 240},   {1, 640, 480}, {2, 800, 600}, {3, 1280, 800},
               {4, 1920, 1080}, {-1, 0, 0},    {5, 0, 0}};
  for (const auto& c : cases) {
    const Resolution r = resolutionForItem(c.item);
    EXPECT_EQ(r.width, c.w) << c.item;
    EXPECT_EQ(r.height, c.h) << c.item;
  }
}

TEST(CameraMessages, CommandParserRejectsShortOrForeignMessages) {
  Bytes settings = buildTrackingSettings({});
  EXPECT_FALSE(parseCommand(settings.data(), settings.size() - 1));
  Bytes bad = settings;
  bad[3] = ';';
  EXPECT_FALSE(parseCommand(bad.data(), bad.size()));
  bad = settings;
  bad[4] = 0x07;
  EXPECT_FALSE(parseCommand(bad.data(), bad.size()));
  EXPECT_FALSE(parseCommand(settings.data(), 0));
}

TEST(CameraMessages, TrackingResultRoundTripAndReadRules) {
  const TrackingResult r{true, 100, 200, false, 40000, 7, 640, 480};
  const Bytes m = buildTrackingResult(r);
  ASSERT_EQ(m.size(), kResultSize);
  EXPECT_EQ(m[11], 40000 >> 8);  // unsigned 16 bits, high byte first
  auto got = parseTrackingResult(m.data(), m.size());
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, r);

  // Two messages in one read: the first one counts.
  const TrackingResult second{true, 1, 2, true, 3, 4, 5, 6};
  Bytes two = m;
  const Bytes m2 = buildTrackingResult(second);
  two.insert(two.end(), m2.begin(), m2.end());
  got = parseTrackingResult(two.data(), two.size());
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, r);

  // 15 to 18 bytes pass the header but lack the scene size: not used.
  for (std::size_t n = 15; n < kResultSize; ++n)
    EXPECT_FALSE(parseTrackingResult(m.data(), n)) << n;

  Bytes wrongCommand = m;
  wrongCommand[4] = 0x02;
  EXPECT_FALSE(parseTrackingResult(wrongCommand.data(), wrongCommand.size()));
  Bytes wrongMagic = m;
  wrongMagic[0] = 'o';
  EXPECT_FALSE(parseTrackingResult(wrongMagic.data(), wrongMagic.size()));
}

// A pipe delivers what the companion wrote in pieces of any size: the page shows the newest
// whole result, and a result cut in two waits for its rest.
TEST(CameraMessages, TheNewestWholeResultOfAStreamCounts) {
  const TrackingResult a{true, 1, 2, true, 3, 4, 640, 480};
  const TrackingResult b{true, 10, 20, false, 30, 40, 640, 480};
  const TrackingResult c{false, 7, 8, true, 9, 10, 320, 240};
  Bytes stream;
  for (const TrackingResult& r : {a, b, c}) {
    const Bytes m = buildTrackingResult(r);
    stream.insert(stream.end(), m.begin(), m.end());
  }
  const struct {
    std::size_t size;
    int newest;  // -1: none
    std::size_t used;
  } cases[] = {{0, -1, 0},  {3, -1, 0},  {18, -1, 0}, {19, 0, 19},
               {25, 0, 19}, {38, 1, 38}, {56, 1, 38}, {57, 2, 57}};
  const TrackingResult all[] = {a, b, c};
  for (const auto& k : cases) {
    std::size_t used = 99;
    const auto got = newestTrackingResult(stream.data(), k.size, &used);
    EXPECT_EQ(used, k.used) << k.size;
    ASSERT_EQ(got.has_value(), k.newest >= 0) << k.size;
    if (got) EXPECT_EQ(*got, all[k.newest]) << k.size;
  }
  // Noise before and between messages is skipped; noise at the end is not kept.
  Bytes noisy = {0x00, 'O', 'R', 0x17};
  noisy.insert(noisy.end(), stream.begin(), stream.begin() + 19);
  noisy.insert(noisy.end(), {'x', 'y'});
  std::size_t used = 0;
  const auto got = newestTrackingResult(noisy.data(), noisy.size(), &used);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, a);
  EXPECT_EQ(used, noisy.size());
}

TEST(CameraMessages, AngleTable) {
  const struct {
    int x2, y2;
    float angle;
  } cases[] = {
      {150, 50, 45.0013f},    // up-right: k × atan(1), not exactly 45
      {50, 50, -45.0013f},    // up-left gives a negative angle
      {100, 160, 180.0f},     // straight down
      {40, 100, 270.0f},      // straight left
      {160, 100, 90.0f},      // straight right
      {100, 40, 0.0f},        // straight up
      {100, 100, 0.0f},       // same point
      {150, 150, 134.9987f},  // down-right: 180 − k × atan(1)
      {50, 150, 225.0013f},   // down-left: k × atan(1) + 180
  };
  for (const auto& c : cases)
    EXPECT_NEAR(targetAngle(100, 100, c.x2, c.y2), c.angle, 1e-3) << c.x2 << "," << c.y2;
  // The four-decimal factor makes 45° land measurably off 45.
  EXPECT_GT(targetAngle(100, 100, 150, 50) - 45.0f, 1e-3f);
}
