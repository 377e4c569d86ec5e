// libFuzzer target for the user-frame decoding behind the receive parser.
//
// Input: byte 0 the length C of the configuration part (taken modulo 64), then C bytes from
// which the configuration is drawn (enable and show flags, type codes including unknown ones,
// data slots including ones that name no frame), then the link stream.
//
// Any configuration with any bytes: nothing is read outside a frame (the sanitizers watch), the
// frame view text is hexadecimal digits, spaces and line ends only, a value reaches only the
// slots that name its frame, the waveform counter grows at most once per frame, and the stream
// fed in two pieces gives exactly what it gives in one call.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FrameParser.h"
#include "UserFrames.h"

namespace {

#define REQUIRE(cond)              \
  do {                             \
    if (!(cond)) __builtin_trap(); \
  } while (0)

orv::UserFrameConfig configFrom(const uint8_t* c, size_t n) {
  orv::UserFrameConfig cfg;
  if (n == 0) return cfg;
  auto at = [&](size_t i) { return c[i % n]; };
  for (int k = 0; k < orv::kUserFrameCount; ++k) {
    cfg.USER_FRAME_ENABLE[k] = (at(0) >> (k % 8)) & 1 || (k >= 8 && (at(1) & (1 << (k - 8))));
    cfg.USER_FRAME_SHOW[k] = (at(2) >> (k % 8)) & 1;
    for (int j = 0; j < orv::kUserFieldCount; ++j)
      cfg.USER_FRAME_TYPE[k][j] = static_cast<int>(at(3 + size_t(k) * 30 + size_t(j)) % 7) - 1;
  }
  for (int s = 0; s < orv::kUserSlotCount; ++s) {
    cfg.USER_DATA_FRAME[s] = static_cast<int>(at(7 + size_t(s) * 2) % 12) - 1;
    cfg.USER_DATA_ADDR[s] = static_cast<int>(at(8 + size_t(s) * 2) % 32) - 1;
  }
  return cfg;
}

struct Rig : orv::ParserHooks, orv::UserValueListener {
  orv::Telemetry tele;
  orv::FrameParser parser{tele, *this};
  orv::UserFrameDecoder dec;
  orv::WaveFeed wave;
  std::string frameText, dataText, log;
  int frames = 0;
  int currentFrame = -1;

  explicit Rig(const orv::UserFrameConfig& cfg) {
    dec.setConfig(cfg);
    wave.Wave_Show_Flywave = false;
    wave.Wave_Show_Userwave = true;
    wave.WAVE_XCNT = 1;
    parser.setWaveFeed(&wave);
  }
  bool userFrameEnabled(int k) override { return dec.enabled(k); }
  void userFrame(const uint8_t* f, size_t len) override {
    REQUIRE(len >= 5 && len == size_t(f[3]) + 5 && f[2] >= 0xF1 && f[2] <= 0xFA);
    currentFrame = f[2] - 0xF1;
    const int before = wave.WAVE_XCNT;
    orv::UserFrameOutputs out;
    out.USER_DATA = tele.USER_DATA;
    out.frameText = &frameText;
    out.dataText = &dataText;
    out.selectedDataTab = f[3] % 20;
    out.wave = &wave;
    out.listener = this;
    dec.decode(f, len, out);
    REQUIRE(wave.WAVE_XCNT - before <= 1);
    ++frames;
  }
  void userValueStored(int s) override {
    REQUIRE(s >= 0 && s < orv::kUserSlotCount);
    REQUIRE(dec.config().USER_DATA_FRAME[s] == currentFrame);
    log += std::to_string(s) + ":";
    log.append(reinterpret_cast<const char*>(&tele.USER_DATA[s]), sizeof(float));
  }
};

void checkText(const std::string& t) {
  for (char c : t)
    REQUIRE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == ' ' || c == '\r' || c == '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t c = std::min<size_t>(data[0] % 64, size - 1);
  const orv::UserFrameConfig cfg = configFrom(data + 1, c);
  const uint8_t* stream = data + 1 + c;
  const size_t n = size - 1 - c;

  Rig whole(cfg), split(cfg);
  whole.parser.AnalyseFrames(stream, n);
  const size_t cut = n ? stream[0] % (n + 1) : 0;
  split.parser.AnalyseFrames(stream, cut);
  split.parser.AnalyseFrames(stream + cut, n - cut);

  checkText(whole.frameText);
  REQUIRE(whole.frameText == split.frameText);
  REQUIRE(whole.dataText == split.dataText);
  REQUIRE(whole.log == split.log);
  REQUIRE(whole.frames == split.frames);
  REQUIRE(whole.wave.WAVE_XCNT == split.wave.WAVE_XCNT);
  REQUIRE(whole.wave.WAVE_XCNT - 1 <= whole.frames);
  REQUIRE(std::memcmp(whole.tele.USER_DATA, split.tele.USER_DATA, sizeof whole.tele.USER_DATA) ==
          0);
  return 0;
}
