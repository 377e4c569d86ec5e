// Receive parser and downlink decoders on a realistic mixed stream, against a plain memcpy of
// the same bytes as the ceiling. Goal: at least 300 MB/s for the parser on one core.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Envelope.h"
#include "FrameParser.h"

namespace {

constexpr size_t kStreamBytes = 1 << 20;
constexpr size_t kChunk = 4096;  // a generous serial read

// Counts what the parser reports, as cheaply as a real listener that only flags things.
class CountingHooks : public orv::ParserHooks {
 public:
  size_t frames = 0, skipped = 0, sumErrors = 0;
  void skippedByte(uint8_t) override { ++skipped; }
  void sumError(uint8_t) override { ++sumErrors; }
  void checkedFrame(const uint8_t*, size_t) override { ++frames; }
  bool userFrameEnabled(int k) override { return k < 2; }
  void userFrame(const uint8_t*, size_t) override { ++frames; }
};

struct CountingSink : orv::PointSink {
  size_t points = 0;
  void appendPoint(int, double, double) override { ++points; }
};

// Status, sensor, RC, GPS, power and motor frames at their usual mix, now and then a PID
// frame and user frames, with 5 % noise bytes and about one frame in a hundred with a bad sum.
std::vector<uint8_t> mixedStream(size_t size) {
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_real_distribution<double> unit(0, 1);
  struct Kind {
    uint8_t fn;
    size_t len;
    double weight;
  };
  const Kind kinds[] = {{0x01, 13, 0.25}, {0x02, 18, 0.25}, {0x03, 20, 0.10},
                        {0x04, 22, 0.05}, {0x05, 4, 0.05},  {0x06, 16, 0.15},
                        {0x10, 18, 0.02}, {0xF1, 32, 0.08}, {0xF2, 12, 0.05}};
  std::vector<uint8_t> s;
  s.reserve(size + 64);
  size_t frameBytes = 0, noiseBytes = 0;
  while (s.size() < size) {
    // Keep noise at 5 % of all bytes.
    while (noiseBytes < (frameBytes + noiseBytes) * 0.05 / 0.95 + 1 && unit(rng) < 0.9) {
      s.push_back(static_cast<uint8_t>(byte(rng)));
      ++noiseBytes;
    }
    double pick = unit(rng);
    const Kind* k = &kinds[0];
    for (const Kind& c : kinds) {
      k = &c;
      if ((pick -= c.weight) < 0) break;
    }
    std::vector<uint8_t> payload(k->len);
    for (uint8_t& b : payload) b = static_cast<uint8_t>(byte(rng));
    if (k->fn == 0x01) payload[12] = unit(rng) < 0.5 ? 0xA0 : 0xA1;
    std::vector<uint8_t> f = orv::buildDownlink(k->fn, payload);
    if (unit(rng) < 0.01) f.back() ^= 0x5A;
    s.insert(s.end(), f.begin(), f.end());
    frameBytes += f.size();
  }
  return s;
}

const std::vector<uint8_t>& stream() {
  static const std::vector<uint8_t> s = mixedStream(kStreamBytes);
  return s;
}

void BM_ParserMixedStream(benchmark::State& state) {
  const std::vector<uint8_t>& s = stream();
  orv::Telemetry telemetry;
  CountingHooks hooks;
  CountingSink sink;
  orv::WaveFeed wave;
  wave.sink = &sink;
  orv::AckChannel ack;
  orv::FrameParser parser(telemetry, hooks);
  parser.setWaveFeed(&wave);
  parser.setAckChannel(&ack);
  for (auto _ : state) {
    for (size_t at = 0; at < s.size(); at += kChunk)
      parser.AnalyseFrames(s.data() + at, std::min(kChunk, s.size() - at));
    benchmark::DoNotOptimize(telemetry);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(hooks.frames), benchmark::Counter::kIsRate);
  state.counters["frames"] = static_cast<double>(hooks.frames / state.iterations());
  state.counters["skipped"] = static_cast<double>(hooks.skipped / state.iterations());
  state.counters["sum_errors"] = static_cast<double>(hooks.sumErrors / state.iterations());
}
BENCHMARK(BM_ParserMixedStream)->Unit(benchmark::kMicrosecond);

// The ceiling: copying the same bytes in the same chunks.
void BM_MemcpyBaseline(benchmark::State& state) {
  const std::vector<uint8_t>& s = stream();
  std::vector<uint8_t> dst(s.size());
  for (auto _ : state) {
    for (size_t at = 0; at < s.size(); at += kChunk)
      std::memcpy(dst.data() + at, s.data() + at, std::min(kChunk, s.size() - at));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
