// Cost of recording a session while receiving: the receive pump hands each read to the writer,
// and the writer flushes four times a second. At 2 Mbaud (200 000 bytes/s) a 40 ms pump step
// reads about 8000 bytes. The "core_share" counter is the share of one core that recording a
// second of such a stream takes (goal: under 1 %). Argument 1 hands every flush to the disk
// (fsync, as the program does so that a power cut loses no more than a quarter second);
// argument 0 leaves it to the system, for comparison. Measured in wall time: the wait for the
// disk is the cost.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "SessionFile.h"

namespace {

void recordOneSecondAt2Mbaud(benchmark::State& state) {
  const std::string path = "/tmp/bench_session_" + std::to_string(getpid()) + ".orvs";
  const std::vector<uint8_t> chunk(8000, 0x5A);
  orv::SessionWriter w;
  w.setSync(state.range(0) != 0);
  std::string error;
  if (!w.open(path, {0, 2000000, "bench"}, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  uint64_t t = 0;
  for (auto _ : state) {
    // One second: 25 pump reads, 4 flushes.
    for (int read = 0; read < 25; ++read) {
      w.add(orv::session::Received, t += 40000, chunk.data(), chunk.size());
      if (read % 6 == 5) w.flush(&error);
    }
    w.flush(&error);
    // Keep the file from growing without bound over many iterations.
    if (w.size() > (64u << 20)) {
      state.PauseTiming();
      w.open(path, {0, 2000000, "bench"}, &error);
      state.ResumeTiming();
    }
  }
  w.close(&error);
  std::remove(path.c_str());
  state.counters["core_share"] = benchmark::Counter(
      double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(int64_t(state.iterations()) * 200000);
}

}  // namespace

BENCHMARK(recordOneSecondAt2Mbaud)
    ->ArgName("sync")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
