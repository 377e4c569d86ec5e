// User frames through the receive parser and the decoding behind it: frames of twenty "Int16"
// fields, every field feeding a data slot, the frame shown, a data slot on the data view and
// user waves queued, as the busiest page set-up does it. Goal: at least 1 M frames per second,
// so one frame per millisecond costs the pump a thousandth of its time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Envelope.h"
#include "FrameParser.h"
#include "UserFrames.h"

namespace {

struct Rig : orv::ParserHooks, orv::UserValueListener {
  orv::Telemetry tele;
  orv::FrameParser parser{tele, *this};
  orv::UserFrameDecoder dec;
  orv::WaveFeed wave;
  std::string frameText, dataText;
  long long stored = 0;

  explicit Rig(int dataBytes) {
    orv::UserFrameConfig cfg;
    cfg.USER_FRAME_ENABLE[0] = true;
    const int fields = dataBytes / 2 + dataBytes % 2;
    if (dataBytes % 2) cfg.USER_FRAME_TYPE[0][dataBytes / 2] = orv::kUint8;
    for (int s = 0; s < 20; ++s) cfg.USER_DATA_ADDR[s] = s % fields;
    dec.setConfig(cfg);
    wave.Wave_Show_Flywave = false;
    wave.Wave_Show_Userwave = true;
    parser.setWaveFeed(&wave);
  }
  bool userFrameEnabled(int k) override { return dec.enabled(k); }
  void userFrame(const uint8_t* f, size_t len) override {
    orv::UserFrameOutputs out;
    out.USER_DATA = tele.USER_DATA;
    out.frameText = &frameText;
    out.dataText = &dataText;
    out.selectedDataTab = 3;
    out.wave = &wave;
    out.listener = this;
    dec.decode(f, len, out);
  }
  void userValueStored(int) override { ++stored; }
};

/// range(0): data bytes of each frame (Int16 fields, and one Uint8 when odd).
void decode(benchmark::State& state) {
  const int dataBytes = static_cast<int>(state.range(0));
  Rig rig(dataBytes);
  std::vector<uint8_t> stream;
  constexpr int kFrames = 1000;
  for (int i = 0; i < kFrames; ++i) {
    std::vector<uint8_t> data(static_cast<size_t>(dataBytes));
    for (size_t b = 0; b < data.size(); ++b) data[b] = static_cast<uint8_t>(i * 7 + b);
    const std::vector<uint8_t> f = orv::buildDownlink(0xF1, data);
    stream.insert(stream.end(), f.begin(), f.end());
  }
  for (auto _ : state) {
    // 40 ms of a fast link arrive as one chunk; the views take the text every 50 ms.
    for (size_t at = 0; at < stream.size(); at += 1280)
      rig.parser.AnalyseFrames(stream.data() + at, std::min<size_t>(1280, stream.size() - at));
    rig.frameText.clear();
    rig.dataText.clear();
    benchmark::DoNotOptimize(rig.tele.USER_DATA[0]);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["frame_bytes"] = dataBytes + 5;
  state.counters["frames_per_s"] =
      benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

}  // namespace

// 27 data bytes make the 32-byte frame of the goal (13 Int16 and one Uint8 field); 40 carry
// twenty Int16 fields (45 bytes on the wire).
BENCHMARK(decode)->Arg(27)->Arg(40)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
