// orvgs-flash against the simulator's boot loader on its pseudo-terminal: what the boot loader
// stored must be the image byte for byte, or the run must fail with its reason in one line.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "SimProcess.h"

namespace {

struct Result {
  int exit = -1;
  QString out, err;
};

class FlashTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(files.isValid());
    // The byte pattern changes from byte to byte and only repeats every 256 bytes, so a packet
    // that is stored at the wrong offset, dropped or repeated makes the byte-for-byte comparison
    // fail.
    image = QByteArray(3000, 0);
    for (int k = 0; k < image.size(); ++k) image[k] = char((k * 31 + 5) & 0xFF);
    imagePath = writeFile("fw.orv", image);
  }
  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = files.filePath(name);
    QFile f(path);
    // The write is only checked, so a failed open fails the current test but still returns the
    // path.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  /// Starts a simulator whose boot loader stores what it receives in `stored`.
  bool startSim(SimProcess& sim, const QString& stored, const QStringList& faults = {}) {
    // Fault options are appended after the output path, so every simulator in this file stores
    // into a file inside the temporary folder.
    return sim.start(QStringList{"--image-out", stored} + faults);
  }
  static void startTool(QProcess& p, const QStringList& args) {
    p.start(QStringLiteral(ORVGS_FLASH), args);
    ASSERT_TRUE(p.waitForStarted(5000));
  }
  // Only a normal exit yields the tool's own exit code; a crash or a run still going after ms
  // milliseconds leaves -1, which no case expects. Both streams are read only at the end, so any
  // output read earlier has to be prepended by the caller.
  static Result finish(QProcess& p, int ms = 90000) {
    Result r;
    EXPECT_TRUE(p.waitForFinished(ms));
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
  }
  static Result run(const QStringList& args, int ms = 90000) {
    QProcess p;
    startTool(p, args);
    return finish(p, ms);
  }
  /// What the simulator logged so far (its log comes a moment after what it did).
  static QString simLog(SimProcess& sim) {
    QString log;
    // Ten waits of 20 ms each, about 200 ms in all, collect whatever the simulator writes to its
    // error stream after the tool has exited.
    for (int i = 0; i < 10; ++i) {
      sim.process().waitForReadyRead(20);
      log += sim.stderrText();
    }
    return log;
  }
  QByteArray stored(const QString& path) {
    // The simulator writes the image right after the end command; allow it a moment.
    for (int i = 0; i < 100 && !QFile::exists(path); ++i) QThread::msleep(20);
    QFile f(path);
    // A file that never appears within the 100 waits of 20 ms (about 2 s) reads as an empty array,
    // so the comparison with the 3000-byte image fails rather than hanging.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Holds the image, the stored copies, the symbolic links and the test files; it is valid for
  // each test only if SetUp's first check passes.
  QTemporaryDir files;
  QByteArray image;
  QString imagePath;
};

struct FaultCase {
  const char* name;
  QStringList faults;
  int exit;
  // The tool's summary line is checked to contain this text, so an empty-looking prefix such as
  // "written" accepts any retry count.
  QString summary;  // a text the port's one summary line must hold
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FlashFaults : public FlashTool, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FlashFaults, WritesTheImageOrSaysWhyNot) {
  const FaultCase& c = GetParam();
  SimProcess sim;
  const QString out = files.filePath("stored.orv");
  // The simulator's error text goes with the failure message, because a simulator that fails to
  // start gives no other clue.
  ASSERT_TRUE(startSim(sim, out, c.faults)) << sim.stderrText().toStdString();
  const Result r = run({"--port", sim.device(), imagePath});
  EXPECT_EQ(r.exit, c.exit) << r.out.toStdString() << r.err.toStdString();
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  // Every outcome, success or failure, must come down to exactly one line on standard output,
  // prefixed with the device path.
  ASSERT_EQ(lines.size(), 1) << r.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith(sim.device() + ": ")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(c.summary)) << lines[0].toStdString();
  // The board and boot loader identification goes to standard error for every case, including the
  // failed ones.
  EXPECT_TRUE(r.err.contains("board ORVEX-FC-407, boot loader BOOT-V1.20")) << r.err.toStdString();
  if (c.exit == 0) {
    // A success must leave the image stored byte for byte, while a failure must leave no stored
    // file at all.
    EXPECT_EQ(stored(out), image);
  } else {
    EXPECT_FALSE(QFile::exists(out));
  }
}

// Each case names its test through the lambda at the end, so a failing run shows, for example,
// FlashFaults.WritesTheImageOrSaysWhyNot/unplugged. The two "never" cases spoil sendings 1 through
// 6 of one packet, matching "after 6 sendings" in the summary. They differ in --crc-reply
// computed, and the expected reason follows from it: "refused" with the flag, "no answer" without
// it.
INSTANTIATE_TEST_SUITE_P(
    BootLoader, FlashFaults,
    ::testing::Values(
        FaultCase{"healthy", {}, 0, "written: 3000 bytes (3 packets)"},
        // Seed 3 spares the erase answer (which has no retry) and spoils a packet's.
        FaultCase{"dropped_answers", {"--ack-drop", "0.3", "--seed", "3"}, 0, "written"},
        FaultCase{"late_answers", {"--ack-late", "1200"}, 0, "written"},
        FaultCase{"corrupted_answers", {"--ack-corrupt", "0.3", "--seed", "3"}, 0, "written"},
        FaultCase{"late_answer_then_spoilt_resend",
                  {"--ack-late", "1200", "--ack-late-at", "1:1,1:2", "--packet-corrupt", "1:2",
                   "--crc-reply", "computed"},
                  0,
                  "written"},
        FaultCase{"packet_never_confirmed",
                  {"--packet-corrupt", "1:1,1:2,1:3,1:4,1:5,1:6", "--crc-reply", "computed"},
                  1,
                  "failed: packet 1 of 3 not acknowledged after 6 sendings (refused"},
        FaultCase{"packet_never_answered",
                  {"--packet-corrupt", "2:1,2:2,2:3,2:4,2:5,2:6"},
                  1,
                  "failed: packet 2 of 3 not acknowledged after 6 sendings (no answer)"},
        FaultCase{"unplugged", {"--unplug-at-packet", "1"}, 1, "failed: port lost"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(FlashTool, ExpectBoardRefusesAnotherBoardBeforeTheErase) {
  SimProcess sim;
  const QString out = files.filePath("stored.orv");
  ASSERT_TRUE(startSim(sim, out));
  // The simulator answers ORVEX-FC-407, so expecting ORVEX-FC-405 must stop the run after the
  // handshake but before any erase.
  const Result r = run({"--port", sim.device(), "--expect-board", "ORVEX-FC-405", imagePath});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.out.trimmed(), sim.device() +
                                 ": failed: board answers \"ORVEX-FC-407\", not \"ORVEX-FC-405\"; "
                                 "nothing erased");
  const QString log = simLog(sim);
  // The simulator's log shows both halves: the link was made, yet no erase was ever sent.
  EXPECT_TRUE(log.contains("the host answered the handshake")) << log.toStdString();
  EXPECT_FALSE(log.contains("boot loader: erase")) << log.toStdString();
  EXPECT_FALSE(QFile::exists(out));

  // The right board text, and a dry run: linked and identified, still nothing erased.
  const Result dry =
      run({"--port", sim.device(), "--expect-board", "ORVEX-FC-407", "--dry-run", imagePath});
  EXPECT_EQ(dry.exit, 0) << dry.err.toStdString();
  EXPECT_TRUE(dry.out.contains(": checked: linked and checked 3000 bytes"))
      << dry.out.toStdString();
  EXPECT_FALSE(simLog(sim).contains("boot loader: erase"));
}

TEST_F(FlashTool, InterruptLeavesTheBoardInItsBootLoader) {
  SimProcess sim;
  const QString out = files.filePath("stored.orv");
  // Late answers of 400 ms slow each packet down, so the interrupt can land while the image is
  // still being sent.
  ASSERT_TRUE(startSim(sim, out, {"--ack-late", "400"}));
  QProcess p;
  startTool(p, {"--port", sim.device(), imagePath});
  QString err;
  // Up to 500 waits of 20 ms each (about 10 s) for the first "%" progress mark on standard error.
  for (int i = 0; i < 500 && !err.contains("%"); ++i) {
    p.waitForReadyRead(20);
    err += QString::fromLocal8Bit(p.readAllStandardError());
  }
  ASSERT_TRUE(err.contains("%")) << err.toStdString();  // a packet is through
  ::kill(pid_t(p.processId()), SIGINT);
  Result r = finish(p, 10000);
  // The stderr text already read in the loop is no longer in the process buffer, so it is put back
  // in front before the message is checked.
  r.err.prepend(err);
  EXPECT_EQ(r.exit, 130);
  EXPECT_TRUE(r.err.contains(sim.device() + ": interrupted; the board is left in its boot loader"))
      << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(out));

  // The board still answers in its boot loader: the next run writes it (once the late answer
  // to the interrupted run's last packet is through).
  QThread::msleep(600);
  const Result again = run({"--port", sim.device(), imagePath});
  EXPECT_EQ(again.exit, 0) << again.out.toStdString() << again.err.toStdString();
  EXPECT_EQ(stored(out), image);
}

TEST_F(FlashTool, JsonEventsParseAndTellTheRun) {
  SimProcess sim;
  const QString out = files.filePath("stored.orv");
  ASSERT_TRUE(startSim(sim, out));
  const Result r = run({"--json", "--port", sim.device(), imagePath});
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  QStringList kinds;
  QJsonObject last;
  int lastPacket = 0;
  // Each non-empty stdout line must be one JSON object on its own.
  for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
    QJsonParseError e{};
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &e);
    ASSERT_EQ(e.error, QJsonParseError::NoError) << line.toStdString();
    ASSERT_TRUE(doc.isObject()) << line.toStdString();
    last = doc.object();
    const QString kind = last["event"].toString();
    if (kind == "progress") {
      EXPECT_EQ(last["packet"].toInt(), lastPacket + 1);  // in order, none missing
      lastPacket = last["packet"].toInt();
    }
    // Repeated kinds in a row are collapsed, so for example start, board, progress, progress,
    // progress, result becomes start, board, progress, result.
    if (kinds.isEmpty() || kinds.last() != kind) kinds << kind;
  }
  // Progress packets must run 1, 2, 3 with none skipped, so lastPacket ends at 3 for the 3000-byte
  // image.
  EXPECT_EQ(lastPacket, 3);
  EXPECT_TRUE(kinds.contains("board"));
  EXPECT_EQ(kinds.first(), "start");
  EXPECT_EQ(last["event"].toString(), "result");
  EXPECT_EQ(last["status"].toString(), "written");
  EXPECT_EQ(stored(out), image);
}

TEST_F(FlashTool, SeveralPortsOneSummaryLineEach) {
  SimProcess a, b;
  const QString outA = files.filePath("a.orv"), outB = files.filePath("b.orv");
  ASSERT_TRUE(startSim(a, outA));
  ASSERT_TRUE(startSim(b, outB));
  // Two boards by a pattern (expanded in name order), one that is not plugged in by name.
  ASSERT_TRUE(QDir().mkpath(files.filePath("by-id")));
  const QString ttyA = files.filePath("by-id/board-a"), ttyB = files.filePath("by-id/board-b");
  ASSERT_TRUE(QFile::link(a.device(), ttyA));
  ASSERT_TRUE(QFile::link(b.device(), ttyB));
  const QString missing = files.filePath("no-such-tty");
  // Two --port options are given: one glob that matches two devices, and one path that names
  // nothing.
  const Result r = run({"--port", files.filePath("by-id/board-*"), "--port", missing, imagePath});
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith(ttyA + ": written")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(ttyB + ": written")) << lines[1].toStdString();
  EXPECT_EQ(lines[2], missing + ": failed: no such device");
  // Exit 3 wins over 0 here: both boards were written, but one named device did not exist.
  EXPECT_EQ(r.exit, 3);  // no board failed, one device was missing
  EXPECT_EQ(stored(outA), image);
  EXPECT_EQ(stored(outB), image);
}

TEST_F(FlashTool, RefusalsBeforeAnyPortIsTouched) {
  const QString empty = writeFile("empty.orv", {});
  // The file size is 65535 * 1024 + 1 = 67107841 bytes, one byte past that limit; the number also
  // appears in the expected message.
  const QString large = writeFile("large.orv", QByteArray(65535 * 1024 + 1, '\x55'));
  // /dev/null as the port shows that every image and usage refusal comes before any port is
  // opened, while the missing-port rows expect exit 3.
  const struct {
    QStringList args;
    int exit;
    QString err;
  } cases[] = {
      {{"--port", "/dev/null", empty}, 1, "is empty"},
      {{"--port", "/dev/null", large}, 1, "is too large (67107841 bytes"},
      {{"--port", "/dev/null", files.path()}, 1, "is not a regular file"},
      {{"--port", "/dev/null", files.filePath("nothing.orv")}, 1, "cannot read"},
      {{"--port", files.filePath("nowhere"), imagePath}, 3, "no such device"},
      {{"--port", files.filePath("nowhere*"), imagePath}, 3, "no such device"},
      {{imagePath}, 2, "no --port given"},
      {{"--port", "/dev/null"}, 2, "no image given"},
      {{"--baud", "fast", "--port", "/dev/null", imagePath}, 2, "bad baud rate"},
      {{"--colour", imagePath}, 2, "unknown option"},
  };
  for (const auto& c : cases) {
    // Twenty seconds is ample, because none of these runs ever gets as far as a boot loader.
    const Result r = run(c.args, 20000);
    EXPECT_EQ(r.exit, c.exit) << c.args.join(' ').toStdString();
    EXPECT_TRUE((r.err + r.out).contains(c.err))
        << c.args.join(' ').toStdString() << ": " << (r.err + r.out).toStdString();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The application object exists before any test runs, so QProcess and the other Qt objects in
  // the tests have one.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
