#pragma once
// The shared end of the GUI benchmarks' main(): an application object for the widgets, then
// Google Benchmark's usual run. Each program sets up its environment (platform, pipes) first.
#include <benchmark/benchmark.h>

#include <QApplication>

inline int runGuiBenchmarks(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
