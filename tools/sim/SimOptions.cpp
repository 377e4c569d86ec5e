/*
 * Reads the command line into a SimOptions in one pass over argv. Each argument is matched first
 * against the table of value-less flags and then against the table of valued options. A valued
 * option's Setter parses the text, checks its range and stores the result. The value is either the
 * part after '=' or the next argument. Help and Version end the pass at once, the first bad
 * argument ends it with an Error and a message, and Run means every argument was accepted. A
 * repeated option overwrites the earlier value, except the packet lists, which add to their maps.
 */
#include "SimOptions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace orv::sim {

namespace {

// The whole string must parse. errno catches overflow, isfinite rejects inf and nan, and both
// bounds are inclusive, so "1.5x" and "1e400" fail. The empty check matters because strtod on ""
// leaves end on the terminator and would pass as 0.
bool toDouble(const std::string& s, double lo, double hi, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (*end != '\0' || errno != 0 || !std::isfinite(v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool toLong(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || v < lo || v > hi) return false;
  out = v;
  return true;
}

/// "I[:K]" items joined with ',': sending K (default 1) of packet I.
bool parsePacketList(const std::string& v, std::map<uint16_t, std::vector<int>>& out) {
  // The loop runs while at ≤ size, so an empty item after a trailing comma is still parsed and
  // toLong rejects it: "1," fails. "1:2,3" adds sending 2 to packet 1 and sending 1 to packet 3.
  if (v.empty()) return false;
  size_t at = 0;
  while (at <= v.size()) {
    // With no further comma, find gives npos and min turns it into the end of the string.
    const size_t comma = std::min(v.find(',', at), v.size());
    const std::string item = v.substr(at, comma - at);
    const size_t colon = item.find(':');
    long long index, sending = 1;
    // Without a colon, substr(0, npos) is the whole item.
    if (!toLong(item.substr(0, colon), 0, 65535, index)) return false;
    if (colon != std::string::npos && !toLong(item.substr(colon + 1), 1, 1000, sending))
      return false;
    out[static_cast<uint16_t>(index)].push_back(static_cast<int>(sending));
    // After the last item this becomes size + 1, which ends the loop.
    at = comma + 1;
  }
  return true;
}

}  // namespace

ParseResult parseOptions(int argc, const char* const* argv, SimOptions& opt, std::string& error) {
  using Setter = std::function<bool(const std::string&)>;
  // Each builder binds a setter to one field by reference, so the same parsing serves several
  // options.
  auto probability = [](double& field) {
    return Setter([&field](const std::string& v) { return toDouble(v, 0, 1, field); });
  };
  // Taken with the check field > 0, the accepted range is above 0 and at most 1e7 seconds.
  auto seconds = [](double& field) {
    return Setter(
        [&field](const std::string& v) { return toDouble(v, 0, 1e7, field) && field > 0; });
  };
  // An empty value, as in "--link=", is refused.
  auto text = [](std::string& field) {
    return Setter([&field](const std::string& v) {
      field = v;
      return !v.empty();
    });
  };
  // parseUserFrames writes its own reason here. It is cleared before each setter runs, so a
  // message left from an earlier option is never shown.
  std::string userSpecError;
  // expects is the wording used in the "needs …" error messages.
  struct Valued {
    const char* name;
    Setter set;
    const char* expects;
  } valued[] = {
      {"--link", text(opt.link), "a path"},
      {"--port", text(opt.port), "a device path"},
      {"--baud",
       [&](const std::string& v) {
         long long b;
         // Any whole rate from 50 to 20000000 is taken, not only the standard ones.
         if (!toLong(v, 50, 20000000, b)) return false;
         opt.baud = static_cast<int>(b);
         return true;
       },
       "a baud rate"},
      {"--rate-scale",
       [&](const std::string& v) {
         // The accepted range is above 0 and at most 1000.
         return toDouble(v, 0, 1000, opt.rateScale) && opt.rateScale > 0;
       },
       "a factor above 0, at most 1000"},
      {"--user-frames",
       [&](const std::string& v) { return parseUserFrames(v, opt.userFrames, userSpecError); },
       "a user frame layout such as F1:u8,i16,f32@50"},
      {"--mavlink-loss", probability(opt.mavlinkLoss), "a fraction from 0 to 1"},
      {"--image-out", text(opt.imageOut), "a path"},
      {"--noise", probability(opt.noise), "a fraction from 0 to 1"},
      {"--bad-sum", probability(opt.badSum), "a fraction from 0 to 1"},
      {"--ack-drop", probability(opt.ack.drop), "a fraction from 0 to 1"},
      {"--ack-corrupt", probability(opt.ack.corrupt), "a fraction from 0 to 1"},
      {"--ack-late",
       [&](const std::string& v) {
         long long ms;
         // From 0 up to 600000 ms, which is ten minutes.
         if (!toLong(v, 0, 600000, ms)) return false;
         opt.ack.lateMs = static_cast<int>(ms);
         return true;
       },
       "milliseconds"},
      {"--unplug-after", seconds(opt.unplugAfter), "seconds above 0"},
      {"--packet-corrupt",
       [&](const std::string& v) { return parsePacketList(v, opt.boot.corrupt); },
       "packet sendings such as 1 or 1:2,3:1 (index:sending)"},
      {"--ack-late-at", [&](const std::string& v) { return parsePacketList(v, opt.boot.lateOnly); },
       "packet sendings such as 1 or 1:2,3:1 (index:sending)"},
      {"--crc-reply",
       [&](const std::string& v) {
         // Only these two words are accepted, and case matters.
         if (v != "silent" && v != "computed") return false;
         opt.boot.replyComputed = v == "computed";
         return true;
       },
       "silent or computed"},
      {"--unplug-at-packet",
       [&](const std::string& v) {
         long long n;
         if (!toLong(v, 0, 65535, n)) return false;
         opt.boot.unplugAtPacket = static_cast<int>(n);
         return true;
       },
       "a packet index from 0 to 65535"},
      {"--line-baud",
       [&](const std::string& v) {
         long long b;
         if (!toLong(v, 50, 20000000, b)) return false;
         opt.lineBaud = static_cast<int>(b);
         return true;
       },
       "a baud rate"},
      {"--duration", seconds(opt.duration), "seconds above 0"},
      {"--gps-fix", seconds(opt.gpsFixAt), "seconds above 0"},
      {"--seed",
       [&](const std::string& v) {
         long long s;
         // The full uint32_t range; filling opt.seed is what stops main from drawing a random
         // seed.
         if (!toLong(v, 0, 4294967295LL, s)) return false;
         opt.seed = static_cast<uint32_t>(s);
         return true;
       },
       "a number from 0 to 4294967295"},
  };
  // Flags take no value. --armed and --disarmed write the same field, so the later one wins.
  struct Flag {
    const char* name;
    std::function<void()> set;
  } flags[] = {
      {"--armed", [&] { opt.armed = true; }},
      {"--disarmed", [&] { opt.armed = false; }},
      {"--mavlink", [&] { opt.mavlink = true; }},
      {"--bootloader", [&] { opt.bootloader = true; }},
  };

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Help and version win over any argument after them, but an error in an earlier argument has
    // already returned.
    if (arg == "--help" || arg == "-h") return ParseResult::Help;
    if (arg == "--version") return ParseResult::Version;
    std::string value;
    bool inlineValue = false;
    const size_t eq = arg.find('=');
    // Only arguments starting with "--" are split, at the first '=': "--link=/tmp/a=b" gives the
    // value "/tmp/a=b", while "-h=1" stays whole and is reported as unknown.
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inlineValue = true;
    }
    bool known = false;
    for (const Flag& f : flags) {
      if (arg != f.name) continue;
      if (inlineValue) {
        error = arg + " takes no value";
        return ParseResult::Error;
      }
      f.set();
      known = true;
    }
    // Once a flag has matched, known skips this table.
    for (const Valued& o : valued) {
      if (known || arg != o.name) continue;
      known = true;
      if (!inlineValue) {
        if (i + 1 >= argc) {
          error = arg + " needs " + o.expects;
          return ParseResult::Error;
        }
        // The next argument is taken as the value even if it starts with '-': "--link --armed"
        // sets the link path to "--armed".
        value = argv[++i];
      }
      userSpecError.clear();
      if (!o.set(value)) {
        // For example "--baud needs a baud rate, not 'fast'"; a user-frame failure instead reads
        // "--user-frames: " followed by its own reason.
        error = userSpecError.empty() ? arg + " needs " + o.expects + ", not '" + value + "'"
                                      : arg + ": " + userSpecError;
        return ParseResult::Error;
      }
    }
    if (!known) {
      // A leading '-' marks a mistyped option, and anything else, such as "foo", is reported as a
      // stray argument.
      error = (arg.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + arg;
      return ParseResult::Error;
    }
  }
  // Options that were not given keep the values the SimOptions already held.
  return ParseResult::Run;
}

// main prints this text as it stands for --help and -h, so it needs changing along with the option
// tables above.
std::string helpText() {
  return R"(Usage: orvgs-sim [options]

Plays the ORVEX flight controller on a pseudo-terminal (or a serial port) for the ground
station: streams telemetry from a hovering quadcopter model, answers read requests, PID
frames and RC data, and plays the boot loader for firmware upgrades.

The first line on standard output is "orvgs-sim: DEVICE". Log lines go to standard error.

Link:
  --link PATH          symbolic link to the pseudo-terminal (default /tmp/orvgs-sim);
                       replaced if it exists, removed at exit
  --port DEV           use the serial port DEV instead of a pseudo-terminal (raw 8N1)
  --baud N             baud rate for --port, any rate the adapter takes (default 115200)
  --line-baud N        on a pseudo-terminal, let bytes take as long as on a line at N baud
                       (10 bits a byte) in both directions

Telemetry (rates in Hz: STATUS 50, SENSER 100, RCDATA 20, GPSDATA 5, POWER 5, MOTO 50):
  --rate-scale X       multiply every stream rate by X (above 0, at most 1000; default 1)
  --armed              report the craft armed and flying (default)
  --disarmed           report the craft disarmed, standing on the ground
  --user-frames LAYOUT also send user frames; LAYOUT is FUNCTION:TYPES@HZ, several joined
                       with ';', e.g. "F1:u8,i16,f32@50;F2:u16,u16@5"; FUNCTION F1 … FA,
                       TYPES u8 i16 u16 i32 f32 (at most 51 bytes), HZ default 10.
                       Field n carries, cycling every 8 fields: frame counter, roll, pitch,
                       yaw (degrees), sonar altitude (m), voltage (V), current (A), motor 1;
                       integer fields round and clamp (the counter wraps)
  --gps-fix S          the GPS gets its 3-D fix S seconds after start (default 8; no fix
                       before half of it, a 2-D fix in between); from the 3-D fix on the
                       craft flies a figure eight of about 520 m through that point (its
                       home), 200 m from end to end north to south, about 6 m/s
  --mavlink            also send MAVLink v1 HEARTBEAT (1 Hz), OPTICAL_FLOW and
                       OPTICAL_FLOW_RAD (20 Hz each)
  --mavlink-loss P     drop the fraction P of MAVLink messages; their sequence numbers
                       are still used, so the receiver sees gaps

Boot loader:
  --bootloader         start in the boot loader (otherwise it starts on the first
                       handshake burst of twenty 0xAA bytes); telemetry stops meanwhile
  --image-out PATH     where the received image is written after the end command
                       (default /tmp/orvgs-sim-firmware.orv)

Faults (P is a fraction from 0 to 1):
  --noise P            random bytes (never 0xAA or 0xFE) before the fraction P of frames
  --bad-sum P          wrong sum byte in the fraction P of telemetry frames
  --ack-drop P         leave out the fraction P of acknowledgements
  --ack-corrupt P      send the fraction P of acknowledgements with the value plus one
  --ack-late MS        send every acknowledgement MS milliseconds late
  --ack-late-at L      hold back only the answers to these firmware packet sendings (items
                       I or I:K as for --packet-corrupt); the others come at once
  --unplug-after S     close the device after S seconds and exit, like a pulled cable
  --unplug-at-packet N close the device and exit when firmware packet N arrives
  --packet-corrupt L   firmware packet sendings that arrive with a flipped byte: items
                       I or I:K joined with ',' (sending K of packet I, default the first;
                       counted since the last erase)
  --crc-reply MODE     what the boot loader does with a packet whose CRC does not match:
                       silent (no answer, the default) or computed (writes it and answers
                       with the CRC computed over what arrived)
  --seed N             seed for the model noise and the faults (default: random)

Run:
  --duration S         exit after S seconds
  -h, --help           show this text
  --version            show the version

Exit status: 0 after a normal end (duration, unplug, SIGINT, SIGTERM), 1 when the device
cannot be opened, 2 for bad options.
)";
}

}  // namespace orv::sim
