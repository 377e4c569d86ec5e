// libFuzzer target for the receive parser with every decoder and hook attached.
//
// Input: byte 0 flags (bit 0 sum check, bit 1 flight waves shown, bits 2-3 boot link state,
// bit 4 toggle the sum check between chunks, bits 6-7 enable user frames 9 and 10),
// byte 1 enables user frames 1 to 8, bytes 2-5 a cycle of chunk sizes (0 means 4096),
// the rest is the link stream.
//
// The stream fed in those chunks must give exactly what it gives in one call (a stream's
// meaning never depends on how reads cut it); every hook call must respect the envelope.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Envelope.h"
#include "FrameParser.h"
#include "FrameView.h"

namespace {

#define REQUIRE(cond)              \
  do {                             \
    if (!(cond)) __builtin_trap(); \
  } while (0)

class CheckingHooks : public orv::ParserHooks {
 public:
  bool sumCheck = true;
  unsigned userMask = 0;
  orv::BootLinkState* boot = nullptr;
  std::string log;  // everything reported, in order, to compare two runs

  void rawCapture(const uint8_t* data, size_t n) override {
    REQUIRE(n > 0);
    (void)data[n - 1];  // the whole chunk is readable
  }
  void skippedByte(uint8_t b) override { append(orv::skippedByteText(b)); }
  void sumError(uint8_t first) override {
    REQUIRE(sumCheck && first == orv::kHeader);
    append(orv::sumErrorText(first));
  }
  void checkedFrame(const uint8_t* f, size_t len) override {
    checkEnvelope(f, len);
    REQUIRE(f[2] >= 0x01 && f[2] <= 0xF0);
    append(orv::checkedFrameText(f, len));
  }
  bool userFrameEnabled(int k) override {
    REQUIRE(k >= 0 && k < 10);
    return (userMask >> k) & 1u;
  }
  void userFrame(const uint8_t* f, size_t len) override {
    checkEnvelope(f, len);
    REQUIRE(f[2] >= 0xF1 && f[2] <= 0xFA && ((userMask >> (f[2] - 0xF1)) & 1u));
    append("U" + std::to_string(len));
  }
  void csvTrigger(orv::CsvTrigger which) override {
    append(which == orv::CsvTrigger::Status ? "cS" : "cE");
  }
  void pidFrame(int n, const int16_t (&v)[9]) override {
    REQUIRE(n >= 0 && n < 6);
    append("P" + std::to_string(n) + ":" + std::to_string(v[0] + v[8]));
  }
  void bootAnswered() override {
    REQUIRE(boot && boot->BOOT_LINK_STATE == 2);
    append("B");
  }
  void bootBoardInfo(const uint8_t* c, size_t n) override {
    REQUIRE(boot && boot->BOOT_LINK_STATE == 2 && n == 12);
    append("H" + std::string(reinterpret_cast<const char*>(c), n));
  }
  void bootBootInfo(const uint8_t* c, size_t n) override {
    REQUIRE(boot && boot->BOOT_LINK_STATE == 2 && n == 10);
    append("I" + std::string(reinterpret_cast<const char*>(c), n));
  }

 private:
  void checkEnvelope(const uint8_t* f, size_t len) {
    REQUIRE(len >= 5 && len <= 56);
    REQUIRE(f[0] == orv::kHeader && f[1] == orv::kDownlinkHeader2);
    REQUIRE(len == static_cast<size_t>(f[3]) + 5);
    if (sumCheck) REQUIRE(orv::frameSum(f, len - 1) == f[len - 1]);
  }
  void append(const std::string& s) { log += s; }
};

struct CheckingSink : orv::PointSink {
  std::string log;
  void appendPoint(int curve, double x, double y) override {
    // x may be 0: the first sample after a start or a clear is drawn too.
    REQUIRE(curve >= 0 && curve < orv::kCurveCount && x >= 0);
    log += std::to_string(curve) + "@" + std::to_string(static_cast<long long>(x));
    uint32_t bits;
    const float fy = static_cast<float>(y);
    std::memcpy(&bits, &fy, sizeof bits);
    log += "=" + std::to_string(bits) + ";";
  }
};

struct Rig {
  orv::Telemetry t;
  CheckingHooks hooks;
  CheckingSink sink;
  orv::WaveFeed wave;
  orv::AckChannel ack;
  orv::BootLinkState boot;
  orv::FrameParser parser{t, hooks};

  Rig(uint8_t flags, unsigned userMask) {
    hooks.sumCheck = flags & 1;
    hooks.userMask = userMask;
    hooks.boot = &boot;
    parser.setSumCheck(hooks.sumCheck);
    wave.Wave_Show_Flywave = flags & 2;
    wave.sink = &sink;
    wave.WAVE_ZOOM[13] = 0.5f;
    boot.BOOT_LINK_STATE = (flags >> 2) & 3;
    parser.setWaveFeed(&wave);
    parser.setAckChannel(&ack);
    parser.setBootLink(&boot);
  }
  void feed(const uint8_t* data, size_t n) {
    if (n == 0) return;
    parser.AnalyseFrames(data, n);
    // At most one incomplete frame waits between calls.
    REQUIRE(parser.FRAME_BUF_LEN >= 0 && parser.FRAME_BUF_LEN <= 55);
  }
};

// Two telemetry records hold the same bits in every field (NaN included).
bool sameTelemetry(const orv::Telemetry& a, const orv::Telemetry& b) {
#define SAME(f) (std::memcmp(&a.f, &b.f, sizeof a.f) == 0)
  return SAME(USER_DATA) && SAME(ANGLE_X) && SAME(ANGLE_Y) && SAME(ANGLE_Z) && SAME(FLY_ARMED) &&
         SAME(ACC_X) && SAME(ACC_Y) && SAME(ACC_Z) && SAME(GYRO_X) && SAME(GYRO_Y) &&
         SAME(GYRO_Z) && SAME(MAG_X) && SAME(MAG_Y) && SAME(MAG_Z) && SAME(ALT_PRS) &&
         SAME(ALT_CSB) && SAME(RC_THROT) && SAME(RC_YAW) && SAME(RC_ROLL) && SAME(RC_PITCH) &&
         SAME(RC_AUX1) && SAME(RC_AUX2) && SAME(RC_AUX3) && SAME(RC_AUX4) && SAME(RC_AUX5) &&
         SAME(RC_AUX6) && SAME(PLANE_VOTAGE) && SAME(PLANE_CURRENT) && SAME(MOTO_PWM_1) &&
         SAME(MOTO_PWM_2) && SAME(MOTO_PWM_3) && SAME(MOTO_PWM_4) && SAME(MOTO_PWM_5) &&
         SAME(MOTO_PWM_6) && SAME(MOTO_PWM_7) && SAME(MOTO_PWM_8) && SAME(Gps_Data.Latitude) &&
         SAME(Gps_Data.Longitude) && SAME(Gps_Data.Alt) && SAME(Gps_Data.Spd) &&
         SAME(Gps_Data.Svn) && SAME(Gps_Data.Sta) && SAME(Gps_Data.Hac) && SAME(Gps_Data.Vac);
#undef SAME
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const uint8_t flags = data[0];
  const unsigned userMask = data[1] | (static_cast<unsigned>(flags >> 6) << 8);
  size_t sizes[4];
  for (int k = 0; k < 4; ++k) sizes[k] = data[2 + k] ? data[2 + k] : 4096;
  const uint8_t* stream = data + 6;
  const size_t n = size - 6;

  // The same stream in fuzzed chunks and in one call.
  Rig chunked(flags, userMask);
  Rig whole(flags, userMask);
  for (size_t at = 0, k = 0; at < n; ++k) {
    const size_t piece = sizes[k % 4] < n - at ? sizes[k % 4] : n - at;
    chunked.feed(stream + at, piece);
    at += piece;
  }
  whole.feed(stream, n);
  REQUIRE(chunked.hooks.log == whole.hooks.log);
  REQUIRE(chunked.sink.log == whole.sink.log);
  REQUIRE(sameTelemetry(chunked.t, whole.t));
  REQUIRE(chunked.parser.DATA_ERROR == whole.parser.DATA_ERROR);
  REQUIRE(chunked.parser.FRAME_BUF_LEN == whole.parser.FRAME_BUF_LEN);
  REQUIRE(std::memcmp(chunked.parser.FRAME_BUF, whole.parser.FRAME_BUF,
                      static_cast<size_t>(whole.parser.FRAME_BUF_LEN)) == 0);
  REQUIRE(chunked.ack.Data_Check_Get.load() == whole.ack.Data_Check_Get.load());
  REQUIRE(chunked.ack.Event_GetCheck.isSet() == whole.ack.Event_GetCheck.isSet());
  REQUIRE(chunked.boot.BOOT_LINK_STATE == whole.boot.BOOT_LINK_STATE);
  REQUIRE(chunked.wave.WAVE_XCNT == whole.wave.WAVE_XCNT);

  // The switches and shared state changing between reads, as the pages change them.
  Rig live(flags, userMask);
  for (size_t at = 0, k = 0; at < n; ++k) {
    const size_t piece = sizes[k % 4] < n - at ? sizes[k % 4] : n - at;
    if (flags & 0x10) {
      live.hooks.sumCheck = !live.hooks.sumCheck;
      live.parser.setSumCheck(live.hooks.sumCheck);
    }
    if (k % 3 == 2) live.boot.BOOT_LINK_STATE = 1;
    if (k % 5 == 4) live.ack.Event_GetCheck.reset();
    if (k % 7 == 6) live.wave.WAVE_XCNT = 0;
    live.wave.Wave_Show_Flywave = (k & 1) != 0;
    live.feed(stream + at, piece);
    at += piece;
  }
  return 0;
}
