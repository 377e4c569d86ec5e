#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SimProtocol.h"
#include "UserFrames.h"

namespace orv::sim {

/// Everything the command line sets.
struct SimOptions {
  std::string link = "/tmp/orvgs-sim";
  std::string port;  // a real serial device instead of a pseudo-terminal
  int baud = 115200;
  double rateScale = 1;
  bool armed = true;
  std::vector<UserFrameLayout> userFrames;
  bool mavlink = false;
  double mavlinkLoss = 0;
  bool bootloader = false;
  std::string imageOut = "/tmp/orvgs-sim-firmware.orv";
  double noise = 0;
  double badSum = 0;
  AckFaults ack;
  BootFaults boot;
  int lineBaud = 0;        // pace a pseudo-terminal like a line at this rate; 0: as fast as it goes
  double unplugAfter = 0;  // seconds; 0: never
  std::optional<uint32_t> seed;
  double duration = 0;  // seconds; 0: until stopped
  double gpsFixAt = 8;  // seconds to the 3-D fix (the 2-D fix comes at half of it)
};

enum class ParseResult { Run, Help, Version, Error };

/// Reads argv into opt ("--name value" or "--name=value"); on Error, error holds one line.
ParseResult parseOptions(int argc, const char* const* argv, SimOptions& opt, std::string& error);

/// The --help text.
std::string helpText();

}  // namespace orv::sim
