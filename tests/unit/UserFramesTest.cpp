/*
 * Checks the decoding of user-defined downlink frames and the saving of their layout settings. A
 * `UserFrameConfig` enables frames, lists each frame's field types and maps each of 20 value slots
 * to a frame and field. `UserFrameDecoder::decode` then writes the decoded fields into
 * `USER_DATA`, builds a hex text of the frame and a text of the selected slot, and tells a
 * listener of each stored slot. It also queues wave points when user waves are shown. The settings
 * tests write the config into an INI file beside a foreign section and read it back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "Envelope.h"
#include "IniFile.h"
#include "UserFrames.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

/// The worked example's layout: frame 1 with Uint8, Int16, Float; slots 1 … 3 on its fields.
orv::UserFrameConfig exampleConfig() {
  // Frame index 0 answers function F1.
  orv::UserFrameConfig c;
  c.USER_FRAME_ENABLE[0] = true;
  c.USER_FRAME_TYPE[0][0] = orv::kUint8;
  c.USER_FRAME_TYPE[0][1] = orv::kInt16;
  c.USER_FRAME_TYPE[0][2] = orv::kFloat;
  for (int s = 0; s < 3; ++s) c.USER_DATA_ADDR[s] = s;
  // Slots 3 … 19 point at field 29 of frame 9, which the example frame never fills, so only slots
  // 0 … 2 change.
  for (int s = 3; s < 20; ++s) c.USER_DATA_FRAME[s] = 9, c.USER_DATA_ADDR[s] = 29;
  return c;
}

// The length byte 07 covers the data: 12 is 18, FF FE is -2 as Int16, and 3F C0 00 00 is 1.5 as a
// float. The final 5A is the low byte of the sum AA + AA + F1 + … + 00 = 0x55A.
const Bytes kExample = {0xAA, 0xAA, 0xF1, 0x07, 0x12, 0xFF, 0xFE, 0x3F, 0xC0, 0x00, 0x00, 0x5A};

/// Everything one decoding produces, with a recording listener.
struct Decoding : orv::UserValueListener {
  // The decoder writes here through `out.USER_DATA`. The tests preset some slots to see which ones
  // stay untouched.
  float USER_DATA[20] = {};
  std::string frameText, dataText;
  orv::WaveFeed wave;
  std::vector<std::pair<int, float>> stored;  // slot and USER_DATA[slot] at the moment
  orv::UserFrameOutputs out;
  // `tab` picks the slot whose value goes to `dataText`, and -1 picks none. `userWaves` shows
  // either the user waves or the flight waves, never both.
  explicit Decoding(int tab = -1, bool userWaves = false) {
    out.USER_DATA = USER_DATA;
    out.frameText = &frameText;
    out.dataText = &dataText;
    out.selectedDataTab = tab;
    out.wave = &wave;
    out.listener = this;
    wave.Wave_Show_Flywave = !userWaves;
    wave.Wave_Show_Userwave = userWaves;
  }
  // Records the value present at notification time, which proves the slot was already written when
  // the listener hears of it.
  void userValueStored(int slot) override { stored.push_back({slot, USER_DATA[slot]}); }
  void decode(const orv::UserFrameDecoder& d, const Bytes& f) { d.decode(f.data(), f.size(), out); }
};

Bytes userFrame(uint8_t fn, const Bytes& data) { return orv::buildDownlink(fn, data); }

TEST(UserFrameDecoding, WorkedExample) {
  orv::UserFrameDecoder d;
  d.setConfig(exampleConfig());
  // Tab 1 shows slot 1 (-2) and tab 2 shows slot 2 (1.5). Slot 5, preset to 7, points at frame 9
  // and must stay 7.
  for (int tab : {1, 2}) {
    Decoding r(tab);
    r.USER_DATA[5] = 7;
    r.decode(d, kExample);
    EXPECT_EQ(r.USER_DATA[0], 18);
    EXPECT_EQ(r.USER_DATA[1], -2);
    EXPECT_EQ(r.USER_DATA[2], 1.5f);
    EXPECT_EQ(r.USER_DATA[5], 7);
    EXPECT_EQ(r.frameText, "AAAAF107 12 FFFE 3FC00000 5A\r\n");
    // The frame text groups the header, function and length, then each field in its own width,
    // then the check byte.
    EXPECT_EQ(r.dataText, tab == 1 ? "-2\r\n" : "1.5\r\n");
    // The spreadsheet hears of each value as it is stored, in field order.
    ASSERT_EQ(r.stored.size(), 3u);
    EXPECT_EQ(r.stored[0], std::make_pair(0, 18.0f));
    EXPECT_EQ(r.stored[2], std::make_pair(2, 1.5f));
  }
}

TEST(UserFrameDecoding, LayoutEdgeCases) {
  const struct {
    const char* what;
    std::vector<int> types;  // of frame 2 (0xF2), the rest stay Int16
    Bytes data;
    const char* frameText;
    std::vector<float> values;  // USER_DATA[0 …] fed by fields 0 … of frame 2
  } cases[] = {
      {"empty frame: header, space, sum", {}, {}, "AAAAF200 46\r\n", {0, 0}},
      {"unknown code takes no bytes",
       {orv::kUint8, -1, 7, orv::kUint8},
       {0x05, 0x06},
       "AAAAF202 05 06 53\r\n",
       {5, 0, 0, 6}},
      {"field cut off by the end of the data stays undecoded",
       {orv::kUint8, orv::kInt32},
       {0x01, 0x02, 0x03},
       "AAAAF203 01 0203 4F\r\n",
       {1, 0}},
      {"unsigned and signed 16-bit",
       {orv::kUint16, orv::kInt16},
       {0xFF, 0xFE, 0x80, 0x00},
       "AAAAF204 FFFE 8000 C7\r\n",
       {65534, -32768}},
      {"Int32 is rounded to single precision",
       {orv::kInt32},
       {0x01, 0x00, 0x00, 0x01},
       "AAAAF204 01000001 4C\r\n",
       {16777216}},
  };
  for (const auto& c : cases) {
    orv::UserFrameConfig cfg;
    cfg.USER_FRAME_ENABLE[1] = true;
    for (size_t j = 0; j < c.types.size(); ++j) cfg.USER_FRAME_TYPE[1][j] = c.types[j];
    // Every slot `s` reads field `s` of frame index 1, so `values[s]` is what field `s` decodes
    // to.
    for (int s = 0; s < 20; ++s) cfg.USER_DATA_FRAME[s] = 1, cfg.USER_DATA_ADDR[s] = s;
    orv::UserFrameDecoder d;
    d.setConfig(cfg);
    Decoding r(-1);
    // In the cut-off case the Int32 needs 4 bytes but only 02 03 remain; they appear raw in the
    // text while slot 1 keeps 0. 0x01000001 is 16777217, which single precision rounds to
    // 16777216.
    r.decode(d, userFrame(0xF2, c.data));
    EXPECT_EQ(r.frameText, c.frameText) << c.what;
    for (size_t s = 0; s < c.values.size(); ++s) EXPECT_EQ(r.USER_DATA[s], c.values[s]) << c.what;
  }
}

TEST(UserFrameDecoding, FieldsBeyondTheThirtiethAreShownRawButNotDecoded) {
  orv::UserFrameConfig cfg;
  cfg.USER_FRAME_ENABLE[0] = true;
  for (int j = 0; j < 30; ++j) cfg.USER_FRAME_TYPE[0][j] = orv::kUint8;
  cfg.USER_DATA_ADDR[0] = 29;
  orv::UserFrameDecoder d;
  d.setConfig(cfg);
  // 33 bytes fill the 30 Uint8 fields with 0 … 29 and leave 1E 1F 20 over.
  Bytes data(33);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  Decoding r;
  r.decode(d, userFrame(0xF1, data));
  EXPECT_EQ(r.USER_DATA[0], 29);
  // Slot 0 reads field 29, whose byte is 29. The three bytes beyond the thirtieth field show as
  // one raw group after it.
  EXPECT_NE(r.frameText.find(" 1D 1E1F20 "), std::string::npos) << r.frameText;
}

TEST(UserFrameDecoding, FirstSlotWinsAndDisabledOrForeignFramesDoNothing) {
  orv::UserFrameConfig cfg = exampleConfig();
  // Slot 4 now shares field 0 with slot 0. Only slot 0 receives it, so slot 4 keeps -9 and tab 4
  // shows no text.
  cfg.USER_DATA_FRAME[4] = 0;
  cfg.USER_DATA_ADDR[4] = 0;  // slot 5 on the same field as slot 1
  orv::UserFrameDecoder d;
  d.setConfig(cfg);
  Decoding r(4);
  r.USER_DATA[4] = -9;
  r.decode(d, kExample);
  EXPECT_EQ(r.USER_DATA[0], 18);
  EXPECT_EQ(r.USER_DATA[4], -9);
  EXPECT_EQ(r.dataText, "");

  // F3 is frame index 2, which is not enabled, and FB and FF are not among the enabled frames.
  // None of them may produce text or stored values.
  for (const Bytes& f : {userFrame(0xF3, {1, 2}), userFrame(0xFB, {1, 2}), userFrame(0xFF, {})}) {
    Decoding quiet;
    quiet.decode(d, f);
    EXPECT_EQ(quiet.frameText, "");
    EXPECT_TRUE(quiet.stored.empty());
  }
  // Not shown: decoded all the same, without frame text.
  cfg.USER_FRAME_SHOW[0] = false;
  d.setConfig(cfg);
  Decoding hidden;
  hidden.decode(d, kExample);
  EXPECT_EQ(hidden.frameText, "");
  EXPECT_EQ(hidden.USER_DATA[2], 1.5f);
}

TEST(UserFrameDecoding, UserWavesQueueScaledPointsAndCountOncePerFrame) {
  orv::UserFrameDecoder d;
  d.setConfig(exampleConfig());
  Decoding flying(-1, false);
  flying.decode(d, kExample);
  EXPECT_EQ(flying.wave.WAVE_XCNT, 0);
  EXPECT_EQ(flying.wave.WAVE_PEND_X[1], 0);

  // With user waves shown, each frame advances `WAVE_XCNT` by one. Points take the count from
  // before the increment, so the first frame queues x = 0.
  Decoding r(-1, true);
  r.wave.WAVE_ZOOM[1] = 0.1f;
  r.decode(d, kExample);  // the counter was 0: points at x = 0 are never drawn
  EXPECT_EQ(r.wave.WAVE_XCNT, 1);
  EXPECT_EQ(r.wave.WAVE_PEND_X[1], 0);
  r.decode(d, kExample);
  EXPECT_EQ(r.wave.WAVE_XCNT, 2);
  EXPECT_EQ(r.wave.WAVE_PEND_X[0], 1);
  EXPECT_EQ(r.wave.WAVE_PEND_X[2], 1);
  // Slot 1's -2 is scaled by its zoom 0.1 in long double and then narrowed to float. Slot 3 is
  // never decoded, so its pending x stays 0.
  EXPECT_EQ(r.wave.WAVE_PEND_Y[1], static_cast<float>(-2.0L * static_cast<long double>(0.1f)));
  EXPECT_EQ(r.wave.WAVE_PEND_Y[2], 1.5f);
  EXPECT_EQ(r.wave.WAVE_PEND_X[3], 0);
}

TEST(UserFrameDecoding, DataViewTexts) {
  const struct {
    int type;
    long double value;
    char sep;
    const char* text;
  } cases[] = {
      {orv::kUint8, 255, '.', "255"},
      {orv::kInt16, -32768, '.', "-32768"},
      {orv::kInt32, 2147483647, '.', "2147483647"},  // exact, not the single-precision value
      {orv::kFloat, 0.1f, '.', "0.100000001490116"},
      {orv::kFloat, 0.1f, ',', "0,100000001490116"},
      {orv::kFloat, 1e20f, '.', "1.00000002004088E20"},
      {orv::kFloat, 1.5e-7f, '.', "1.50000005305628E-7"},
  };
  // Integers print exactly. Floats print their single-precision value to 15 significant digits,
  // switch to E notation for large and small magnitudes, and use `sep` as the decimal mark.
  for (const auto& c : cases) EXPECT_EQ(orv::userValueText(c.type, c.value, c.sep), c.text);
}

class UserFrameSettings : public ::testing::Test {
 protected:
  // Each test gets its own directory named after the test, holding one settings file removed in
  // `TearDown`.
  void SetUp() override {
    m_dir =
        fs::temp_directory_path() /
        ("orv_rx2_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string path() const { return (m_dir / "RX2SET.INI").string(); }
  std::string read() {
    std::ifstream in(path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path m_dir;
};

TEST_F(UserFrameSettings, MissingFileGivesTheDefaults) {
  // Reading from a file that does not exist must still give a complete config with the default
  // values.
  const orv::UserFrameConfig c = orv::readUserFrameConfig(orv::IniFile(path()));
  for (int k = 0; k < 10; ++k) {
    EXPECT_FALSE(c.USER_FRAME_ENABLE[k]);
    EXPECT_TRUE(c.USER_FRAME_SHOW[k]);
    EXPECT_EQ(c.USER_FRAME_HEAD[k], "88");
    for (int j = 0; j < 30; ++j) EXPECT_EQ(c.USER_FRAME_TYPE[k][j], orv::kInt16);
  }
  EXPECT_EQ(c.USER_FRAME_FUNWORD[0], "A1");
  EXPECT_EQ(c.USER_FRAME_FUNWORD[8], "A9");
  EXPECT_EQ(c.USER_FRAME_FUNWORD[9], "AA");
  for (int s = 0; s < 20; ++s) EXPECT_EQ(c.USER_DATA_FRAME[s] + c.USER_DATA_ADDR[s], 0);
}

TEST_F(UserFrameSettings, WrittenInOrderAndReadBack) {
  { std::ofstream(path(), std::ios::binary) << "[数据设置3]\r\n数据帧=5\r\n[other]\r\nx=1\r\n"; }
  orv::UserFrameConfig c = exampleConfig();
  c.USER_FRAME_SHOW[9] = false;
  c.USER_FRAME_TYPE[9][29] = -1;
  c.USER_FRAME_HEAD[0] = "AAAA";
  c.USER_FRAME_FUNWORD[0] = "ZZ";
  orv::IniFile ini(path());
  // Writing replaces the frame and data sections with the config's own, ten frame sections and
  // then twenty data sections, each with its keys in fixed order.
  orv::writeUserFrameConfig(ini, c);
  ASSERT_TRUE(ini.save());
  const std::string text = read();
  // A section of another page sharing the file stays whole; the frame sections follow it in
  // their own order, without the stale key of the old file.
  std::string expected = "[other]\r\nx=1\r\n";
  for (int k = 0; k < 10; ++k) {
    expected += "[帧设置" + std::to_string(k) + "]\r\n";
    expected += std::string("使能=") + (c.USER_FRAME_ENABLE[k] ? "1" : "0") + "\r\n";
    expected += std::string("显示=") + (c.USER_FRAME_SHOW[k] ? "1" : "0") + "\r\n";
    expected += "帧头=" + c.USER_FRAME_HEAD[k] + "\r\n";
    expected += "功能字=" + c.USER_FRAME_FUNWORD[k] + "\r\n";
    for (int j = 0; j < 30; ++j)
      expected +=
          "数据类型" + std::to_string(j) + "=" + std::to_string(c.USER_FRAME_TYPE[k][j]) + "\r\n";
  }
  for (int s = 0; s < 20; ++s) {
    expected += "[数据设置" + std::to_string(s) + "]\r\n";
    expected += "数据帧=" + std::to_string(c.USER_DATA_FRAME[s]) + "\r\n";
    expected += "数据地址=" + std::to_string(c.USER_DATA_ADDR[s]) + "\r\n";
  }
  // Section separation is the INI module's own; compare with blank lines taken out.
  std::string compact;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line != "\r" && !line.empty()) compact += line + "\n";
  std::string want;
  std::istringstream wl(expected);
  for (std::string line; std::getline(wl, line);) want += line + "\n";
  EXPECT_EQ(compact, want);

  const orv::UserFrameConfig back = orv::readUserFrameConfig(orv::IniFile(path()));
  EXPECT_TRUE(back.USER_FRAME_ENABLE[0]);
  EXPECT_FALSE(back.USER_FRAME_SHOW[9]);
  EXPECT_EQ(back.USER_FRAME_TYPE[0][2], orv::kFloat);
  EXPECT_EQ(back.USER_FRAME_TYPE[9][29], -1);
  EXPECT_EQ(back.USER_DATA_ADDR[2], 2);
  EXPECT_EQ(back.USER_DATA_FRAME[3], 9);
  EXPECT_EQ(back.USER_FRAME_HEAD[0], "AAAA");
  // "ZZ" was written to the file, yet reading sets function word 0 back to "A1".
  EXPECT_EQ(back.USER_FRAME_FUNWORD[0], "A1");  // set at every start, whatever was stored
}

}  // namespace
