/*
 * Tests for readWaveSettings and writeWaveSettings, run against a real file on disk. Each test
 * gets its own empty folder and a WAVESET.INI path inside it. The tests check the defaults when no
 * file exists, and the exact CRLF text of every section and key in order. They also check which
 * saved values loading overrides, that colours with the top bit set survive a second save, and
 * that keys missing from a partial file keep their defaults.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "WaveSettings.h"

namespace fs = std::filesystem;
using namespace orv;

namespace {

// The folder is named after the running test, so tests never share a file; TearDown removes it
// with everything in it.
class WaveSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir =
        fs::temp_directory_path() /
        ("waveset-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
    file = (dir / "WAVESET.INI").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  // Reads the whole file in binary so the \r\n line ends are seen exactly as written; a missing
  // file gives an empty string.
  std::string text() const {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Replaces the file with t byte for byte; the temporary stream is closed at the end of the
  // statement, so a read that follows sees the text.
  void put(const std::string& t) const { std::ofstream(file, std::ios::binary) << t; }

  fs::path dir;
  std::string file;
};

// With no file, only the first three curves are visible, every zoom is 1, and the colours and
// shared values come from the fixed defaults below.
TEST_F(WaveSettingsTest, MissingFileGivesTheDefaults) {
  // Windows colour values 0x00BBGGRR: #009298, #A2007C, #F1AF00 … #9DFFFF, #FFFFFF.
  const uint32_t colors[kCurveCount] = {9998848,  8126626,  45041,   9654043,  4605669,
                                        6196224,  2031794,  2866523, 14408448, 11316396,
                                        12562944, 11304133, 4637427, 12683379, 10135797,
                                        12177560, 2705119,  8968111, 16777117, 16777215};
  WaveSettings s = readWaveSettings(file);
  for (int k = 0; k < kCurveCount; ++k) {
    EXPECT_EQ(k < 3, s.visible[k]) << k;
    EXPECT_EQ(colors[k], s.color[k]) << k;
    EXPECT_EQ(1.0f, s.zoom[k]) << k;
  }
  EXPECT_EQ(2500134u, s.backwall);
  EXPECT_FALSE(s.drawAllPoints);
  EXPECT_EQ(1500, s.pagenum);
  EXPECT_EQ(1, s.lineWidth);
  EXPECT_EQ(10, s.drawTime);
}

// Each curve section holds Visable, color and Zoom in that order, followed by a blank line; the
// shared section comes last.
TEST_F(WaveSettingsTest, FileTextHasEverySectionAndKeyInOrder) {
  WaveSettings s;
  s.visible[0] = s.visible[7] = true;
  s.zoom[7] = 0.25f;
  s.zoom[8] = 0.1f;
  s.drawAllPoints = true;
  s.drawTime = 7;
  ASSERT_TRUE(writeWaveSettings(file, s, true));
  std::string t = text();
  // Position 0 means section 0 starts the file, with no header or byte order mark before it.
  EXPECT_EQ(0u,
            t.find("[波形设置0]\r\nVisable=1\r\ncolor=9998848\r\nZoom=1\r\n\r\n[波形设置1]\r\n"));
  EXPECT_NE(std::string::npos,
            t.find("[波形设置7]\r\nVisable=1\r\ncolor=2866523\r\nZoom=0.25\r\n"));
  EXPECT_NE(std::string::npos,
            t.find("[波形设置8]\r\nVisable=0\r\ncolor=14408448\r\nZoom=0.1\r\n"));
  EXPECT_NE(std::string::npos, t.find("[波形设置]\r\nbackwall_color=2500134\r\nDrawAllPoints=1\r\n"
                                      "WAVE_PAGENUM=1500\r\nLINE_WITH=1\r\nDRAW_TIME=7\r\n"));
  // The shared section is written after the last curve section.
  EXPECT_LT(t.find("[波形设置19]"), t.find("[波形设置]"));

  // The data page's file has no period: rewriting an existing file leaves the key as it was,
  // a new file never gets one.
  s.drawTime = 9;
  // With false, DRAW_TIME is copied from the existing file (7 stays, the new 9 is ignored); once
  // the file is removed, the key is not written at all.
  ASSERT_TRUE(writeWaveSettings(file, s, false));
  EXPECT_NE(std::string::npos, text().find("LINE_WITH=1\r\nDRAW_TIME=7\r\n"));
  fs::remove(file);
  ASSERT_TRUE(writeWaveSettings(file, s, false));
  EXPECT_EQ(std::string::npos, text().find("DRAW_TIME"));
}

TEST_F(WaveSettingsTest, RoundTripAndLoadRules) {
  WaveSettings s;
  for (int k = 0; k < kCurveCount; ++k) {
    // Odd curves visible, even ones hidden, colours 0, 1000, 2000 and so on, zooms 0.5, 1.0, 1.5
    // and so on.
    s.visible[k] = k % 2 == 1;  // curves 0 and 2 hidden: loading shows them anyway
    s.color[k] = 1000u * k;
    s.zoom[k] = 0.5f * (k + 1);
  }
  // A zoom of zero or below is saved as given but reads back as 1.
  s.zoom[5] = 0;
  s.zoom[6] = -2;
  s.backwall = 255;
  s.pagenum = 20;
  s.lineWidth = 3;
  s.drawTime = 250;
  ASSERT_TRUE(writeWaveSettings(file, s, true));
  WaveSettings b = readWaveSettings(file);
  for (int k = 0; k < kCurveCount; ++k) {
    // The first three curves load as visible whatever was saved, so curves 0 and 2 come back shown
    // although they were saved hidden.
    EXPECT_EQ(k < 3 || k % 2 == 1, b.visible[k]) << k;
    EXPECT_EQ(s.color[k], b.color[k]) << k;
    EXPECT_EQ(k == 5 || k == 6 ? 1.0f : s.zoom[k], b.zoom[k]) << k;
  }
  EXPECT_EQ(255u, b.backwall);
  EXPECT_EQ(20, b.pagenum);
  EXPECT_EQ(3, b.lineWidth);
  EXPECT_EQ(250, b.drawTime);
}

TEST_F(WaveSettingsTest, ColoursAboveTheSignedRangeSurviveASecondSave) {
  // A hand-edited file may hold a negative colour; it is read as the same 32 bits, and saving
  // must not turn it into a number that no longer reads (the default would come back).
  put("[波形设置]\r\nbackwall_color=-500134\r\n[波形设置4]\r\ncolor=-1\r\n");
  const WaveSettings first = readWaveSettings(file);
  // -500134 is held as its 32-bit pattern, that is 4294967296 - 500134 = 4294467162.
  ASSERT_EQ(first.backwall, static_cast<uint32_t>(-500134));
  ASSERT_EQ(first.color[4], 0xFFFFFFFFu);
  ASSERT_TRUE(writeWaveSettings(file, first, true));
  const WaveSettings second = readWaveSettings(file);
  EXPECT_EQ(second.backwall, first.backwall);
  EXPECT_EQ(second.color[4], first.color[4]);
}

TEST_F(WaveSettingsTest, PartialFileKeepsDefaultsForWhatIsMissing) {
  // The Zoom key sits in the shared section, so it sets no curve's zoom, and zoom[0] keeps its
  // default of 1.
  put("[波形设置3]\r\nVisable=1\r\n[波形设置]\r\nWAVE_PAGENUM=800\r\nZoom=9\r\n");
  WaveSettings b = readWaveSettings(file);
  EXPECT_TRUE(b.visible[3]);
  EXPECT_FALSE(b.visible[4]);
  // Curve 3's colour was not in the file, so it keeps the default table value even though its
  // section exists.
  EXPECT_EQ(9654043u, b.color[3]);
  EXPECT_EQ(800, b.pagenum);
  EXPECT_EQ(1.0f, b.zoom[0]);
  EXPECT_EQ(2500134u, b.backwall);
}

}  // namespace
