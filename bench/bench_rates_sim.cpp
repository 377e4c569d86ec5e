// The simulator's absolute stream rates, counted by a reader on its pseudo-terminal over three
// seconds of wall time: each stream's frames per second and its share of the rate asked for.
// The tests compare the streams only with one another, which holds however busy the machine
// is; how close the absolute rates come is shown here.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FrameParser.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

struct Counter : orv::ParserHooks {
  orv::Telemetry t;
  orv::FrameParser parser{t, *this};
  std::map<int, int> count;  // by function byte
  void checkedFrame(const uint8_t* f, size_t) override { ++count[f[2]]; }
};

/// Reads the device for the given wall time, handing every byte to sink.
void readFor(int fd, double seconds, Counter* sink) {
  const Clock::time_point start = Clock::now();
  uint8_t buf[8192];
  for (double left = seconds; left > 0; left = seconds - secondsSince(start)) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0 && sink) sink->parser.AnalyseFrames(buf, static_cast<size_t>(n));
  }
}

void BM_StreamRates(benchmark::State& state) {
  const std::string scale = std::to_string(state.range(0));
  char dirName[] = "/tmp/orvgs-bench-sim-XXXXXX";
  if (!mkdtemp(dirName)) return state.SkipWithError("no temporary folder");
  const std::string link = std::string(dirName) + "/link";
  std::vector<std::string> args = {ORVGS_SIM, "--link", link, "--rate-scale", scale, "--seed", "1"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const bool spawned = posix_spawn(&pid, ORVGS_SIM, &fa, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&fa);
  int fd = -1;
  for (const Clock::time_point t = Clock::now(); spawned && fd < 0 && secondsSince(t) < 5;) {
    fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) usleep(10000);
  }
  if (fd < 0) {
    if (spawned) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove_all(dirName);
    return state.SkipWithError("the simulator did not start");
  }
  termios tio;
  if (tcgetattr(fd, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
  }
  readFor(fd, 0.3, nullptr);  // whatever was queued before the reader came

  const struct {
    int function;
    const char* name;
    double hz;
  } streams[] = {{0x01, "STATUS", 50}, {0x02, "SENSER", 100}, {0x03, "RCDATA", 20},
                 {0x04, "GPSDATA", 5}, {0x05, "POWER", 5},    {0x06, "MOTO", 50}};
  for (auto _ : state) {
    Counter c;
    const Clock::time_point start = Clock::now();
    readFor(fd, 3.0, &c);
    const double seconds = secondsSince(start);
    double worst = 1e9;
    for (const auto& s : streams) {
      const double hz = c.count[s.function] / seconds;
      const double asked = s.hz * state.range(0);
      state.counters[std::string(s.name) + "_hz"] = hz;
      worst = std::min(worst, hz / asked);
    }
    state.counters["worst_share_of_asked"] = worst;
  }
  ::close(fd);
  kill(pid, SIGINT);
  waitpid(pid, nullptr, 0);
  std::filesystem::remove_all(dirName);
}
BENCHMARK(BM_StreamRates)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
