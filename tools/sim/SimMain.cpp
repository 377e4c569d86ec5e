// orvgs-sim: plays the ORVEX flight controller for the ground station (see README.md).
#include <signal.h>

#include <cstdio>
#include <random>
#include <string>

#include "OrvVersion.h"
#include "SimOptions.h"
#include "SimPort.h"
#include "SimRunner.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
  orv::sim::SimOptions opt;
  std::string error;
  switch (orv::sim::parseOptions(argc, argv, opt, error)) {
    case orv::sim::ParseResult::Help:
      std::fputs(orv::sim::helpText().c_str(), stdout);
      return 0;
    case orv::sim::ParseResult::Version:
      std::puts("orvgs-sim " ORVGS_VERSION);
      return 0;
    case orv::sim::ParseResult::Error:
      std::fprintf(stderr, "orvgs-sim: %s (see --help)\n", error.c_str());
      return 2;
    case orv::sim::ParseResult::Run:
      break;
  }

  // The stop signals stay blocked except inside ppoll, so none is lost between a check of
  // the flag and the next wait.
  sigset_t stopSignals, waitMask;
  sigemptyset(&stopSignals);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, s);
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&waitMask, s);
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  orv::sim::SimPort port;
  const bool opened =
      opt.port.empty() ? port.openPty(opt.link, error) : port.openSerial(opt.port, opt.baud, error);
  if (!opened) {
    std::fprintf(stderr, "orvgs-sim: %s\n", error.c_str());
    return 1;
  }
  std::printf("orvgs-sim: %s\n", port.devicePath().c_str());
  std::fflush(stdout);

  const uint32_t seed = opt.seed ? *opt.seed : std::random_device{}();
  std::fprintf(stderr, "orvgs-sim: seed %u\n", seed);
  orv::sim::SimRunner runner(opt, port, seed);
  return runner.run(&g_stop, &waitMask);
}
