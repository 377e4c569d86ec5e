// Reading and writing a settings file of 10 MB (a damaged or runaway file: the program reads it
// at start, on the GUI thread). Goal: a read under 0.5 s; the cost grows with the size, not
// with its square. Sizes 1, 4 and 10 MB show the growth.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "IniFile.h"

namespace {

std::string fileOf(size_t bytes) {
  std::string text;
  int section = 0, key = 0;
  while (text.size() < bytes) {
    if (key % 1000 == 0) text += "[Section" + std::to_string(++section) + "]\r\n";
    text += "Key" + std::to_string(key++) + "=value of some length " + std::to_string(key) + "\r\n";
  }
  return text;
}

void readSettingsFile(benchmark::State& state) {
  const std::string path = "/tmp/bench_ini_" + std::to_string(getpid()) + ".ini";
  const std::string text = fileOf(size_t(state.range(0)) << 20);
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  for (auto _ : state) {
    orv::IniFile ini(path);
    benchmark::DoNotOptimize(ini.readString("Section1", "Key0", ""));
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void writeEveryKeyAndSave(benchmark::State& state) {
  const std::string path = "/tmp/bench_ini_w_" + std::to_string(getpid()) + ".ini";
  const orv::IniFile source = orv::IniFile::fromText(path, fileOf(size_t(state.range(0)) << 20));
  for (auto _ : state) {
    orv::IniFile ini = source;
    for (int k = 0; k < 40000; ++k)
      ini.writeString("Section" + std::to_string(k / 1000 + 1), "Key" + std::to_string(k), "x");
    ini.save();
  }
  std::remove(path.c_str());
}

}  // namespace

BENCHMARK(readSettingsFile)->ArgName("MB")->Arg(1)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(writeEveryKeyAndSave)->ArgName("MB")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
