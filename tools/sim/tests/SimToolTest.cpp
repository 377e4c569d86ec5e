// orvgs-sim as the ground station meets it: started as a child, read through its
// pseudo-terminal and decoded with the ground station's own frame parser.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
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
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Crc16.h"
#include "Envelope.h"
#include "FrameParser.h"
#include "MavlinkV1.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Whole milliseconds elapsed since t on the steady clock, truncated toward zero.
int msSince(Clock::time_point t) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// mkdtemp creates a fresh directory from the XXXXXX template; the destructor removes it with
// everything the test wrote there.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvgs-sim-test-XXXXXX").string();
    m_path = mkdtemp(tmpl.data());
  }
  ~TempDir() { std::filesystem::remove_all(m_path); }
  std::string path(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

/// The simulator as a child process; stdout comes through a pipe, stderr goes to a file.
class SimProcess {
 public:
  // Starts the simulator with argv[0] set to the ORVGS_SIM path and '--link <dir>/link' placed
  // before the test's own arguments unless withLink is false. stdout goes to a pipe that readLine
  // reads, and stderr goes to a truncated file. If pipe fails, the object keeps m_pid and m_stdout
  // at -1.
  SimProcess(const TempDir& dir, std::vector<std::string> args, bool withLink = true)
      : m_link(dir.path("link")), m_stderrPath(dir.path("stderr.txt")) {
    if (withLink) args.insert(args.begin(), {"--link", m_link});
    args.insert(args.begin(), ORVGS_SIM);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    // The child drops the pipe's read end, so it holds only the write end as its stdout.
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addopen(&fa, 2, m_stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (posix_spawn(&m_pid, ORVGS_SIM, &fa, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    // The parent closed its write end just above, so once the child exits a read returns 0 and
    // readLine returns "" instead of waiting out its time.
    m_stdout = out[0];
  }

  // The link descriptor is closed first; the child is killed and reaped only if waitExit has not
  // already collected its status.
  ~SimProcess() {
    if (m_fd >= 0) ::close(m_fd);
    if (m_pid > 0 && m_status == kRunning) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_stdout >= 0) ::close(m_stdout);
  }

  /// Next line on stdout, waiting up to ms ("" on time-out or end).
  std::string readLine(int ms = 5000) {
    const auto start = Clock::now();
    for (;;) {
      // A complete line already buffered is returned before any polling; text after the newline
      // stays in m_outText for the next call.
      const size_t nl = m_outText.find('\n');
      if (nl != std::string::npos) {
        std::string line = m_outText.substr(0, nl);
        m_outText.erase(0, nl + 1);
        return line;
      }
      // The budget is recomputed on every pass, so several partial reads together still wait no
      // longer than ms.
      const int left = ms - msSince(start);
      pollfd p{m_stdout, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, left) <= 0) return "";
      char buf[512];
      const ssize_t n = ::read(m_stdout, buf, sizeof buf);
      if (n <= 0) return "";
      m_outText.append(buf, static_cast<size_t>(n));
    }
  }

  /// Waits for the device line, then opens the link as the ground station would.
  int open() {
    // The first stdout line must read 'orvgs-sim: <device>'; substr(11) drops exactly that
    // 11-character prefix.
    m_device = readLine();
    if (m_device.rfind("orvgs-sim: ", 0) != 0) return -1;
    m_device = m_device.substr(11);
    m_fd = reopen();
    return m_fd;
  }
  // O_NONBLOCK makes reads return EAGAIN instead of blocking, which pump's error test relies on;
  // O_NOCTTY stops the terminal from becoming the test's controlling terminal, and cfmakeraw stops
  // byte translation.
  int reopen() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = ::open(m_link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios tio;
    if (m_fd >= 0 && tcgetattr(m_fd, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(m_fd, TCSANOW, &tio);
    }
    return m_fd;
  }
  // Closes the link as the ground station does when it lets go of the port; a later reopen uses
  // the same link path.
  void closePort() {
    ::close(m_fd);
    m_fd = -1;
  }

  // Retries partial writes; when nothing is written it waits up to 2 s for room, and a failed
  // ASSERT_GT returns from write with the rest unsent.
  void write(const Bytes& b) {
    size_t done = 0;
    while (done < b.size()) {
      const ssize_t n = ::write(m_fd, b.data() + done, b.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else {
        pollfd p{m_fd, POLLOUT, 0};
        ASSERT_GT(poll(&p, 1, 2000), 0) << "the simulator does not read";
      }
    }
  }

  /// Reads for up to ms, handing every chunk to sink, until done() is true. Returns false
  /// when the line hung up.
  bool pump(int ms, const std::function<void(const Bytes&)>& sink,
            const std::function<bool()>& done = nullptr) {
    const auto start = Clock::now();
    uint8_t buf[8192];
    // done is checked before each poll, so a condition that is already true returns at once
    // without reading.
    while (!(done && done())) {
      const int left = ms - msSince(start);
      if (left <= 0) break;
      pollfd p{m_fd, POLLIN, 0};
      // A poll time-out or interruption just loops; the time check above ends the loop.
      if (poll(&p, 1, left) <= 0) continue;
      const ssize_t n = ::read(m_fd, buf, sizeof buf);
      if (n > 0) {
        sink(Bytes(buf, buf + n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        return false;
      }
    }
    return true;
  }

  /// Exit status, or -1 while still running after ms.
  int waitExit(int ms) {
    const auto start = Clock::now();
    while (m_status == kRunning) {
      int st = 0;
      if (waitpid(m_pid, &st, WNOHANG) == m_pid) {
        m_status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        break;
      }
      if (msSince(start) > ms) return -1;
      poll(nullptr, 0, 5);
    }
    return m_status;
  }

  void signal(int sig) { kill(m_pid, sig); }
  std::string stderrText() const {
    std::ifstream in(m_stderrPath);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  const std::string& device() const { return m_device; }
  const std::string& link() const { return m_link; }

 private:
  // A status value no exit code and no 128-plus-signal value can take.
  static constexpr int kRunning = -1000;
  pid_t m_pid = -1;
  int m_stdout = -1;
  int m_fd = -1;
  int m_status = kRunning;
  std::string m_link, m_stderrPath, m_device, m_outText;
};

/// The ground station's parser with a recorder on its hooks.
struct Decoder : orv::ParserHooks {
  orv::Telemetry t;
  orv::AckChannel ack;
  orv::BootLinkState boot;
  // Declared after t, so t is already constructed when the parser is given it.
  orv::FrameParser parser{t, *this};
  std::map<int, int> count;  // by function byte
  int sumErrors = 0, skipped = 0, acks = 0;
  std::map<int, std::vector<int16_t>> pid;
  std::string board, bootText;
  bool answered = false;

  Decoder() {
    parser.setAckChannel(&ack);
    parser.setBootLink(&boot);
  }
  void operator()(const Bytes& b) { parser.AnalyseFrames(b.data(), b.size()); }
  void skippedByte(uint8_t) override { ++skipped; }
  void sumError(uint8_t) override { ++sumErrors; }
  void checkedFrame(const uint8_t* f, size_t) override {
    // Byte 2 of a checked frame is its function byte, the key of count.
    ++count[f[2]];
    // acks counts only frames of function F0 whose byte 4 is 0xBA.
    if (f[2] == 0xF0 && f[4] == 0xBA) ++acks;
  }
  // Enabling every user function lets the F1 … FA frames reach userFrame and be counted.
  bool userFrameEnabled(int) override { return true; }
  void userFrame(const uint8_t* f, size_t) override { ++count[f[2]]; }
  // Keeps only the latest nine values for each PID group n.
  void pidFrame(int n, const int16_t (&v)[9]) override { pid[n].assign(v, v + 9); }
  void bootAnswered() override { answered = true; }
  void bootBoardInfo(const uint8_t* c, size_t n) override { board.assign(c, c + n); }
  void bootBootInfo(const uint8_t* c, size_t n) override { bootText.assign(c, c + n); }
};

// lstat looks at the link itself, so a link whose target is gone still counts as existing.
bool linkExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

TEST(SimTool, StreamsEveryFrameAtItsRateAndSurvivesAReopen) {
  TempDir dir;
  SimProcess sim(dir, {"--rate-scale", "4", "--user-frames", "F1:u8,i16,f32@50;F3:u16@5",
                       "--duration", "30", "--seed", "1"});
  ASSERT_GE(sim.open(), 0);
  EXPECT_EQ(std::filesystem::read_symlink(sim.link()).string(), sim.device());
  Decoder d;
  // Drains the backlog; counts are then taken relative to the snapshot in before.
  sim.pump(300, std::ref(d));  // whatever was queued before we opened
  const std::map<int, int> before = d.count;
  // Every stream is paced by the same clock, so over any stretch of the line each one counts
  // in proportion to its rate, however the processes are scheduled: STATUS (50 Hz) is the
  // yardstick. Absolute rates are the simulator benchmark's business.
  const auto counted = [&](int function) { return d.count[function] - before.at(function); };
  // Reads until 600 STATUS frames (function 0x01) have arrived since the snapshot, waiting up to
  // 60 s.
  ASSERT_TRUE(sim.pump(60000, std::ref(d), [&] { return counted(0x01) >= 600; }));
  const int status = counted(0x01);
  ASSERT_GE(status, 600);

  const struct {
    int function;
    double hz;
  } streams[] = {{0x02, 100}, {0x03, 20}, {0x04, 5}, {0x05, 5}, {0x06, 50}, {0xF1, 50}, {0xF3, 5}};
  for (const auto& s : streams) {
    // Each stream's share scales with its rate relative to STATUS at 50 Hz. For example, 600
    // STATUS frames lead to 1200 expected for the 100 Hz stream, within 2 + 2 + 24 = 28, and 60
    // expected for F3 at 5 Hz, within about 3.3.
    const double expected = status * s.hz / 50;
    // Each stream may be one frame ahead or behind at either end of the stretch.
    EXPECT_NEAR(counted(s.function), expected, 2 + s.hz / 50 + expected * 0.02)
        << "function " << std::hex << s.function;
  }
  EXPECT_EQ(d.sumErrors, 0);
  EXPECT_EQ(d.skipped, 0);
  EXPECT_TRUE(d.t.FLY_ARMED);
  EXPECT_NEAR(d.t.PLANE_VOTAGE, 12.4, 0.2);
  EXPECT_NEAR(d.t.ALT_CSB, 1.5, 0.2);

  // The ground station closes the port for a while and opens it again.
  sim.closePort();
  // A result of -1 means the simulator is still running 600 ms after the port was closed.
  EXPECT_EQ(sim.waitExit(600), -1);
  ASSERT_GE(sim.reopen(), 0);
  Decoder again;
  sim.pump(2000, std::ref(again), [&] { return again.count[0x01] >= 20; });
  EXPECT_GE(again.count[0x01], 20);

  // SIGINT must give exit status 0 and remove the link.
  sim.signal(SIGINT);
  EXPECT_EQ(sim.waitExit(3000), 0);
  EXPECT_FALSE(linkExists(sim.link()));
}

TEST(SimTool, MavlinkMessagesCarryGoodChecksumsAndCountedLosses) {
  TempDir dir;
  SimProcess sim(dir, {"--mavlink", "--mavlink-loss", "0.2", "--rate-scale", "4", "--disarmed",
                       "--duration", "30", "--seed", "2"});
  ASSERT_GE(sim.open(), 0);
  Bytes stream;
  // Discards the first 200 ms, then keeps 2.5 s of raw line bytes for the scan below.
  sim.pump(200, [](const Bytes&) {});
  sim.pump(2500, [&](const Bytes& b) { stream.insert(stream.end(), b.begin(), b.end()); });

  std::map<int, int> byId;
  int badCrc = 0, gaps = 0, received = 0, lastSeq = -1;
  // A candidate needs the start byte, a known message id at offset 5 and a length byte equal to
  // that kind's length; an accepted message moves i past its last byte, while a rejected candidate
  // moves on by one byte.
  for (size_t i = 0; i + orv::kMavlinkV1Overhead <= stream.size(); ++i) {
    const orv::MavlinkKind* kind = orv::mavlinkKind(stream[i + 5]);
    if (stream[i] != orv::kMavlinkV1Start || !kind || stream[i + 1] != kind->length) continue;
    const size_t n = kind->length + orv::kMavlinkV1Overhead;
    if (i + n > stream.size()) break;
    // The checksum covers length + 5 bytes starting after the start byte, seeded with the kind's
    // crcExtra, and it is stored low byte first.
    const uint16_t crc = orv::mavlinkChecksum(&stream[i + 1], kind->length + 5u, kind->crcExtra);
    if (stream[i + n - 2] != (crc & 0xFF) || stream[i + n - 1] != (crc >> 8)) {
      ++badCrc;
      continue;
    }
    // Gaps are counted modulo 256: last 254 and now 1 give (1 - 254 - 1 + 256) % 256 = 2 skipped
    // numbers (255 and 0).
    if (lastSeq >= 0) gaps += (stream[i + 2] - lastSeq - 1 + 256) % 256;
    lastSeq = stream[i + 2];
    ++received;
    ++byId[kind->msgid];
    i += n - 1;
  }
  EXPECT_EQ(badCrc, 0);
  EXPECT_GT(byId[0], 0);
  EXPECT_GT(byId[100], 0);
  EXPECT_GT(byId[106], 0);
  EXPECT_GT(gaps, 0);  // lost messages still used their sequence numbers
  // Measured against the STATUS frames on the same line (50 Hz, never lost), not the clock.
  Decoder d;
  d(stream);
  // Expected messages sent are 41 per 50 STATUS frames, so 500 STATUS frames mean 410 sent, within
  // 3 + 12.3.
  const double sent = d.count[0x01] * (1 + 20 + 20) / 50.0;
  EXPECT_NEAR(received + gaps, sent, 3 + sent * 0.03);
  // About 0.2 of the sequence numbers must be missing, within 0.07.
  EXPECT_NEAR(double(gaps) / (received + gaps), 0.2, 0.07);
}

// Builds an uplink of function 0x10 + n holding nine big-endian values first … first + 8;
// pidUplink(4, 500) carries 500 … 508.
Bytes pidUplink(int n, uint16_t first) {
  Bytes p;
  for (int k = 0; k < 9; ++k) orv::putBe16(p, static_cast<uint16_t>(first + k));
  return orv::buildUplink(static_cast<uint8_t>(0x10 + n), p);
}

TEST(SimTool, AnswersLikeAFlightController) {
  TempDir dir;
  SimProcess sim(dir, {"--duration", "30", "--seed", "3"});
  ASSERT_GE(sim.open(), 0);
  Decoder d;
  sim.write({0xAA, 0xAF, 0x02, 0x01, 0x01, 0x5D});  // read request
  // Waits until six PID groups have been decoded; the answer's group 0 must begin with 150.
  sim.pump(2000, std::ref(d), [&] { return d.pid.size() == 6; });
  ASSERT_EQ(d.pid.size(), 6u);
  EXPECT_EQ(d.pid[0][0], 150);

  const Bytes frame = pidUplink(4, 500);
  sim.write(frame);
  sim.pump(2000, std::ref(d), [&] { return d.ack.Event_GetCheck.isSet(); });
  // The acknowledged value must equal the last byte of the PID uplink frame just sent.
  EXPECT_EQ(d.ack.Data_Check_Get.load(), frame.back());

  Bytes rc;
  // Ten channel values 1111 … 1120; the first must come back as RC_THROT and the tenth as RC_AUX6.
  for (int k = 0; k < 10; ++k) orv::putBe16(rc, static_cast<uint16_t>(1111 + k));
  sim.write(orv::buildUplink(0x03, rc));
  sim.write({0xAA, 0xAF, 0x01, 0x01, 0x02, 0x5D});  // gyroscope calibration
  // Cleared so the wait below sees only the answer to the second read request.
  d.pid.clear();
  sim.write({0xAA, 0xAF, 0x02, 0x01, 0x01, 0x5D});
  sim.pump(2000, std::ref(d), [&] { return d.pid.size() == 6 && d.t.RC_AUX6 == 1120; });
  EXPECT_EQ(d.pid[4][0], 500);
  EXPECT_EQ(d.pid[4][8], 508);
  EXPECT_EQ(d.t.RC_THROT, 1111);
  EXPECT_EQ(d.t.RC_AUX6, 1120);
  EXPECT_NE(sim.stderrText().find("calibration: gyroscope"), std::string::npos);
}

TEST(SimTool, AcknowledgementFaults) {
  // Each case starts its own simulator. A dropped acknowledgement is waited for only 800 ms, a
  // corrupted one must carry the frame's last byte plus 1, and a late one set to 600 ms must not
  // arrive within the first 300 ms.
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool arrives;
    int valueDelta;
    int notBeforeMs;
  } cases[] = {
      {"dropped", {"--ack-drop", "1"}, false, 0, 0},
      {"corrupted", {"--ack-corrupt", "1"}, true, 1, 0},
      {"late", {"--ack-late", "600"}, true, 0, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--duration", "30"});
    SimProcess sim(dir, args);
    ASSERT_GE(sim.open(), 0);
    Decoder d;
    const Bytes frame = pidUplink(0, 100);
    sim.write(frame);
    const auto sent = Clock::now();
    if (c.notBeforeMs > 0) {
      // Any acknowledgement seen during this first stretch has arrived too early.
      sim.pump(c.notBeforeMs, std::ref(d), [&] { return d.acks > 0; });
      EXPECT_EQ(d.acks, 0) << "arrived too early";
    }
    sim.pump(c.arrives ? 3000 : 800, std::ref(d), [&] { return d.acks > 0; });
    EXPECT_EQ(d.acks, c.arrives ? 1 : 0);
    if (c.arrives) {
      EXPECT_EQ(d.ack.Data_Check_Get.load(), frame.back() + c.valueDelta);
      EXPECT_GE(msSince(sent), c.notBeforeMs);
    }
    EXPECT_GT(d.count[0x01], 0);  // telemetry goes on meanwhile
  }
}

TEST(SimTool, StreamFaults) {
  // Noise must give skipped bytes without sum errors, bad sums must give both, and a run with no
  // injection must give neither.
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool skippedBytes;
    bool sumErrors;
  } cases[] = {
      {"noise", {"--noise", "0.3"}, true, false},
      {"bad sums", {"--bad-sum", "0.2"}, true, true},
      {"clean", {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--rate-scale", "4", "--duration", "0.8"});
    SimProcess sim(dir, args);
    ASSERT_GE(sim.open(), 0);
    Decoder d;
    // The 0.8 s duration ends the run by itself, so the pump stops early when the line hangs up.
    sim.pump(3000, std::ref(d));  // until the duration ends the run and the line hangs up
    EXPECT_EQ(sim.waitExit(3000), 0);
    EXPECT_GT(d.count[0x01], 50);
    EXPECT_EQ(d.skipped > 0, c.skippedBytes) << d.skipped;
    EXPECT_EQ(d.sumErrors > 0, c.sumErrors) << d.sumErrors;
  }
}

TEST(SimTool, UnplugHangsUpTheLine) {
  TempDir dir;
  // The unplug is timed from the simulator's start: two seconds leave room for the open on a
  // loaded machine.
  SimProcess sim(dir, {"--unplug-after", "2"});
  ASSERT_GE(sim.open(), 0);
  Decoder d;
  // pump returns false once the simulator hangs up the line, two seconds after it started.
  const bool stillUp = sim.pump(5000, std::ref(d));
  EXPECT_FALSE(stillUp);
  EXPECT_GT(d.count[0x02], 0);
  EXPECT_EQ(sim.waitExit(3000), 0);
  EXPECT_FALSE(linkExists(sim.link()));
}

// Packet index covers image bytes index × 1024 onward, up to 1024 of them, after AA AF FA, the
// big-endian index and the length. A 2500-byte image gives packets of 1024, 1024 and 452 bytes.
Bytes firmwarePacket(uint16_t index, const Bytes& image) {
  const size_t at = size_t(index) * 1024;
  const size_t n = std::min<size_t>(1024, image.size() - at);
  Bytes p{0xAA, 0xAF, 0xFA};
  orv::putBe16(p, index);
  orv::putBe16(p, static_cast<uint16_t>(n));
  p.insert(p.end(), image.begin() + static_cast<long>(at),
           image.begin() + static_cast<long>(at + n));
  return p;
}

TEST(SimTool, BootLoaderTakesAFirmwareImage) {
  TempDir dir;
  const std::string imagePath = dir.path("image.orv");
  SimProcess sim(dir, {"--image-out", imagePath, "--duration", "30"});
  ASSERT_GE(sim.open(), 0);
  Decoder d;
  // Without this link state the parser does not report the boot loader's answer.
  d.boot.BOOT_LINK_STATE = 1;  // linking, as the firmware page does
  sim.write(Bytes(20, 0xAA));
  sim.pump(2000, std::ref(d), [&] { return !d.bootText.empty(); });
  ASSERT_TRUE(d.answered);
  EXPECT_EQ(d.board, "ORVEX-FC-407");
  EXPECT_EQ(d.bootText, "BOOT-V1.20");
  const int statusAtAnswer = d.count[0x01];

  sim.write(Bytes(10, 0xBB));
  for (int i = 0; i < 3; ++i) sim.write({0xAA, 0xAF, 0xF0, 0x02, 0x88, 0x88});
  sim.write({0xAA, 0xAF, 0xF0, 0x02, 0xA0, 0xA0});
  sim.pump(2000, std::ref(d), [&] { return d.ack.Event_GetCheck.isSet(); });
  d.ack.Event_GetCheck.reset();
  // The acknowledgement must carry 0xA0A0, the two bytes of the last command sent.
  EXPECT_EQ(d.ack.Data_Check_Get.load(), 0xA0A0);

  Bytes image(2500);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>((i * 31) ^ (i >> 8));
  for (uint16_t index = 0; index < 3; ++index) {
    const Bytes packet = firmwarePacket(index, image);
    // The CRC covers the whole packet, header included, and follows it high byte first; each
    // acknowledgement must echo it.
    const uint16_t crc = orv::crc16Arc(packet.data(), packet.size());
    sim.write(packet);
    sim.write({static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc & 0xFF)});
    sim.pump(2000, std::ref(d), [&] { return d.ack.Event_GetCheck.isSet(); });
    d.ack.Event_GetCheck.reset();
    EXPECT_EQ(d.ack.Data_Check_Get.load(), crc) << "packet " << index;
  }
  // EXPECT_EQ requires that no STATUS frame arrived while the image was transferred.
  EXPECT_EQ(d.count[0x01], statusAtAnswer) << "telemetry goes on in the boot loader";

  sim.write({0xAA, 0xAF, 0xF0, 0x02, 0xAA, 0xAA});
  // After the final command, stdout must report 2500 bytes in 3 packets, and the written file must
  // match the image byte for byte.
  EXPECT_EQ(sim.readLine(3000),
            "orvgs-sim: image of 2500 bytes in 3 packets written to " + imagePath + " (complete)");
  std::ifstream in(imagePath, std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), image);

  // Back in the application, telemetry resumes.
  sim.pump(2000, std::ref(d), [&] { return d.count[0x01] > statusAtAnswer; });
  EXPECT_GT(d.count[0x01], statusAtAnswer);
  sim.signal(SIGTERM);
  EXPECT_EQ(sim.waitExit(3000), 0);
  EXPECT_FALSE(linkExists(sim.link()));
}

TEST(SimTool, RunsOnASerialDevice) {
  int master = -1, slave = -1;
  char name[256];
  // The simulator drives the pseudo-terminal's slave side by name, and the test reads the master
  // side directly, with no link.
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  TempDir dir;
  SimProcess sim(dir, {"--port", name, "--baud", "250000", "--duration", "0.6"}, false);
  EXPECT_EQ(sim.readLine(), std::string("orvgs-sim: ") + name);
  termios tio;
  ASSERT_EQ(tcgetattr(slave, &tio), 0);
  Decoder d;
  const auto start = Clock::now();
  uint8_t buf[4096];
  // Reads for up to 2 s, or until ten frames of function 0x02 have been decoded.
  while (msSince(start) < 2000 && d.count[0x02] < 10) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) d(Bytes(buf, buf + n));
  }
  // The attributes are read again after the simulator has configured the line, so the checks below
  // see its settings.
  ASSERT_EQ(tcgetattr(slave, &tio), 0);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);  // raw, so no byte is changed on the way
  EXPECT_GE(d.count[0x02], 10);
  EXPECT_EQ(d.sumErrors, 0);
  EXPECT_EQ(sim.waitExit(3000), 0);
  ::close(slave);
  ::close(master);
}

// Each bad command line must exit with status 2 and write exactly one stderr line; readLine
// returns "" because stdout closes without printing a device line.
TEST(SimTool, BadOptionsExitWithStatusTwo) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--noise", "7"}, {"--frobnicate"}, {"--user-frames", "F1:u128"}}) {
    TempDir dir;
    SimProcess sim(dir, args);
    EXPECT_EQ(sim.waitExit(3000), 2) << args[0];
    const std::string err = sim.stderrText();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(sim.readLine(500), "") << "no device for a bad command line";
  }
}

}  // namespace
