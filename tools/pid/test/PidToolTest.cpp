// orvgs-pid against the simulator's PID table on its pseudo-terminal, and the PID set file
// that it shares with the settings page.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "PidSetFile.h"
#include "SimProcess.h"

namespace {

struct Result {
  int exit = -1;
  QString out, err;
};

class PidTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(files.isValid());
    // Each test gets a fresh simulator, so rows written by one test do not carry over to the next.
    ASSERT_TRUE(sim.start({})) << sim.stderrText().toStdString();
  }
  Result run(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the tool's documents folder into the temporary folder; backups() reads the backups
    // from docs/ORV_TC/pid-backups under it.
    env.insert("ORVGS_DOCUMENTS", files.filePath("docs"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVGS_PID), args);
    EXPECT_TRUE(p.waitForStarted(5000));
    EXPECT_TRUE(p.waitForFinished(60000));
    Result r;
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }
  QString path(const QString& name) const { return files.filePath(name); }
  PidSet loadSet(const QString& file) {
    PidSet set;
    const PidFileError e = PidSetFile::load(file, &set);
    EXPECT_FALSE(e) << e.english().toStdString();
    return set;
  }
  void saveSet(const QString& file, const PidSet& set) {
    ASSERT_FALSE(PidSetFile::save(file, set));
  }
  QStringList backups() const {
    return QDir(files.filePath("docs/ORV_TC/pid-backups")).entryList(QDir::Files, QDir::Name);
  }

  QTemporaryDir files;
  SimProcess sim;
};

TEST_F(PidTool, ReadWriteDiffRoundTrip) {
  const Result read = run({"read", "--port", sim.device(), "--out", path("board.txt")});
  ASSERT_EQ(read.exit, 0) << read.err.toStdString();
  PidSet board = loadSet(path("board.txt"));
  EXPECT_EQ(board.rows[0].name, "ROL");
  EXPECT_NE(board.rows[0].pid, (std::array<int32_t, 3>{0, 0, 0}));  // the simulator's table

  // Printed, the same file.
  const Result printed = run({"read", "--port", sim.device()});
  EXPECT_EQ(printed.exit, 0);
  QFile saved(path("board.txt"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // The printed text must match the file that --out saved, byte for byte.
  EXPECT_EQ(printed.out.toUtf8(), saved.readAll());

  // What was read, written back: the diff shows nothing; the board's rows were backed up.
  const Result write = run({"write", "--port", sim.device(), path("board.txt")});
  EXPECT_EQ(write.exit, 0) << write.err.toStdString();
  EXPECT_TRUE(write.err.contains("18 rows written and acknowledged")) << write.err.toStdString();
  ASSERT_EQ(backups().size(), 1);
  const Result same = run({"diff", "--port", sim.device(), path("board.txt")});
  EXPECT_EQ(same.exit, 0) << same.out.toStdString() << same.err.toStdString();
  EXPECT_EQ(same.out, "");

  // A changed row: the diff names it, and exits 1.
  PidSet changed = board;
  // rows[12] is row 13 as the tool numbers rows.
  changed.rows[12].pid = {111, 22, 333};
  saveSet(path("changed.txt"), changed);
  const Result diff = run({"diff", "--port", sim.device(), path("changed.txt")});
  EXPECT_EQ(diff.exit, 1);
  EXPECT_EQ(diff.out, QStringLiteral("row 13 %1: file 111 22 333, board %2 %3 %4\n")
                          .arg(board.rows[12].name)
                          .arg(board.rows[12].pid[0])
                          .arg(board.rows[12].pid[1])
                          .arg(board.rows[12].pid[2]));

  // Only chosen rows: row 1 changed in the file but not chosen stays as it was on the board.
  changed.rows[0].pid = {5, 6, 7};
  saveSet(path("changed.txt"), changed);
  // Only row 13 is chosen. Its frame also carries rows 14 and 15, which are written back with the
  // values the board had, and row 1's change in the file is not sent.
  const Result rows = run({"write", "--port", sim.device(), "--rows", "13", path("changed.txt")});
  EXPECT_EQ(rows.exit, 0) << rows.err.toStdString();
  EXPECT_TRUE(rows.err.contains("rows 13 written")) << rows.err.toStdString();
  const Result after = run({"diff", "--port", sim.device(), path("changed.txt")});
  EXPECT_EQ(after.exit, 1);
  EXPECT_TRUE(after.out.startsWith("row 1 ROL: file 5 6 7")) << after.out.toStdString();
  EXPECT_FALSE(after.out.contains("row 13")) << after.out.toStdString();
  ASSERT_EQ(backups().size(), 2);
  // The second backup holds the board as it was before that write: row 13 from the file
  // before it changed.
  const PidSet before = loadSet(files.filePath("docs/ORV_TC/pid-backups/" + backups().last()));
  EXPECT_EQ(before.rows[12].pid, board.rows[12].pid);
}

TEST_F(PidTool, APeerThatNeverAcknowledgesIsNamedRowByRow) {
  const Result read = run({"read", "--port", sim.device(), "--out", path("board.txt")});
  ASSERT_EQ(read.exit, 0);
  SimProcess silent;
  // --ack-drop 1 drops every acknowledgement from this second simulator, so each chosen row must
  // be named in the failure line.
  ASSERT_TRUE(silent.start({"--ack-drop", "1"}));
  const Result r = run({"write", "--port", silent.device(), "--rows", "1-6,13", path("board.txt")});
  EXPECT_EQ(r.exit, 1);
  // The chosen rows 1-6,13 come back packed by rowList, in the same form the user gave them.
  EXPECT_TRUE(r.err.contains(": rows 1-6,13 not acknowledged (no acknowledgement)"))
      << r.err.toStdString();
}

TEST_F(PidTool, BadFilesAndArgumentsAreRefusedBeforeTheBoardIsTouched) {
  QFile bad(path("bad.txt"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("# orvgs PID set 1\n1\tROL\t1\t2\n");
  bad.close();
  const struct {
    QStringList args;
    int exit;
    QString err;
  } cases[] = {
      {{"write", "--port", sim.device(), path("bad.txt")}, 1, "bad.txt: line 2: expected five"},
      {{"diff", "--port", sim.device(), path("none.txt")}, 2, "cannot read the file"},
      {{"read", "--port", path("no-tty")}, 3, "no such device"},
      {{"write", "--port", sim.device(), "--rows", "0-3", path("bad.txt")}, 2, "bad row list"},
      {{"write", "--port", sim.device(), "--rows", "7-2", path("bad.txt")}, 2, "bad row list"},
      {{"read", "--port", sim.device(), path("bad.txt")}, 2, "read takes no file"},
      {{"flash", "--port", sim.device()}, 2, "unknown command"},
      {{"diff", "--port", sim.device()}, 2, "diff needs a file"},
  };
  for (const auto& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.exit, c.exit) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(c.err))
        << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
  }
  // None of these runs reached the write stage, so no backup may have been made.
  EXPECT_TRUE(backups().isEmpty());
}

// The file format itself: every kind of damage is refused with the line at fault.
TEST(PidSetFileTest, DamageIsNamedWithItsLine) {
  PidSet good;
  // 65535 is kept as a value the format must accept; the "too large" case changes it to 65536.
  for (int k = 0; k < 18; ++k) good.rows[k] = {QStringLiteral("R%1").arg(k + 1), {k, -k, 65535}};
  good.board = "ORVEX-FC-407";
  good.program = "1.0";
  const QByteArray text = PidSetFile::format(good);
  PidSet back;
  ASSERT_FALSE(PidSetFile::parse(text, &back));
  EXPECT_EQ(back.rows[17].pid, (std::array<int32_t, 3>{17, -17, 65535}));
  EXPECT_EQ(back.board, "ORVEX-FC-407");
  EXPECT_EQ(text.split('\n')[0], "# orvgs PID set 1; program 1.0; board ORVEX-FC-407");

  const QByteArray rows = text.mid(text.indexOf("\n1\t") + 1);  // data lines start at line 3
  using K = PidFileError::Kind;
  const struct {
    const char* name;
    QByteArray text;
    K kind;
    int line;
  } cases[] = {
      {"empty", "", K::Empty, 0},
      {"blank", "\n \n", K::Empty, 0},
      {"foreign", "row,name,p,i,d\n" + rows, K::Foreign, 1},
      {"four fields", QByteArray(text).replace("3\tR3\t2\t-2\t65535", "3\tR3\t2\t-2"), K::BadLine,
       5},
      {"row 19", QByteArray(text).replace("\n18\tR18", "\n19\tR18"), K::BadRow, 20},
      {"twice", QByteArray(text).replace("\n18\tR18", "\n17\tR18"), K::DuplicateRow, 20},
      {"too large", QByteArray(text).replace("\t65535\n", "\t65536\n"), K::BadValue, 3},
      {"not a number", QByteArray(text).replace("\t-4\t", "\t-4.5\t"), K::BadValue, 7},
      {"cut short", text.left(text.indexOf("\n10\t") + 1), K::MissingRows, 12},
  };
  for (const auto& c : cases) {
    // out starts as the good set; a refused parse must leave it as it was, which the row 1 name
    // check shows.
    PidSet out = good;
    const PidFileError e = PidSetFile::parse(c.text, &out);
    EXPECT_EQ(e.kind, c.kind) << c.name;
    EXPECT_EQ(e.line, c.line) << c.name << ": " << e.english().toStdString();
    EXPECT_EQ(out.rows[0].name, "R1") << c.name;  // nothing changed
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The application object exists before the tests start the tool and the simulators through
  // QProcess.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
