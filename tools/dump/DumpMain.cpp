// orvgs-dump: decodes raw downlink bytes from a file, standard input or a serial port and
// prints what the ground station's receive parser makes of them, one JSON object per line.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DumpPrinter.h"
#include "Extensions.h"
#include "FileSystem.h"
#include "FrameParser.h"
#include "GpsTrack.h"
#include "OrvVersion.h"
#include "SerialPort.h"
#include "SessionFile.h"
#include "TrackExport.h"

namespace {

// The prefix of every message on standard error.
constexpr const char* kProgram = "orvgs-dump";
constexpr size_t kDefaultChunk = 4096;
// The largest --chunk accepted: 64 MiB.
constexpr size_t kMaxChunk = size_t(64) << 20;
// Status 1 covers read errors after the start and output that could not be written; status 2
// covers bad arguments and inputs that cannot be opened.
constexpr int kExitRead = 1;
constexpr int kExitUsage = 2;

const char kHelp[] = R"(Usage: orvgs-dump [options] FILE
       orvgs-dump [options] -
       orvgs-dump [options] --port DEVICE --baud RATE

Decodes the flight controller's downlink byte stream as the ground station's receive
parser does and prints one JSON object per line on standard output.

Input (exactly one):
  FILE                 raw link bytes from a file, or a session file recorded by the
                       ground station (told apart by its first bytes): its received
                       blocks are decoded in the order and pieces they arrived in
  -                    raw link bytes from standard input
  --port DEVICE        a serial port (8N1, no flow control), read until SIGINT or SIGTERM
  --baud RATE          the port's rate in baud; any positive rate (rates without a
                       standard setting use the arbitrary-rate call on Linux)

Options:
  --chunk N            feed the parser N bytes at a time (default 4096); a serial port
                       delivers what has arrived, up to N bytes
  --no-sumcheck        accept frames whose sum byte does not match
  --mavlink            also decode MAVLink v1 messages (HEARTBEAT, OPTICAL_FLOW,
                       OPTICAL_FLOW_RAD; checksum verified) from the same bytes
  --user-config FILE   decode user frames 0xF1..0xFA as configured in an RX2SET.INI file
                       (the advanced receive page's settings: enabled frames, field
                       types, data slots)
  --raw OUT            with a session file: write its received bytes to OUT as a raw
                       capture (which this program and other tools read), print nothing
  --gpx OUT            also write the flight track (every GPSDATA frame with a 2-D or
                       3-D fix) to OUT as GPX 1.1, or as KML when OUT ends in .kml:
                       latitude, longitude and GPS altitude per point, with the time the
                       ground station received it (session files and ports; a raw
                       capture has no times). The lines are printed as usual
  -h, --help           show this text
  --version            show the version

Output lines:
  {"t":"frame","fn":1,"name":"STATUS","len":13,"fields":{...}}
      a checked frame with function 0x01..0xF0; fields are the telemetry fields its
      decoder wrote, as stored (STATUS: ANGLE_X ANGLE_Y ANGLE_Z ALT_CSB ALT_PRS FLY_ARMED;
      SENSER: ACC_X..MAG_Z; RCDATA: RC_THROT..RC_AUX6; GPSDATA: Latitude Longitude Alt Spd
      Svn Sta Hac Vac; POWER: PLANE_VOTAGE PLANE_CURRENT; MOTO: MOTO_PWM_1..8;
      PID1..PID6: {"rows":[[P,I,D],[P,I,D],[P,I,D]],"first_row":N};
      acknowledgement 0xF0 BA: Data_Check_Get). A function without a decoder, a frame
      shorter than its layout and a boot-loader reply give "fields":{}.
  {"t":"skip","byte":"11"}      a byte at which no frame starts
  {"t":"sumerr","byte":"AA"}    a frame rejected by the sum check (one byte is skipped)
  {"t":"state",...}             last line: every telemetry field, Data_Check_Get,
                                DATA_ERROR and RX_BYTES (bytes read)
  {"t":"mavlink","name":"OPTICAL_FLOW","msgid":100,"seq":7,"sysid":1,"compid":1,
   "lost":0,"fields":{...}}
      with --mavlink: an accepted MAVLink message, fields by their MAVLink names; lost is
      what its sequence number added to the loss count (the first message only sets the
      number). The state line then also holds mavlink_messages and MAV_DATA_LOST.
  {"t":"frame","fn":241,"name":"","len":7,"fields":{"USER_DATA1":18,"USER_DATA2":-2}}
      with --user-config: an enabled user frame; fields are the data slots that it fed,
      in slot order, as stored in USER_DATA (the state line's USER_DATA holds them too).
  Frames with function 0x00 and 0xFB..0xFF, and user frames that are not enabled (all of
  them without --user-config), print nothing.
  Numbers are the shortest decimal that reads back to the stored value (single precision
  for single fields, double for the GPS fields); values that are not finite print as the
  strings "NaN", "Infinity", "-Infinity".

Exit status: 0 done, 1 read error after the start or a damaged session file (the
blocks before the damage are decoded and the final state is still printed), 2 bad
arguments or an input that cannot be opened.
)";

// Set by the signal handler and checked by the read loop before each wait.
volatile sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

struct Options {
  std::string file;  // "-" for standard input
  std::string port;
  unsigned baud = 0;
  size_t chunk = kDefaultChunk;
  bool sumCheck = true;
  bool mavlink = false;
  std::optional<std::string> userConfig;
  std::string raw;
  std::string gpx;
  bool help = false;
  bool version = false;
};

// Returns kExitUsage, so a caller can return its result directly.
int usageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s (try --help)\n", kProgram, message.c_str());
  return kExitUsage;
}

template <typename T>
bool parsePositive(const std::string& text, T max, T* out) {
  // The whole text must parse, and 0 or anything above max is rejected. "9600x" fails the end
  // check, "0" fails as zero, and "-1" does not parse as an unsigned number.
  T v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v == 0 || v > max) return false;
  *out = v;
  return true;
}

// Returns 0 when the arguments are good, otherwise the exit status (message already shown).
int parseArgs(int argc, char** argv, Options* o) {
  // Only one input operand may be given.
  bool haveFile = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::optional<std::string> inlineValue;
    // Only arguments that start with "--" are split at their first '='.
    if (arg.rfind("--", 0) == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg.resize(eq);
      }
    }
    // The value is the inline one if there is one; otherwise it is the next argument, and i is
    // advanced past it.
    auto value = [&](std::string* out) {
      if (inlineValue) {
        *out = *inlineValue;
        return true;
      }
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    // A flag given with an inline value, such as "--mavlink=1", fails this test and ends up in the
    // unknown-option branch.
    auto takesNoValue = [&] { return !inlineValue; };
    std::string v;
    // Help has no takesNoValue check, so "--help=x" also shows help.
    if (arg == "-h" || arg == "--help") {
      o->help = true;
    } else if (arg == "--version" && takesNoValue()) {
      o->version = true;
    } else if (arg == "--port") {
      if (!value(&v) || v.empty()) return usageError("--port needs a device");
      o->port = v;
    } else if (arg == "--baud") {
      if (!value(&v)) return usageError("--baud needs a rate");
      if (!parsePositive<unsigned>(v, 0x7FFFFFFF, &o->baud))
        return usageError("bad baud rate '" + v + "'");
    } else if (arg == "--chunk") {
      if (!value(&v)) return usageError("--chunk needs a size");
      if (!parsePositive<size_t>(v, kMaxChunk, &o->chunk))
        return usageError("bad chunk size '" + v + "' (1 to " + std::to_string(kMaxChunk) + ")");
    } else if (arg == "--no-sumcheck" && takesNoValue()) {
      o->sumCheck = false;
    } else if (arg == "--mavlink" && takesNoValue()) {
      o->mavlink = true;
    } else if (arg == "--user-config") {
      if (!value(&v) || v.empty()) return usageError("--user-config needs a file");
      o->userConfig = v;
    } else if (arg == "--raw") {
      if (!value(&v) || v.empty()) return usageError("--raw needs an output file");
      o->raw = v;
    } else if (arg == "--gpx") {
      if (!value(&v) || v.empty()) return usageError("--gpx needs an output file");
      o->gpx = v;
    } else if (arg == "-" || arg.empty() || arg[0] != '-') {
      if (haveFile) return usageError("more than one input given");
      o->file = arg;
      haveFile = true;
    } else {
      return usageError("unknown option '" + std::string(argv[i]) + "'");
    }
  }
  // Help and version skip the checks below.
  if (o->help || o->version) return 0;
  if (o->file.empty() && o->port.empty()) return usageError("no input given");
  if (!o->file.empty() && !o->port.empty()) return usageError("give a file or --port, not both");
  if (!o->port.empty() && o->baud == 0) return usageError("--port needs --baud");
  if (o->port.empty() && o->baud != 0) return usageError("--baud applies only to --port");
  if (!o->gpx.empty() && !o->raw.empty()) return usageError("give --gpx or --raw, not both");
  return 0;
}

int openInput(const Options& o, std::string* error) {
  if (!o.port.empty()) return dump::openSerialPort(o.port, o.baud, error);
  if (o.file == "-") return STDIN_FILENO;
  // Opening a directory read-only succeeds, so directories are caught by fstat and reported with
  // EISDIR.
  const int fd = ::open(o.file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open " + o.file + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    *error = "cannot read " + o.file + ": " + std::strerror(EISDIR);
    ::close(fd);
    return -1;
  }
  return fd;
}

/// True when fd is a regular file that starts with a session file's magic.
bool isSessionFile(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  uint8_t head[sizeof orv::session::kMagic];
  // pread leaves the file offset alone, so a raw capture is still read from its first byte
  // afterwards.
  const ssize_t n = ::pread(fd, head, sizeof head, 0);
  // Whatever bytes were read, even a short file, go to hasMagic.
  return n > 0 && orv::session::hasMagic(head, size_t(n));
}

bool g_outputFailed = false;

// A failure sticks in g_outputFailed; output is cleared either way.
void writeOut(std::string& out, bool flush) {
  if (!out.empty() && std::fwrite(out.data(), 1, out.size(), stdout) != out.size())
    g_outputFailed = true;
  out.clear();
  if (flush && std::fflush(stdout) != 0) g_outputFailed = true;
}

/// The exit status once everything is written: output that did not reach its file (a full
/// disk, a closed pipe) is a failure, whatever the input said.
int finish(int status) {
  // A last flush, and any error flag stdout gathered, still count as failures.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) g_outputFailed = true;
  if (g_outputFailed) {
    std::fprintf(stderr, "%s: cannot write the output: %s\n", kProgram,
                 std::strerror(errno ? errno : EIO));
    return kExitRead;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  // parseArgs returns nonzero only when it has already printed the problem.
  if (int status = parseArgs(argc, argv, &opt)) return status;
  if (opt.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (opt.version) {
    std::puts("orvgs-dump " ORVGS_VERSION);
    return 0;
  }

  orv::Telemetry telemetry;
  // Extensions see each chunk after the parser, in the order added: MAVLink first, then user
  // frames.
  std::vector<std::unique_ptr<dump::DumpExtension>> extensions;
  std::string why;
  if (opt.mavlink) {
    auto e = dump::makeMavlinkExtension(&why);
    if (!e) return usageError("--mavlink: " + why);
    extensions.push_back(std::move(e));
  }
  if (opt.userConfig) {
    auto e = dump::makeUserFrameExtension(*opt.userConfig, telemetry, &why);
    if (!e) return usageError("--user-config: " + why);
    extensions.push_back(std::move(e));
  }

  std::string error;
  const int fd = openInput(opt, &error);
  if (fd < 0) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return kExitUsage;
  }

  // Signals stay blocked except while waiting for input, so a stop request is never lost
  // between the check of the flag and the wait.
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigset_t stopSignals, waitMask;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // The mask in force before is kept in waitMask and handed to ppoll, which installs it only for
  // the length of the wait.
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);

  orv::AckChannel ack;
  std::string out;
  // The printer writes its lines into out, and writeOut passes them on to standard output.
  dump::DumpPrinter printer(telemetry, ack, extensions, out);
  orv::FrameParser parser(telemetry, printer);
  // The track for --gpx: fixes stamped with their chunk's receive time (0: unknown).
  orv::GpsTrack track;
  int64_t chunkTimeUs = 0;
  if (!opt.gpx.empty()) {
    // A place that cannot be written is found out before a long input is read.
    const std::string probe = opt.gpx + ".tmp";
    // A probe file is created and removed next to the output path, so an unwritable path fails
    // before a long input is read.
    std::FILE* f = orv::openFile(probe, "wb");
    if (!f) {
      ::close(fd);
      std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, opt.gpx.c_str(),
                   std::strerror(errno));
      return kExitUsage;
    }
    std::fclose(f);
    orv::removeFile(probe);
    // Frames with 0x04 at byte 2 and at least 22 at byte 3 add the current GPS data and ANGLE_Z to
    // the track, stamped with the chunk's time.
    printer.onFrame = [&](const uint8_t* frame, size_t) {
      if (frame[2] == 0x04 && frame[3] >= 22)
        track.add(telemetry.Gps_Data, telemetry.ANGLE_Z, chunkTimeUs);
    };
  }
  auto writeGpx = [&]() -> bool {
    if (opt.gpx.empty()) return true;
    // The track is named after the last path part of the input: "/dev/ttyUSB0" gives "ttyUSB0",
    // and a name with no '/' stays whole, since npos + 1 is 0.
    std::string name = opt.port.empty() ? opt.file : opt.port;
    name = name.substr(name.find_last_of('/') + 1);
    std::string why;
    if (!orv::writeTrackFile(opt.gpx, track.points(), orv::trackFormatFor(opt.gpx), name, &why)) {
      std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
      return false;
    }
    return true;
  };
  parser.setSumCheck(opt.sumCheck);
  parser.setAckChannel(&ack);

  // Ports and standard input are stamped with the wall-clock time and flushed after each chunk.
  const bool live = !opt.port.empty() || opt.file == "-";
  // Files and pipes are cut into whole chunks; a port hands on whatever has arrived.
  const bool fillChunks = opt.port.empty();
  std::vector<uint8_t> buf(opt.chunk);
  size_t have = 0;
  unsigned long long rxBytes = 0;
  int status = 0;

  // Only regular files are checked for the session magic; a port or a pipe is always raw bytes.
  const bool session = !live && isSessionFile(fd);
  if (!opt.raw.empty() && !session) {
    ::close(fd);
    return usageError("--raw converts a session file; " + opt.file + " is none");
  }
  // The descriptor is closed, and the reader opens the file again by name.
  if (session) {
    ::close(fd);
    orv::SessionReader reader;
    if (!reader.open(opt.file, &error)) {
      std::fprintf(stderr, "%s: %s: %s\n", kProgram, opt.file.c_str(),
                   reader.problemInEnglish().c_str());
      return kExitUsage;
    }
    std::FILE* raw = nullptr;
    if (!opt.raw.empty() && !(raw = std::fopen(opt.raw.c_str(), "wb"))) {
      std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, opt.raw.c_str(),
                   std::strerror(errno));
      return kExitUsage;
    }
    std::vector<uint8_t> block;
    for (size_t i = 0; i < reader.blocks().size(); ++i) {
      // Only blocks the ground station received are decoded; the other blocks are skipped.
      if (reader.blocks()[i].dir != orv::session::Received) continue;
      if (!reader.read(i, &block)) {
        std::fprintf(stderr, "%s: read error in %s\n", kProgram, opt.file.c_str());
        status = kExitRead;
        break;
      }
      if (raw) {
        if (std::fwrite(block.data(), 1, block.size(), raw) != block.size()) {
          std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, opt.raw.c_str(),
                       std::strerror(errno));
          std::fclose(raw);
          return kExitRead;
        }
        // With --raw, blocks are only copied: nothing is decoded or printed.
        continue;
      }
      rxBytes += block.size();
      // Each block's time is the session's start plus the block's offset.
      chunkTimeUs = int64_t(reader.info().startUs + reader.blocks()[i].timeUs);
      parser.AnalyseFrames(block.data(), block.size());
      for (const auto& e : extensions) e->chunk(block.data(), block.size(), out);
      // Not flushed here; the flush comes after the state line.
      writeOut(out, false);
    }
    // A damaged file still gets its state line and track, but ends with status 1.
    if (!reader.damage().empty()) {
      std::fprintf(stderr, "%s: %s is damaged: %s; the %zu blocks before it were read\n", kProgram,
                   opt.file.c_str(), reader.problemInEnglish().c_str(), reader.blocks().size());
      status = kExitRead;
    }
    if (raw) {
      if (std::fclose(raw) != 0) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, opt.raw.c_str(),
                     std::strerror(errno));
        return kExitRead;
      }
      // A raw conversion ends here without a state line or a track file.
      return status;
    }
    printer.printState(parser.DATA_ERROR, rxBytes);
    writeOut(out, true);
    if (!writeGpx()) status = kExitRead;
    return finish(status);
  }

  auto feed = [&] {
    // An empty buffer adds nothing and prints nothing.
    if (have == 0) return;
    rxBytes += have;
    if (live) {
      chunkTimeUs = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    }
    // The parser and each extension get the same bytes; have is then reset, so the next read fills
    // buf from its start.
    parser.AnalyseFrames(buf.data(), have);
    for (const auto& e : extensions) e->chunk(buf.data(), have, out);
    have = 0;
    writeOut(out, live);
  };

  while (!g_stop) {
    pollfd p{fd, POLLIN, 0};
    // SIGINT and SIGTERM can arrive only during this wait. ppoll then fails with EINTR, and the
    // loop checks g_stop again.
    const int ready = ppoll(&p, 1, nullptr, &waitMask);
    if (ready < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "%s: waiting for input: %s\n", kProgram, std::strerror(errno));
      status = kExitRead;
      break;
    }
    // Reads into the free end of buf, after the have bytes already there.
    const ssize_t n = ::read(fd, buf.data() + have, buf.size() - have);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      std::fprintf(stderr, "%s: read error: %s\n", kProgram, std::strerror(errno));
      status = kExitRead;
      break;
    }
    // End of input is normal for a file or standard input but counts as an error for a port.
    if (n == 0) {
      if (!opt.port.empty()) {
        std::fprintf(stderr, "%s: the port hung up\n", kProgram);
        status = kExitRead;
      }
      break;
    }
    have += static_cast<size_t>(n);
    // With the default 4096, a file read of 1000 bytes waits until the buffer is full, while a
    // port hands on its 1000 bytes at once.
    if (!fillChunks || have == buf.size()) feed();
  }
  // Decodes the last partial chunk, or the bytes read before a stop signal.
  feed();
  printer.printState(parser.DATA_ERROR, rxBytes);
  writeOut(out, true);
  // Standard input is left open; only a file or port descriptor is closed.
  if (fd != STDIN_FILENO) ::close(fd);
  // A track file that cannot be written changes the exit status to 1, after the state line is
  // printed.
  if (!writeGpx()) status = kExitRead;
  return finish(status);
}
