// Runs the built orvgs-dump as a user would: on files, on standard input and on the slave
// side of a pseudo-terminal, and compares its lines with the checked expectations.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Envelope.h"
#include "SessionFile.h"
#include "TrackExport.h"

// Declared so posix_spawn can hand the test's own environment to the child program.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// ORV_DUMP_DATA is a build-time macro naming the directory of the checked data files.
std::string dataFile(const std::string& name) { return std::string(ORV_DUMP_DATA) + "/" + name; }

// A file that cannot be opened yields an empty string, so a missing expectation file shows up as a
// mismatch rather than a crash.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Hexadecimal text with '#' comments to bytes.
std::string hexToBytes(const std::string& text) {
  // Digits from all lines are gathered before pairing, so spacing and line breaks between nibbles
  // do not matter: "FE 0 9 # x" gives the two bytes 0xFE and 0x09. An odd final digit is dropped
  // by the i + 1 bound.
  std::string out, digits;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // With no '#' the find returns npos and the whole line is kept.
    line = line.substr(0, line.find('#'));
    for (char c : line)
      if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return out;
}

// Owns a fresh directory; m_path stays empty when mkdtemp fails, which the fixture asserts against
// before using it.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/orvgs-dump-XXXXXX";
    // mkdtemp needs a writable, NUL-terminated buffer and replaces the XXXXXX in place.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) m_path = buf.data();
  }
  ~TempDir() {
    if (!m_path.empty()) std::system(("rm -rf '" + m_path + "'").c_str());
  }
  std::string file(const std::string& name, const std::string& content) const {
    const std::string p = m_path + "/" + name;
    // The temporary stream is destroyed at the end of this statement, so the content is flushed
    // and closed before the path is handed to the program.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// exitCode stays -1 when the program never started; after a signal it is 128 plus the signal
// number.
struct Result {
  int exitCode = -1;
  std::string out, err;
};

// The program running with its output and error streams on pipes.
class Dump {
 public:
  // Both pipes are close-on-exec, so the child keeps only the copies dup2 places on its output and
  // error streams. If a pipe cannot be made, the object stays unstarted and started() is false.
  explicit Dump(const std::vector<std::string>& args, const std::string& stdinPath = "") {
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&fa, errPipe[1], STDERR_FILENO);
    // Standard input always comes from a file, /dev/null by default, so the program never reads
    // the test's terminal.
    posix_spawn_file_actions_addopen(
        &fa, STDIN_FILENO, stdinPath.empty() ? "/dev/null" : stdinPath.c_str(), O_RDONLY, 0);
    std::vector<std::string> all{ORVGS_DUMP};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // On a spawn failure m_pid is -1 and the write ends are still closed below, so the read ends
    // report end at once.
    if (posix_spawn(&m_pid, ORVGS_DUMP, &fa, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop its write ends; otherwise the read ends would never see end of file and
    // finish() would run to its deadline.
    close(outPipe[1]);
    close(errPipe[1]);
    m_out = outPipe[0];
    m_err = errPipe[0];
  }
  // Kills and reaps a program still running, for example when an ASSERT leaves a test early, so no
  // child outlives the test.
  ~Dump() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) close(m_out);
    if (m_err >= 0) close(m_err);
  }

  /// Reads output until it holds `needle` or the deadline passes.
  bool waitForOutput(const std::string& needle, std::chrono::seconds limit) {
    // The deadline is fixed once; each pump() adds whatever arrived, then the whole accumulated
    // output is searched again.
    const auto deadline = Clock::now() + limit;
    while (m_result.out.find(needle) == std::string::npos) {
      if (!pump(deadline)) return false;
    }
    return true;
  }

  void signal(int sig) { kill(m_pid, sig); }

  /// Reads both streams to their end and reaps the program.
  Result finish(std::chrono::seconds limit = std::chrono::seconds(30)) {
    // The loop has no body: pump() does the reading until both streams end or the deadline passes.
    const auto deadline = Clock::now() + limit;
    while ((m_out >= 0 || m_err >= 0) && pump(deadline)) {
    }
    if (m_pid > 0) {
      // A stream still open here means pump() stopped at the deadline, and waitpid would block on
      // a live program without this kill.
      if (m_out >= 0 || m_err >= 0) kill(m_pid, SIGKILL);  // ran past the deadline
      int status = 0;
      waitpid(m_pid, &status, 0);
      // Maps the wait status, e.g. a normal exit 2 gives 2, and death by SIGKILL (9) gives 137.
      m_result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      m_pid = -1;
    }
    return m_result;
  }

  bool started() const { return m_pid > 0; }

 private:
  // One wait for data on either stream; false at the deadline or when both have ended.
  bool pump(Clock::time_point deadline) {
    // poll ignores entries whose descriptor is negative, so a stream that has already ended stays
    // in the array harmlessly.
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    // The cast truncates, so less than one millisecond left counts as the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || (m_out < 0 && m_err < 0)) return false;
    // A timeout (0) or a poll error such as an interrupted wait (-1) both end the pumping.
    if (poll(fds, 2, static_cast<int>(left)) <= 0) return false;
    readSome(fds[0], m_out, m_result.out);
    readSome(fds[1], m_err, m_result.err);
    return true;
  }
  // Reads at most 4096 bytes per readiness. POLLHUP and POLLERR are included so that end of file
  // is read as 0 bytes and the stream is closed and marked -1.
  static void readSome(const pollfd& p, int& fd, std::string& into) {
    if (fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) return;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<size_t>(n));
    } else {
      close(fd);
      fd = -1;
    }
  }

  pid_t m_pid = -1;
  int m_out = -1, m_err = -1;
  Result m_result;
};

// A failed start is recorded as a non-fatal expectation; finish() then returns exit code -1 with
// empty output.
Result runDump(const std::vector<std::string>& args, const std::string& stdinPath = "") {
  Dump d(args, stdinPath);
  EXPECT_TRUE(d.started());
  return d.finish();
}

// Trailing newlines are skipped first. For "a\nb\n", end is 1 ('b'), start is 1... more exactly,
// end points at 'b' (index 2), start at the newline (index 1), giving "b". With no newline, start
// + 1 wraps to 0 and the whole text is returned. Text made only of newlines gives "".
std::string lastLine(const std::string& out) {
  const size_t end = out.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t start = out.rfind('\n', end);
  return out.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start + 1));
}

class DumpExamples : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_dir.path().empty());
    m_bytes = hexToBytes(readText(dataFile("examples.hex")));
    // The byte count proves the hex file was parsed whole before any output is compared.
    ASSERT_EQ(m_bytes.size(), 188u);
    m_input = m_dir.file("examples.bin", m_bytes);
  }
  TempDir m_dir;
  std::string m_bytes, m_input;
};

// The expected lines were checked value by value against the worked examples.
TEST_F(DumpExamples, PrintsTheExpectedLinesWhateverTheChunking) {
  const std::string expected = readText(dataFile("examples.jsonl"));
  // Chunk sizes 1, 7 and 56 split the 188-byte input at many different offsets, and 4096 reads it
  // at once. Both the "--chunk N" and "--chunk=N" spellings are covered, and "-" reads from
  // standard input.
  for (const char* chunk : {"4096", "1", "7", "56"}) {
    SCOPED_TRACE(std::string("chunk ") + chunk);
    Result fromFile = runDump({"--chunk", chunk, m_input});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, expected);
    EXPECT_EQ(fromFile.err, "");
    Result fromStdin = runDump({"--chunk=" + std::string(chunk), "-"}, m_input);
    EXPECT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
    EXPECT_EQ(fromStdin.out, expected);
  }
}

TEST_F(DumpExamples, SumCheckOffAcceptsTheBadFrame) {
  Result r = runDump({"--no-sumcheck", m_input});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, readText(dataFile("examples-nosumcheck.jsonl")));
}

TEST_F(DumpExamples, FloatsPrintTheirShortestForm) {
  // ANGLE_X holds the single nearest 12.34; the double nearest it would print 12.34000015258789.
  Result r = runDump({m_input});
  // The trailing comma makes sure the printed number ends there, so a longer form such as
  // 12.34000015258789 does not match.
  EXPECT_NE(r.out.find("\"ANGLE_X\":12.34,"), std::string::npos);
  EXPECT_NE(r.out.find("\"PLANE_CURRENT\":0.12,"), std::string::npos);
  EXPECT_NE(r.out.find("\"Latitude\":31.2345678,"), std::string::npos);
}

// A session file: received blocks decode exactly as the same bytes in a raw capture; sent
// blocks (here a whole valid frame) are not part of the received stream.
TEST_F(DumpExamples, SessionFilesDecodeTheirReceivedBlocks) {
  const std::string session = m_dir.path() + "/s.orvs";
  {
    orv::SessionWriter w;
    std::string error;
    ASSERT_TRUE(w.open(session, {1, 115200, "/dev/ttyUSB0"}, &error)) << error;
    const auto* b = reinterpret_cast<const uint8_t*>(m_bytes.data());
    // The received blocks cover bytes 0–5, 5–105 and 105–188, which joined give exactly m_bytes.
    // The sent block repeats the first 17 bytes and must leave no trace in the output.
    w.add(orv::session::Received, 0, b, 5);
    w.add(orv::session::Sent, 10, b, 17);
    w.add(orv::session::Received, 40000, b + 5, 100);
    w.add(orv::session::Received, 80000, b + 105, m_bytes.size() - 105);
    ASSERT_TRUE(w.close(&error)) << error;
  }
  Result r = runDump({session});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, readText(dataFile("examples.jsonl")));
  EXPECT_EQ(r.err, "");

  const std::string raw = m_dir.path() + "/raw.bin";
  // With --raw the received bytes are written to the named file and nothing is printed.
  r = runDump({"--raw", raw, session});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(readText(raw), m_bytes);

  // Cut inside the last block: the blocks before it are decoded, the damage is named, status 1.
  const std::string whole = readText(session);
  // Dropping 20 bytes cuts inside the last block, which holds the 83 bytes from 105 onward.
  const std::string cut = m_dir.file("cut.orvs", whole.substr(0, whole.size() - 20));
  r = runDump({cut});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("is damaged: the file ends in the middle of its last block (offset "),
            std::string::npos)
      << r.err;
  // The messages are English, as the rest of the tool's output.
  EXPECT_TRUE(std::all_of(r.err.begin(), r.err.end(), [](char c) { return (c & 0x80) == 0; }))
      << r.err;
  // 105 is 5 + 100, the bytes of the two complete received blocks before the cut.
  EXPECT_NE(lastLine(r.out).find("\"RX_BYTES\":105"), std::string::npos) << lastLine(r.out);

  // --raw converts sessions only; a file with the magic and a newer version is refused.
  r = runDump({"--raw", raw, m_input});
  EXPECT_EQ(r.exitCode, 2);
  std::string newer = whole;
  // The test expects the byte at offset 8 to be read as the file's version.
  newer[8] = 9;
  r = runDump({m_dir.file("newer.orvs", newer)});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("session file version 9 is not supported"), std::string::npos) << r.err;
}

// Output that cannot be written is a failure, not a success with nothing printed.
TEST_F(DumpExamples, OutputThatCannotBeWrittenExitsWithStatusOne) {
  // Writes to /dev/full fail with "no space", so the program's output errors can be provoked
  // without filling a disk.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // Run through the shell so it does the redirection; std::system returns a wait status, which is
  // checked with WIFEXITED and WEXITSTATUS.
  const std::string cmd = std::string(ORVGS_DUMP) + " " + m_input + " > /dev/full 2>/dev/null";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The same run into /dev/null must succeed, which shows that status 1 comes from the failed
  // writes alone.
  EXPECT_EQ(
      WEXITSTATUS(std::system((std::string(ORVGS_DUMP) + " " + m_input + " > /dev/null").c_str())),
      0);
}

// The sample session recorded from the simulator decodes as its raw capture does.
TEST(DumpSessions, TheRecordedSampleDecodesLikeItsRawCapture) {
  TempDir dir;
  const std::string sample = std::string(ORV_DUMP_DATA) + "/../sessions/sim-4s.orvs";
  const std::string raw = dir.path() + "/sample.bin";
  // ASSERT so that the raw comparison below never reads a file that was not written.
  ASSERT_EQ(runDump({"--raw", raw, sample}).exitCode, 0);
  Result fromSession = runDump({sample});
  Result fromRaw = runDump({raw});
  EXPECT_EQ(fromSession.exitCode, 0) << fromSession.err;
  EXPECT_EQ(fromSession.out, fromRaw.out);
  EXPECT_NE(fromSession.out.find("\"name\":\"STATUS\""), std::string::npos);
}

// MAVLink messages worked out by hand (the encoder test's vectors), with a copy that was
// corrupted on the way between them.
TEST(DumpMavlink, PrintsAcceptedMessagesAndTheLossCount) {
  TempDir dir;
  const std::string hb = "FE 09 07 01 01 00 00 00 00 00 02 03 81 04 03 82 55";
  const std::string flow =
      "FE 1A C8 01 01 64 08 07 06 05 04 03 02 01 00 00 00 3F 00 00 80 BE 00 00 C0 3F FF FF "
      "2C 01 00 FF 38 C0";
  std::string corrupted = flow;
  // Changes one byte of the first copy so that it fails its check; the input is heartbeat, two
  // stray bytes, the damaged copy, then the intact copy.
  corrupted.replace(corrupted.find("C0 3F"), 5, "C1 3F");
  const std::string input =
      dir.file("mav.bin", hexToBytes(hb + " 00 FE " + corrupted + " " + flow));
  // 192 is 200 − 7 − 1, the number of sequence values between the accepted seq 7 and seq 200.
  const std::string expected =
      "{\"t\":\"mavlink\",\"name\":\"HEARTBEAT\",\"msgid\":0,\"seq\":7,\"sysid\":1,"
      "\"compid\":1,\"lost\":0,\"fields\":{\"custom_mode\":0,\"type\":2,\"autopilot\":3,"
      "\"base_mode\":129,\"system_status\":4,\"mavlink_version\":3}}\n"
      "{\"t\":\"mavlink\",\"name\":\"OPTICAL_FLOW\",\"msgid\":100,\"seq\":200,\"sysid\":1,"
      "\"compid\":1,\"lost\":192,\"fields\":{\"time_usec\":72623859790382856,"
      "\"flow_comp_m_x\":0.5,\"flow_comp_m_y\":-0.25,\"ground_distance\":1.5,\"flow_x\":-1,"
      "\"flow_y\":300,\"sensor_id\":0,\"quality\":255}}\n";
  for (const char* chunk : {"4096", "1", "5"}) {
    SCOPED_TRACE(chunk);
    Result r = runDump({"--mavlink", "--chunk", chunk, input});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string mav;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("{\"t\":\"mavlink\"", 0) == 0) mav += line + "\n";
    EXPECT_EQ(mav, expected);
    const std::string state = lastLine(r.out);
    EXPECT_NE(state.find("\"mavlink_messages\":2,\"MAV_DATA_LOST\":192"), std::string::npos)
        << state;
  }
  // Without the option nothing of it is printed.
  Result plain = runDump({input});
  EXPECT_EQ(plain.out.find("mavlink"), std::string::npos);
}

TEST(DumpUserFrames, DecodesAsTheSettingsFileSays) {
  TempDir dir;
  // Frame 1: Uint8, Int16, Float, slots 1 … 3 on them, and slot 5 on the first field again;
  // frame 2 enabled with its default Int16 fields and no slot; frame 3 not enabled.
  std::string ini = "[帧设置0]\r\n使能=1\r\n数据类型0=0\r\n数据类型2=4\r\n[帧设置1]\r\n使能=1\r\n";
  for (int s = 0; s < 20; ++s) {
    // Slots 0, 1 and 2 get addresses 0, 1 and 2, slot 4 gets address 0, and slot 3 and every slot
    // from 5 on get address 29. Slots below 5 belong to frame 0 and the rest to frame 9.
    const int addr = s < 3 ? s : (s == 4 ? 0 : 29);
    ini += "[数据设置" + std::to_string(s) + "]\r\n数据帧=" + std::to_string(s < 5 ? 0 : 9) +
           "\r\n数据地址=" + std::to_string(addr) + "\r\n";
  }
  const std::string config = dir.file("RX2SET.INI", ini);
  // Four frames: function codes F1, F2, F3 and then F1 again with three bytes. The F3 frame is
  // absent from the expected lines.
  const std::string input =
      dir.file("user.bin", hexToBytes("AA AA F1 07 12 FF FE 3F C0 00 00 5A AA AA F2 02 00 01 49 "
                                      "AA AA F3 02 00 01 4A AA AA F1 03 01 02 03 4E"));
  const std::string expected =
      "{\"t\":\"frame\",\"fn\":241,\"name\":\"\",\"len\":7,\"fields\":{\"USER_DATA1\":18,"
      "\"USER_DATA2\":-2,\"USER_DATA3\":1.5}}\n"
      "{\"t\":\"frame\",\"fn\":242,\"name\":\"\",\"len\":2,\"fields\":{}}\n"
      "{\"t\":\"frame\",\"fn\":241,\"name\":\"\",\"len\":3,\"fields\":{\"USER_DATA1\":1,"
      "\"USER_DATA2\":515}}\n";
  for (const char* chunk : {"4096", "1", "7"}) {
    SCOPED_TRACE(chunk);
    Result r = runDump({"--user-config", config, "--chunk", chunk, input});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Compares everything before the last state line. If there is none, rfind gives npos and the
    // whole output is compared.
    EXPECT_EQ(r.out.substr(0, r.out.rfind("{\"t\":\"state\"")), expected);
    // The third value 1.5 remains from the first frame, since the last F1 frame is too short to
    // hold its Float field.
    EXPECT_NE(lastLine(r.out).find("\"USER_DATA\":[1,515,1.5,0,"), std::string::npos)
        << lastLine(r.out);
  }
  // Without the option user frames print nothing.
  Result plain = runDump({input});
  EXPECT_EQ(plain.out.find("\"t\":\"frame\""), std::string::npos) << plain.out;
}

// A GPSDATA frame: latitude and longitude in 1e-7 degrees, GPS altitude, fix state.
std::vector<uint8_t> gpsFrame(int32_t lat, int32_t lon, float alt, uint8_t sta) {
  // All words are big-endian. The payload is wrapped by buildDownlink with frame code 0x04.
  std::vector<uint8_t> p;
  auto be32 = [&](uint32_t v) {
    for (int k = 3; k >= 0; --k) p.push_back(uint8_t(v >> (8 * k)));
  };
  uint32_t a;
  // memcpy takes the float's bit pattern without breaking aliasing rules.
  std::memcpy(&a, &alt, 4);
  be32(uint32_t(lat));
  be32(uint32_t(lon));
  be32(a);
  be32(0);  // speed
  p.insert(p.end(), {0, 120, 0, 180, sta, 9});
  return orv::buildDownlink(0x04, p);
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes at at + 1, so overlapping matches are counted too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// --gpx writes the fixes of a session with the times their blocks arrived, and of a raw
// capture without times.
TEST(DumpGpx, WritesTheTrackOfASessionWithReceiveTimes) {
  TempDir dir;
  const std::string session = dir.path() + "/flight.orvs";
  const uint64_t start = 1714552200000000;  // 2024-05-01 08:30:00 UTC
  std::string raw;
  {
    orv::SessionWriter w;
    std::string error;
    ASSERT_TRUE(w.open(session, {start, 115200, "/dev/ttyUSB0"}, &error)) << error;
    for (int i = 0; i < 10; ++i) {
      // Fixes 0 and 1 have fix state 0, which is why 8 of the 10 frames make track points. For i =
      // 2 the latitude 225433000 and altitude 54.5 are the ones checked below.
      const auto f = gpsFrame(225431000 + i * 1000, 1139431000, 52.5f + i, i < 2 ? 0 : 3);
      // Receive times are microseconds after start. The last frame, i = 9, arrives 1801125 µs
      // later, which prints as 08:30:01.801.
      w.add(orv::session::Received, uint64_t(i) * 200125, f.data(), f.size());
      raw.append(f.begin(), f.end());
    }
    ASSERT_TRUE(w.close(&error)) << error;
  }
  Result r = runDump({"--gpx", dir.path() + "/t.gpx", session});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(count(r.out, "\"name\":\"GPSDATA\""), 10u);  // the lines as usual
  const std::string gpx = readText(dir.path() + "/t.gpx");
  EXPECT_EQ(count(gpx, "<trkpt "), 8u);  // fixes only
  EXPECT_NE(gpx.find("<trkpt lat=\"22.54330000\" lon=\"113.94310000\"><ele>54.50</ele><time>" +
                     orv::isoTimeUtc(int64_t(start + 2 * 200125)) + "</time>"),
            std::string::npos)
      << gpx;
  EXPECT_NE(gpx.find("<time>2024-05-01T08:30:01.801Z</time>"), std::string::npos);
  EXPECT_NE(gpx.find("<name>flight.orvs</name>"), std::string::npos);

  // The same option with a .kml name writes KML, counted here by its gx:coord entries.
  r = runDump({"--gpx", dir.path() + "/t.kml", session});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(count(readText(dir.path() + "/t.kml"), "<gx:coord>"), 8u);

  r = runDump({"--gpx", dir.path() + "/raw.gpx", dir.file("raw.bin", raw)});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string untimed = readText(dir.path() + "/raw.gpx");
  EXPECT_EQ(count(untimed, "<trkpt "), 8u);
  EXPECT_EQ(untimed.find("<time>"), std::string::npos);

  // A place that cannot be written is refused before anything is read.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--gpx", dir.path() + "/no/such/t.gpx", session},
        std::vector<std::string>{"--gpx", dir.path() + "/x.gpx", "--raw", "r.bin", session},
        std::vector<std::string>{session, "--gpx"}}) {
    r = runDump(args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(DumpArguments, BadArgumentsAndInputsExitWithStatusTwo) {
  TempDir dir;
  const std::string frames = dir.file("f.bin", hexToBytes("AA AA 05 04 04 B0 00 0C 1D"));
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", frames},
      {"--chunk", "0", frames},
      {"--chunk", "12x", frames},
      {"--chunk", "-5", frames},
      {"--chunk"},
      {frames, frames},
      {dir.path() + "/missing.bin"},
      {dir.path()},
      {"--port"},
      {"--port", "/dev/null"},
      {"--port", "/dev/null", "--baud", "9600"},
      {"--port", dir.path() + "/no-such-tty", "--baud", "115200"},
      {"--port", "/dev/null", "--baud", "fast"},
      {"--baud", "9600", frames},
      {"--port", "/dev/null", "--baud", "9600", frames},
      {"--user-config", dir.path() + "/missing/RX2SET.INI", frames},
      {"--user-config", dir.path(), frames},
      {"--user-config"},
      {"--no-sumcheck=yes", frames},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    Result r = runDump(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    // Every error line must start with the program's name.
    EXPECT_EQ(r.err.rfind("orvgs-dump: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(DumpArguments, HelpNamesEveryOption) {
  Result r = runDump({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* word :
       {"--port", "--baud", "--chunk", "--no-sumcheck", "--mavlink", "--user-config", "--raw",
        "--gpx", "session", "\"t\":\"state\"", "Exit status"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

// A pseudo-terminal stands in for the serial adapter; the program reads until interrupted.
TEST_F(DumpExamples, ReadsASerialPortUntilInterrupted) {
  for (const char* baud : {"115200", "250000"}) {  // a standard and an arbitrary rate
    SCOPED_TRACE(std::string("baud ") + baud);
    int master = -1, slave = -1;
    char name[256] = {};
    // name receives the slave's device path, which the program opens as its port.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(slave, &raw);
    // Raw mode on the slave keeps the line discipline from echoing or translating bytes before the
    // program opens the port.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);

    Dump d({"--port", name, "--baud", baud});
    ASSERT_TRUE(d.started());
    ASSERT_EQ(write(master, m_bytes.data(), m_bytes.size()), static_cast<ssize_t>(m_bytes.size()));
    // The text searched for ends the last frame's line of the expected output. Only after it
    // appears is the interrupt sent.
    EXPECT_TRUE(d.waitForOutput("\"Data_Check_Get\":92}}", std::chrono::seconds(20)));
    // Everything before the final state matches the file run.
    d.signal(SIGINT);
    Result r = d.finish();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string expected = readText(dataFile("examples.jsonl"));
    // body is the expected output without its final state line and that line's newline. The serial
    // run must print the same body and an identical final state line.
    const std::string body = expected.substr(0, expected.size() - lastLine(expected).size() - 1);
    EXPECT_EQ(r.out.substr(0, body.size()), body);
    EXPECT_EQ(lastLine(r.out), lastLine(expected));
    close(master);
    close(slave);
  }
}

TEST(DumpSignals, TerminateAlsoPrintsTheFinalState) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  Dump d({"--port", name, "--baud", "9600"});
  // A 9-byte frame plus one extra byte; RX_BYTES 10 below counts that trailing byte too.
  const std::string power = hexToBytes("AA AA 05 04 04 B0 00 0C 1D 11");
  ASSERT_EQ(write(master, power.data(), power.size()), 10);
  EXPECT_TRUE(d.waitForOutput("\"PLANE_CURRENT\":0.12}}", std::chrono::seconds(20)));
  d.signal(SIGTERM);
  Result r = d.finish();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string last = lastLine(r.out);
  EXPECT_EQ(last.rfind("{\"t\":\"state\",", 0), 0u) << last;
  EXPECT_NE(last.find("\"PLANE_VOTAGE\":12,"), std::string::npos);
  EXPECT_NE(last.find("\"DATA_ERROR\":false,\"RX_BYTES\":10}"), std::string::npos) << last;
  close(master);
  close(slave);
}

}  // namespace
