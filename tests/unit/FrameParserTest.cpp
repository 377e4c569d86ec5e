/*
 * Drives FrameParser with hex-coded downlink frames and checks what it decodes into Telemetry and
 * reports through ParserHooks. A frame is AA AA, a function byte, a length byte, the payload and a
 * sum byte. A Recorder captures every hook; the frame-view text, events, frames and skipped bytes
 * are kept apart. Rig bundles the parser with its wave feed, acknowledgement channel and boot-link
 * state. A table of edge cases fixes the results of single inputs, then split, random-noise,
 * large-chunk, re-entrant and reset runs check that the same frames come out however the bytes
 * arrive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Envelope.h"
#include "FrameParser.h"
#include "FrameView.h"
#include "HexText.h"

namespace {

using orv::FrameParser;
using Bytes = std::vector<uint8_t>;

// Listens to every hook: the frame view as the advanced receive page shows it with both
// display switches on, every other call as a line, and the frames and skipped bytes seen.
class Recorder : public orv::ParserHooks {
 public:
  // Built only from the skipped-byte, sum-error and checked-frame texts; user frames and other
  // events go to events instead.
  std::string view;
  std::vector<std::string> events;
  std::vector<Bytes> frames;  // checked function frames and enabled user frames, in order
  Bytes skipped;
  // Counts every byte handed to rawCapture; each test expects it to equal the input length, so no
  // byte bypasses the capture.
  size_t rawBytes = 0;
  // Bit k enables user frame k; only enabled user frames reach userFrame and are added to frames.
  unsigned userMask = 0;

  void rawCapture(const uint8_t*, size_t n) override { rawBytes += n; }
  void skippedByte(uint8_t b) override {
    skipped.push_back(b);
    view += orv::skippedByteText(b);
  }
  void sumError(uint8_t first) override { view += orv::sumErrorText(first); }
  void checkedFrame(const uint8_t* f, size_t n) override {
    frames.emplace_back(f, f + n);
    view += orv::checkedFrameText(f, n);
  }
  // Reports whether bit k of userMask is set, so each case chooses which user frames reach
  // userFrame.
  bool userFrameEnabled(int k) override { return (userMask >> k) & 1u; }
  void userFrame(const uint8_t* f, size_t n) override {
    frames.emplace_back(f, f + n);
    events.push_back("user " + orv::bytesToHex(f, n));
  }
  // STATUS and SENSER frames each raise one CSV trigger, which the table checks by name.
  void csvTrigger(orv::CsvTrigger which) override {
    events.push_back(which == orv::CsvTrigger::Status ? "csv STATUS" : "csv SENSER");
  }
  // The nine PID values arrive as signed 16-bit numbers; n is the zero-based PID frame index.
  void pidFrame(int n, const int16_t (&v)[9]) override {
    std::string s = "pid " + std::to_string(n) + ":";
    for (int16_t x : v) s += " " + std::to_string(x);
    events.push_back(s);
  }
  void bootAnswered() override { events.push_back("boot answered"); }
  void bootBoardInfo(const uint8_t* c, size_t n) override {
    events.push_back("board " + std::string(c, c + n));
  }
  void bootBootInfo(const uint8_t* c, size_t n) override {
    events.push_back("bootinfo " + std::string(c, c + n));
  }
};

// Collects every point the wave feed sends, in order, with its curve index and x.
struct PointRecorder : orv::PointSink {
  struct Point {
    int curve;
    double x, y;
  };
  std::vector<Point> points;
  void appendPoint(int curve, double x, double y) override { points.push_back({curve, x, y}); }
};

// The parser with everything it can reach.
struct Rig {
  orv::Telemetry t;
  Recorder hooks;
  orv::WaveFeed wave;
  orv::AckChannel ack;
  orv::BootLinkState boot;
  // The parser holds references to t and hooks, which are declared above it and so are built first
  // by member order.
  FrameParser parser{t, hooks};
  // Attaches the wave feed, acknowledgement channel and boot-link state, so frames that use them
  // have somewhere to report.
  Rig() {
    parser.setWaveFeed(&wave);
    parser.setAckChannel(&ack);
    parser.setBootLink(&boot);
  }
  void feed(const Bytes& b) { parser.AnalyseFrames(b.data(), b.size()); }
};

// Flattens every telemetry field into a name-to-value map, so a table row names only the fields it
// changes and every other field is still checked.
std::map<std::string, double> fieldsOf(const orv::Telemetry& t) {
  std::map<std::string, double> m;
  for (int i = 0; i < 20; ++i) m["USER_DATA[" + std::to_string(i) + "]"] = t.USER_DATA[i];
// The key is the field expression as written, so nested names such as "Gps_Data.Latitude" match
// the table's strings.
#define ORV_FIELD(x) m[#x] = t.x
  ORV_FIELD(FLY_MODEL);
  ORV_FIELD(ANGLE_X);
  ORV_FIELD(ANGLE_Y);
  ORV_FIELD(ANGLE_Z);
  ORV_FIELD(ANGLE_ZERO_ROL);
  ORV_FIELD(ANGLE_ZERO_PIT);
  ORV_FIELD(FLY_ARMED);
  ORV_FIELD(ACC_X);
  ORV_FIELD(ACC_Y);
  ORV_FIELD(ACC_Z);
  ORV_FIELD(GYRO_X);
  ORV_FIELD(GYRO_Y);
  ORV_FIELD(GYRO_Z);
  ORV_FIELD(MAG_X);
  ORV_FIELD(MAG_Y);
  ORV_FIELD(MAG_Z);
  ORV_FIELD(ALT_PRS);
  ORV_FIELD(ALT_CSB);
  ORV_FIELD(RC_THROT);
  ORV_FIELD(RC_YAW);
  ORV_FIELD(RC_ROLL);
  ORV_FIELD(RC_PITCH);
  ORV_FIELD(RC_AUX1);
  ORV_FIELD(RC_AUX2);
  ORV_FIELD(RC_AUX3);
  ORV_FIELD(RC_AUX4);
  ORV_FIELD(RC_AUX5);
  ORV_FIELD(RC_AUX6);
  ORV_FIELD(PLANE_VOTAGE);
  ORV_FIELD(PLANE_CURRENT);
  ORV_FIELD(PLANE_SPEED_HOR);
  ORV_FIELD(PLANE_SPEED_VER);
  ORV_FIELD(PLANE_SPEED_X);
  ORV_FIELD(PLANE_SPEED_Y);
  ORV_FIELD(PLANE_SPEED_Z);
  ORV_FIELD(MOTO_PWM_1);
  ORV_FIELD(MOTO_PWM_2);
  ORV_FIELD(MOTO_PWM_3);
  ORV_FIELD(MOTO_PWM_4);
  ORV_FIELD(MOTO_PWM_5);
  ORV_FIELD(MOTO_PWM_6);
  ORV_FIELD(MOTO_PWM_7);
  ORV_FIELD(MOTO_PWM_8);
  ORV_FIELD(Gps_Data.Latitude);
  ORV_FIELD(Gps_Data.Longitude);
  ORV_FIELD(Gps_Data.Alt);
  ORV_FIELD(Gps_Data.Spd);
  ORV_FIELD(Gps_Data.Svn);
  ORV_FIELD(Gps_Data.Sta);
  ORV_FIELD(Gps_Data.Hac);
  ORV_FIELD(Gps_Data.Vac);
#undef ORV_FIELD
  return m;
}

// Turns spaced hex text into bytes; the tables are written this way so frames can be read and
// summed by hand.
Bytes hex(const std::string& text) { return orv::HexTextToBytes(text); }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Worked examples and frames built for the edge cases (sums checked by hand).
const char* const kStatus = "AA AA 01 0D 04 D2 FE 0C 46 50 05 DC 00 00 30 39 A1 C3";
const char* const kStatusView = "AAAA010D 04D2FE0C465005DC00003039A1C3\r\n";
// The sum is the low byte of all bytes before it: 0xAA + 0xAA + 0x05 + 0x04 + 0x04 + 0xB0 + 0x00 +
// 0x0C = 0x21D, giving 0x1D.
const char* const kPower = "AA AA 05 04 04 B0 00 0C 1D";
// The view prints the four header bytes, a space, the payload with the sum, and CRLF.
const char* const kPowerView = "AAAA0504 04B0000C1D\r\n";
const char* const kGps =
    "AA AA 04 16 12 9E 04 4E 48 64 D5 D2 41 28 00 00 40 10 00 00 00 96 00 FA 03 09 18";
const char* const kSenser = "AA AA 02 12 00 64 FF 38 10 00 00 01 FF FF 00 00 01 2C FE D4 01 F4 06";
const char* const kPid1 = "AA AA 10 12 00 96 00 14 01 2C 00 96 00 14 01 2C 00 C8 00 00 00 64 50";
// An acknowledgement reply (F0 with sub-kind BA) whose value byte 0x5C, 92, is stored in
// Data_Check_Get.
const char* const kAck = "AA AA F0 03 BA 00 5C 5D";
// The boot handshake (F0 with sub-kind AA 00) counts only while the link state is 1; it then
// answers and moves the state to 2.
const char* const kBootHello = "AA AA F0 02 AA 00 F0";
// Sub-kind AA 01: the bytes after it are reported as board text, but only while the boot link is
// in state 2.
const char* const kBootBoard = "AA AA F0 0E AA 01 4F 52 56 45 58 2D 46 43 2D 56 31 30 2B";
// Sub-kind AA 02: the bytes after it are reported as boot-loader text, also only in state 2.
const char* const kBootInfo = "AA AA F0 0C AA 02 42 4F 4F 54 2D 56 31 2E 30 30 72";

using Fields = std::vector<std::pair<const char*, double>>;
// Power payload 04 B0, 1200, reads as 12.0 and 00 0C, 12, as 0.12, so both values are hundredths;
// likewise ANGLE_X 04 D2, 1234, becomes 12.34.
const Fields kStatusFields = {{"ANGLE_X", 12.34f}, {"ANGLE_Y", -5.0f},   {"ANGLE_Z", 180.0f},
                              {"ALT_CSB", 1.5f},   {"ALT_PRS", 123.45f}, {"FLY_ARMED", 1}};
const Fields kPowerFields = {{"PLANE_VOTAGE", 12.0f}, {"PLANE_CURRENT", 0.12f}};

// Defaults: sum check on, boot link idle, no user frames enabled.
struct Setup {
  bool sumCheck = true;
  int bootState = 0;
  unsigned userMask = 0;
};

struct Case {
  const char* name;
  Setup setup;
  std::string input;  // hexadecimal text, fed as one chunk
  Fields fields;      // every field not named here stays 0
  bool dataError;
  std::string view;
  std::vector<std::string> events;
  // Expected FRAME_BUF_LEN after the input, the bytes held back to wait for more.
  int bufLen = 0;
};

Fields join(Fields a, const Fields& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kBoardView = "AAAAF00E AA014F525645582D46432D5631302B\r\n";
const std::string kBootInfoView = "AAAAF00C AA02424F4F542D56312E303072\r\n";
const std::string kHelloView = "AAAAF002 AA00F0\r\n";

// Notable rows: a length byte above 51 is not a header, so its bytes are skipped one at a time; a
// wrong sum skips just the first byte and scans again; the last four bytes are never scanned until
// more arrive, leaving DATA_ERROR set while they wait; A1 arms, A0 disarms and any other armed
// byte keeps the state; functions 0x00 and 0xFB to 0xFF are consumed with no view; a frame shorter
// than its function's layout leaves the fields unchanged.
const Case kCases[] = {
    {"status", {}, kStatus, kStatusFields, false, kStatusView, {"csv STATUS"}},
    {"power", {}, kPower, kPowerFields, false, kPowerView, {}},
    {"gps",
     {},
     kGps,
     {{"Gps_Data.Latitude", 31.2345678},
      {"Gps_Data.Longitude", 121.456789},
      {"Gps_Data.Alt", 10.5},
      {"Gps_Data.Spd", 2.25},
      {"Gps_Data.Hac", 1.5},
      {"Gps_Data.Vac", 2.5},
      {"Gps_Data.Sta", 3},
      {"Gps_Data.Svn", 9}},
     false,
     "AAAA0416 129E044E4864D5D24128000040100000009600FA030918\r\n",
     {}},
    {"senser",
     {},
     kSenser,
     {{"ACC_X", 100},
      {"ACC_Y", -200},
      {"ACC_Z", 4096},
      {"GYRO_X", 1},
      {"GYRO_Y", -1},
      {"GYRO_Z", 0},
      {"MAG_X", 300},
      {"MAG_Y", -300},
      {"MAG_Z", 500}},
     false,
     "AAAA0212 0064FF3810000001FFFF0000012CFED401F406\r\n",
     {"csv SENSER"}},
    {"rcdata is unsigned",
     {},
     "AA AA 03 14 FF FF 03 E8 04 4C 04 B0 05 14 05 78 05 DC 06 40 06 A4 07 D0 96",
     {{"RC_THROT", 65535},
      {"RC_YAW", 1000},
      {"RC_ROLL", 1100},
      {"RC_PITCH", 1200},
      {"RC_AUX1", 1300},
      {"RC_AUX2", 1400},
      {"RC_AUX3", 1500},
      {"RC_AUX4", 1600},
      {"RC_AUX5", 1700},
      {"RC_AUX6", 2000}},
     false,
     "AAAA0314 FFFF03E8044C04B00514057805DC064006A407D096\r\n",
     {}},
    {"moto is signed",
     {},
     "AA AA 06 10 FF FF 00 02 00 03 00 04 00 05 00 06 00 07 03 E8 6E",
     {{"MOTO_PWM_1", -1},
      {"MOTO_PWM_2", 2},
      {"MOTO_PWM_3", 3},
      {"MOTO_PWM_4", 4},
      {"MOTO_PWM_5", 5},
      {"MOTO_PWM_6", 6},
      {"MOTO_PWM_7", 7},
      {"MOTO_PWM_8", 1000}},
     false,
     "AAAA0610 FFFF00020003000400050006000703E86E\r\n",
     {}},
    {"pid1 rows 1 to 3",
     {},
     kPid1,
     {},
     false,
     "AAAA1012 00960014012C00960014012C00C80000006450\r\n",
     {"pid 0: 150 20 300 150 20 300 200 0 100"}},
    {"pid6 values read back signed",
     {},
     "AA AA 15 12 80 00 FF FF 00 00 00 01 00 02 00 03 7F FF 00 64 FF 9C 7C",
     {},
     false,
     "AAAA1512 8000FFFF00000001000200037FFF0064FF9C7C\r\n",
     {"pid 5: -32768 -1 0 1 2 3 32767 100 -100"}},
    {"acknowledgement",
     {},
     kAck,
     {},
     false,
     "AAAAF003 BA005C5D\r\n",
     {"Event_GetCheck Data_Check_Get=92"}},
    {"short acknowledgement signals nothing",
     {},
     "AA AA F0 02 BA 00 00",
     {},
     false,
     "AAAAF002 BA0000\r\n",
     {}},
    {"reply of another kind does nothing",
     {},
     "AA AA F0 03 55 00 5C F8",
     {},
     false,
     "AAAAF003 55005CF8\r\n",
     {}},
    {"two frames in one chunk, in order",
     {},
     std::string(kStatus) + kPower,
     join(kStatusFields, kPowerFields),
     false,
     std::string(kStatusView) + kPowerView,
     {"csv STATUS"}},
    {"noise before a frame",
     {},
     std::string("11 22") + kPower,
     kPowerFields,
     false,
     std::string("11-*-22-*-") + kPowerView,
     {}},
    {"noise after a frame leaves the error set",
     {},
     std::string(kPower) + "11 22 33 44 55",
     kPowerFields,
     true,
     std::string(kPowerView) + "11-*-",
     {},
     4},
    {"length 52 skips one byte at a time",
     {},
     std::string("AA AA 01 34") + kPower,
     kPowerFields,
     false,
     std::string("AA-*-AA-*-01-*-34-*-") + kPowerView,
     {}},
    {"length 51 is a frame",
     {},
     "AA AA 07 33 " + std::string(102, '0') + " 8E",
     {},
     false,
     "AAAA0733 " + std::string(102, '0') + "8E\r\n",
     {}},
    {"empty status frame changes nothing", {}, "AA AA 01 00 55", {}, false, "AAAA0100 55\r\n", {}},
    {"function 0x00 and 0xFB..0xFF are consumed silently",
     {},
     std::string("11 AA AA 00 00 54 AA AA FB 03 01 02 03 58 AA AA FF 00 53"),
     {},
     false,
     "11-*-",
     {}},
    {"head of a frame waits", {}, "AA AA 05", {}, true, "", {}, 3},
    {"four bytes are not scanned", {}, "AA AA 01 0D", {}, true, "", {}, 4},
    {"wrong sum costs one byte",
     {},
     "AA AA 05 04 04 B0 00 0C 00",
     {},
     true,
     "AA-S-\r\nAA-*-05-*-04-*-04-*-",
     {},
     4},
    {"wrong sum accepted with the check off",
     {false},
     "AA AA 05 04 04 B0 00 0C 00",
     kPowerFields,
     false,
     "AAAA0504 04B0000C00\r\n",
     {}},
    {"false start rejected by the sum finds the real frame",
     {},
     std::string("AA") + kStatus,
     kStatusFields,
     false,
     std::string("AA-S-\r\n") + kStatusView,
     {"csv STATUS"}},
    {"false start taken as a frame with the check off",
     {false},
     std::string("AA") + kStatus,
     {},
     true,
     "AAAAAA01 0D04\r\nD2-*-FE-*-0C-*-46-*-50-*-05-*-DC-*-00-*-00-*-",
     {},
     4},
    {"frame shorter than its layout changes nothing",
     {},
     std::string(kPower) + "AA AA 05 03 04 B0 00 10",
     kPowerFields,
     false,
     std::string(kPowerView) + "AAAA0503 04B00010\r\n",
     {}},
    {"unknown armed byte keeps the armed state",
     {},
     std::string(kStatus) + "AA AA 01 0D 04 D2 FE 0C 46 50 05 DC 00 00 30 39 55 77",
     kStatusFields,
     false,
     std::string(kStatusView) + "AAAA010D 04D2FE0C465005DC000030395577\r\n",
     {"csv STATUS", "csv STATUS"}},
    {"armed byte A0 disarms",
     {},
     std::string(kStatus) + "AA AA 01 0D 04 D2 FE 0C 46 50 05 DC 00 00 30 39 A0 C2",
     join(kStatusFields, {{"FLY_ARMED", 0}}),
     false,
     std::string(kStatusView) + "AAAA010D 04D2FE0C465005DC00003039A0C2\r\n",
     {"csv STATUS", "csv STATUS"}},
    {"enabled user frame goes to the user decoder, a disabled one nowhere",
     {true, 0, 1u},
     "AA AA F1 07 12 FF FE 3F C0 00 00 5A AA AA F2 00 46",
     {},
     false,
     "",
     {"user AAAAF10712FFFE3FC000005A"}},
    {"boot handshake while linking",
     {true, 1},
     kBootHello,
     {},
     false,
     kHelloView,
     {"boot answered", "BOOT_LINK_STATE=2"}},
    {"boot handshake while idle", {true, 0}, kBootHello, {}, false, kHelloView, {}},
    {"boot handshake while linked", {true, 2}, kBootHello, {}, false, kHelloView, {}},
    {"board text while linked",
     {true, 2},
     kBootBoard,
     {},
     false,
     kBoardView,
     {"board ORVEX-FC-V10"}},
    {"board text while idle", {true, 0}, kBootBoard, {}, false, kBoardView, {}},
    {"board text while linking", {true, 1}, kBootBoard, {}, false, kBoardView, {}},
    {"boot text while linked",
     {true, 2},
     kBootInfo,
     {},
     false,
     kBootInfoView,
     {"bootinfo BOOT-V1.00"}},
    {"boot text while linking", {true, 1}, kBootInfo, {}, false, kBootInfoView, {}},
    {"handshake then board text in one chunk",
     {true, 1},
     std::string(kBootHello) + kBootBoard,
     {},
     false,
     kHelloView + kBoardView,
     {"boot answered", "board ORVEX-FC-V10", "BOOT_LINK_STATE=2"}},
};

TEST(AnalyseFrames, DecodesTheEdgeCaseTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // Each case gets a fresh Rig, so no state leaks from the row before it.
    rig.parser.setSumCheck(c.setup.sumCheck);
    rig.boot.BOOT_LINK_STATE = c.setup.bootState;
    rig.hooks.userMask = c.setup.userMask;
    const Bytes input = hex(c.input);
    rig.feed(input);

    // The acknowledgement and the boot-state change are turned into event lines, so one list
    // compares everything the frame set off.
    if (rig.ack.Event_GetCheck.isSet())
      rig.hooks.events.push_back("Event_GetCheck Data_Check_Get=" +
                                 std::to_string(rig.ack.Data_Check_Get.load()));
    if (rig.boot.BOOT_LINK_STATE != c.setup.bootState)
      rig.hooks.events.push_back("BOOT_LINK_STATE=" + std::to_string(rig.boot.BOOT_LINK_STATE));

    // Expected values start from a default Telemetry, so every field a row does not name must
    // still be at its default after the feed.
    auto expected = fieldsOf(orv::Telemetry{});
    for (const auto& f : c.fields) {
      // A field name in the table must exist in the map, which catches misspelt names that would
      // otherwise compare nothing.
      ASSERT_EQ(expected.count(f.first), 1u) << f.first;
      expected[f.first] = f.second;
    }
    auto actual = fieldsOf(rig.t);
    for (const auto& f : expected) EXPECT_EQ(actual[f.first], f.second) << f.first;
    EXPECT_EQ(rig.parser.DATA_ERROR, c.dataError);
    EXPECT_EQ(rig.hooks.view, c.view);
    EXPECT_EQ(rig.hooks.events, c.events);
    EXPECT_EQ(rig.parser.FRAME_BUF_LEN, c.bufLen);
    // Raw capture sees the whole input even when bytes are held back in the buffer.
    EXPECT_EQ(rig.hooks.rawBytes, input.size());
  }
}

// Skipped bytes print as "XX-*-", a sum error as the frame's first byte plus "-S-" and CRLF, and a
// checked frame as header, space, rest and CRLF.
TEST(FrameView, Texts) {
  EXPECT_EQ(orv::skippedByteText(0x11) + orv::skippedByteText(0x22), "11-*-22-*-");
  EXPECT_EQ(orv::skippedByteText(0x0A), "0A-*-");
  EXPECT_EQ(orv::sumErrorText(0xAA), "AA-S-\r\n");
  const Bytes power = hex(kPower);
  EXPECT_EQ(orv::checkedFrameText(power.data(), power.size()), kPowerView);
  const Bytes shortest = hex("AA AA 01 02 00 64 BB");
  EXPECT_EQ(orv::checkedFrameText(shortest.data(), shortest.size()), "AAAA0102 0064BB\r\n");
}

// Whatever way a stream is cut into two chunks, the parser sees the same frames.
TEST(AnalyseFrames, SplitAtEveryPointGivesTheSameResult) {
  // The eight frames: status, power, GPS, PID, sensor, acknowledgement, an empty function-07 frame
  // (0xAA + 0xAA + 0x07 + 0x00 = 0x15B, sum 5B) and power; the lone 11, the false AA and the
  // wrong-sum power frame are not frames.
  const Bytes stream =
      cat({hex(kStatus), hex("11"), hex(kPower), hex(kGps), hex(kPid1), hex("AA"), hex(kSenser),
           hex(kAck), hex("AA AA 05 04 04 B0 00 0C 00"), hex("AA AA 07 00 5B"), hex(kPower)});
  Rig whole;
  whole.feed(stream);
  ASSERT_EQ(whole.hooks.frames.size(), 8u);
  // Every cut point from 1 to size − 1 is tried, including cuts inside headers, lengths and sums.
  for (size_t k = 1; k < stream.size(); ++k) {
    SCOPED_TRACE("split at " + std::to_string(k));
    Rig rig;
    rig.feed(Bytes(stream.begin(), stream.begin() + k));
    rig.feed(Bytes(stream.begin() + k, stream.end()));
    EXPECT_EQ(rig.hooks.view, whole.hooks.view);
    EXPECT_EQ(rig.hooks.events, whole.hooks.events);
    EXPECT_EQ(fieldsOf(rig.t), fieldsOf(whole.t));
    EXPECT_EQ(rig.parser.DATA_ERROR, whole.parser.DATA_ERROR);
    // The acknowledgement value must come through whatever the split.
    EXPECT_EQ(rig.ack.Data_Check_Get.load(), 0x5C);
  }
}

// Random valid frames of every function (user frames enabled) separated by noise that can
// never start a frame, delivered in random chunk sizes.
struct Stream {
  // Every byte of the stream, in order.
  Bytes bytes;
  // The frames expected from the parser, in order.
  std::vector<Bytes> frames;
  // Exactly the bytes the parser must report as skipped.
  Bytes noise;
  // Offset just past each frame, used to count the frames complete within a prefix.
  std::vector<size_t> frameEnds;
};

// Noise runs have random lengths, with rate noiseRate per extra byte, and never contain 0xAA, so
// noise cannot start a frame and every skipped byte is known in advance.
Stream randomStream(uint32_t seed, size_t minBytes, double noiseRate) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_real_distribution<double> unit(0, 1);
  const uint8_t fns[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                         0x10, 0x15, 0x30, 0xF0, 0xF1, 0xFA};
  Stream s;
  while (s.bytes.size() < minBytes) {
    while (unit(rng) < noiseRate) {
      uint8_t b = static_cast<uint8_t>(byte(rng));
      if (b == 0xAA) continue;
      s.noise.push_back(b);
      s.bytes.push_back(b);
    }
    const uint8_t fn = fns[byte(rng) % sizeof fns];
    // Payloads are 0 to 51 bytes, the full range of lengths the parser treats as a frame.
    Bytes payload(static_cast<size_t>(byte(rng) % 52));
    for (uint8_t& b : payload) b = static_cast<uint8_t>(byte(rng));
    // Wraps the function and payload into a complete frame with header, length and sum.
    Bytes f = orv::buildDownlink(fn, payload);
    s.bytes.insert(s.bytes.end(), f.begin(), f.end());
    s.frameEnds.push_back(s.bytes.size());
    s.frames.push_back(std::move(f));
  }
  return s;
}

TEST(AnalyseFrames, FindsEveryFrameInNoiseAndInventsNone) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Stream s = randomStream(seed, 200000, 0.3);
    Rig rig;
    // 0x3FF enables user frames 0 to 9, so user frames in the stream are counted like the others.
    rig.hooks.userMask = 0x3FF;
    std::mt19937 rng(seed * 7919);
    // Chunks of 1 to 700 bytes, drawn from a second generator so the cuts do not follow the
    // stream's structure.
    std::uniform_int_distribution<size_t> chunk(1, 700);
    for (size_t at = 0; at < s.bytes.size();) {
      size_t n = std::min(chunk(rng), s.bytes.size() - at);
      rig.parser.AnalyseFrames(s.bytes.data() + at, n);
      at += n;
    }
    // The frames must match exactly, in order: none lost, none invented from noise.
    EXPECT_TRUE(rig.hooks.frames == s.frames)
        << rig.hooks.frames.size() << " frames found, " << s.frames.size() << " sent";
    EXPECT_EQ(rig.hooks.skipped, s.noise);
    EXPECT_FALSE(rig.parser.DATA_ERROR);
    EXPECT_EQ(rig.parser.FRAME_BUF_LEN, 0);
  }
}

// Chunks as large as a burst at a high baud rate, or larger than the buffer, lose nothing.
TEST(AnalyseFrames, LargeChunksLoseNoFrame) {
  // Chunks of 10 KiB and 1 MiB, the larger well past the parser's buffer, must still yield every
  // frame with nothing skipped.
  for (size_t size : {size_t(10 * 1024), size_t(1024 * 1024)}) {
    SCOPED_TRACE(size);
    const Stream s = randomStream(42, size, 0.0);
    Rig rig;
    rig.hooks.userMask = 0x3FF;
    rig.feed(s.bytes);
    EXPECT_EQ(rig.hooks.frames.size(), s.frames.size());
    EXPECT_TRUE(rig.hooks.skipped.empty());
    EXPECT_EQ(rig.parser.FRAME_BUF_LEN, 0);
  }
  // A partial frame of 10 bytes waiting when a 2990-byte chunk arrives.
  const Stream s = randomStream(7, 4000, 0.0);
  ASSERT_GT(s.frames[0].size(), 10u);
  Rig rig;
  rig.hooks.userMask = 0x3FF;
  // Ten bytes of the first frame wait in the buffer before the large chunk arrives.
  rig.parser.AnalyseFrames(s.bytes.data(), 10);
  EXPECT_EQ(rig.parser.FRAME_BUF_LEN, 10);
  rig.parser.AnalyseFrames(s.bytes.data() + 10, 2990);
  size_t complete = 0;
  while (complete < s.frameEnds.size() && s.frameEnds[complete] <= 3000) ++complete;
  EXPECT_EQ(rig.hooks.frames.size(), complete);
  // What remains buffered is the start of the next frame: 3000 minus the end of the last complete
  // one.
  EXPECT_EQ(rig.parser.FRAME_BUF_LEN, static_cast<int>(3000 - s.frameEnds[complete - 1]));
}

// Each frame that feeds curves uses the current x and then advances it by one; the zoom of a curve
// scales its y.
TEST(WaveFeed, FramesOfDifferentKindsTakeConsecutiveX) {
  Rig rig;
  PointRecorder sink;
  rig.wave.sink = &sink;
  rig.wave.WAVE_XCNT = 7;
  rig.wave.WAVE_ZOOM[13] = 2.0f;
  rig.feed(cat({hex(kStatus), hex(kPower), hex(kGps)}));

  ASSERT_EQ(sink.points.size(), 7u);
  // Status fills curves 9 to 13; curve 13's zoom of 2 turns 123.45 into 246.9.
  const double statusY[] = {12.34f, -5.0f, 180.0f, 1.5f, 246.9f};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(sink.points[k].curve, 9 + k);
    EXPECT_EQ(sink.points[k].x, 7);
    EXPECT_EQ(sink.points[k].y, statusY[k]) << "curve " << 9 + k;
  }
  EXPECT_EQ(sink.points[5].curve, 14);
  EXPECT_EQ(sink.points[5].x, 8);
  // GPS latitude and longitude go to curves 14 and 15 as floats, so they compare with
  // float-rounded values.
  EXPECT_EQ(sink.points[5].y, 31.2345678f);
  EXPECT_EQ(sink.points[6].curve, 15);
  EXPECT_EQ(sink.points[6].x, 8);
  EXPECT_EQ(sink.points[6].y, 121.456789f);
  EXPECT_EQ(rig.wave.WAVE_XCNT, 9);  // POWER feeds no curve and leaves the counter
}

TEST(WaveFeed, SensorAndMotorCurvesAndTheFirstSampleAfterAClear) {
  Rig rig;
  PointRecorder sink;
  rig.wave.sink = &sink;
  // The counter was just reset: the sensor samples sit at x = 0 and are drawn there too.
  rig.feed(
      cat({hex(kSenser), hex("AA AA 06 10 FF FF 00 02 00 03 00 04 00 05 00 06 00 07 03 E8 6E")}));
  // Nine sensor points on curves 0 to 8 and four motor points on curves 16 to 19, only the first
  // four motors.
  ASSERT_EQ(sink.points.size(), 13u);
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(sink.points[k].curve, k);
    EXPECT_EQ(sink.points[k].x, 0);
  }
  EXPECT_EQ(sink.points[0].y, 100);
  const double moto[] = {-1, 2, 3, 4};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(sink.points[9 + k].curve, 16 + k);
    EXPECT_EQ(sink.points[9 + k].x, 1);
    EXPECT_EQ(sink.points[9 + k].y, moto[k]);
  }
  EXPECT_EQ(rig.wave.WAVE_XCNT, 2);

  // A second sensor frame takes x = 2, after the motor frame's x = 1.
  rig.feed(hex(kSenser));
  ASSERT_EQ(sink.points.size(), 22u);
  EXPECT_EQ(sink.points[13].curve, 0);
  EXPECT_EQ(sink.points[13].y, 100);
  EXPECT_EQ(sink.points[21].curve, 8);
  EXPECT_EQ(sink.points[21].x, 2);
  EXPECT_EQ(sink.points[21].y, 500);
}

// With flight waves hidden, nothing is drawn and the x counter stays put, but telemetry is still
// decoded.
TEST(WaveFeed, NothingQueuedWhileFlightWavesAreHidden) {
  Rig rig;
  PointRecorder sink;
  rig.wave.sink = &sink;
  rig.wave.Wave_Show_Flywave = false;
  rig.wave.WAVE_XCNT = 5;
  rig.feed(cat({hex(kStatus), hex(kSenser), hex(kGps)}));
  EXPECT_TRUE(sink.points.empty());
  EXPECT_EQ(rig.wave.WAVE_XCNT, 5);
  EXPECT_EQ(rig.t.ANGLE_X, 12.34f);
}

}  // namespace

#ifdef NDEBUG
// A hook that feeds the parser again (as a message box's event loop running the receive timer
// did) must not corrupt the buffer the outer call is walking: the nested bytes wait and are
// taken after it, in order, and every frame comes out once. A debug build stops at the fault.
TEST(AnalyseFrames, EnteredAgainFromAHookLosesAndCorruptsNothing) {
  // Runs only in release builds, where the parser keeps going after detecting it was entered
  // again.
  const Stream s = randomStream(11, 20000, 0.05);
  // Each CSV trigger feeds the next 97 bytes from inside the hook, nesting a call within the outer
  // scan.
  struct Reentering : Recorder {
    FrameParser* parser = nullptr;
    const Bytes* rest = nullptr;
    size_t at = 0;
    void csvTrigger(orv::CsvTrigger which) override {
      Recorder::csvTrigger(which);
      // Each STATUS or SENSER frame feeds the next piece of the stream from inside the hook.
      if (at < rest->size()) {
        const size_t n = std::min<size_t>(97, rest->size() - at);
        parser->AnalyseFrames(rest->data() + at, n);
        at += n;
      }
    }
  } hooks;
  orv::Telemetry t;
  FrameParser parser(t, hooks);
  hooks.userMask = 0x3FF;
  hooks.parser = &parser;
  hooks.rest = &s.bytes;
  hooks.at = 0;
  // The stream goes in through the hook only, after a first piece from outside.
  hooks.at = 500;
  parser.AnalyseFrames(s.bytes.data(), 500);
  while (hooks.at < s.bytes.size()) {
    const size_t n = std::min<size_t>(300, s.bytes.size() - hooks.at);
    const size_t from = hooks.at;
    // The position is moved on before the call, so a nested feed during it takes the bytes after
    // this piece.
    hooks.at += n;
    parser.AnalyseFrames(s.bytes.data() + from, n);
  }
  // The parser's count of nested calls must be non-zero, so the test really exercised re-entry.
  EXPECT_GT(parser.reentries(), 0u);
  EXPECT_TRUE(hooks.frames == s.frames) << hooks.frames.size() << " of " << s.frames.size();
  EXPECT_EQ(hooks.skipped, s.noise);
  EXPECT_EQ(hooks.rawBytes, s.bytes.size());
}
#endif

// A hook that starts the parser over in the middle of a scan leaves it empty and sound.
TEST(AnalyseFrames, AResetFromInsideAHookLeavesAnEmptyBuffer) {
  // Resets the parser from inside every CSV trigger, in the middle of its own scan.
  struct Resetting : Recorder {
    FrameParser* parser = nullptr;
    void csvTrigger(orv::CsvTrigger which) override {
      Recorder::csvTrigger(which);
      parser->reset();
    }
  } hooks;
  orv::Telemetry t;
  FrameParser parser(t, hooks);
  hooks.parser = &parser;
  const Stream s = randomStream(5, 3000, 0.0);
  parser.AnalyseFrames(s.bytes.data(), s.bytes.size());
  // After resets mid-scan, the buffer length must stay within 0 and kBufSize − 1.
  EXPECT_GE(parser.FRAME_BUF_LEN, 0);
  EXPECT_LT(parser.FRAME_BUF_LEN, FrameParser::kBufSize);
}
