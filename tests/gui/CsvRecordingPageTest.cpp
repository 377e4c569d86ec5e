// The spreadsheet recording page: files compared byte for byte, triggers, rates on absolute
// deadlines, names, failures, and a recording that survives the death of its process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "AnsiCodec.h"
#include "CsvRecordingPage.h"
#include "FakeHost.h"
#include "UiMessages.h"

namespace {

const QString kStart = QStringLiteral("开始写入");
const QString kStop = QStringLiteral("停止写入");

QByteArray banner() {
  return orv::toAnsi(QStringLiteral(
      ",■ 欢迎使用ORVEX地面站!!  官网:www.orvex.example  论坛:bbs.orvex.example ■,"));
}

/// The whole file as it must read: banner lines, header, rows, then one empty line.
QByteArray expectedFile(const QByteArray& header, const QList<QByteArray>& rows) {
  QByteArray f = ",\r\n" + banner() + "\r\n" + header + "\r\n";
  for (const QByteArray& r : rows) f += r + "\r\n";
  return f + "\r\n";
}

/// Milliseconds of the system's monotonic clock, the same in every process.
qint64 monotonicMs() {
  QElapsedTimer t;
  t.start();
  return t.msecsSinceReference();
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class CsvRecordingPageTest : public ::testing::Test {
 protected:
  CsvRecordingPageTest() : page(host) {
    page.setClock([this] { return clockMs; });
    path = dir.path() + "/rec.csv";
    page.edt_saveaddr->setText(path);
    m_old = setMessageHandler([this](MessageKind, const QString& t) { messages << t; });
  }
  ~CsvRecordingPageTest() override {
    setMessageHandler(m_old);
    QLocale::setDefault(QLocale::c());
  }
  void tick(std::initializer_list<const char*> names) {
    for (const char* n : names) page.findChild<QCheckBox*>(n)->setChecked(true);
  }
  void startWith(const QString& trigger, int rate = 100) {
    page.cbb_writeevt->setCurrentText(trigger);
    page.spe_writespeed->setValue(rate);
    QTest::mouseClick(page.btn_begin, Qt::LeftButton);
    ASSERT_EQ(page.btn_begin->text(), kStop) << messages.join('\n').toStdString();
  }
  void stop() {
    QTest::mouseClick(page.btn_begin, Qt::LeftButton);
    ASSERT_EQ(page.btn_begin->text(), kStart);
  }
  /// Moves the clock on and runs the row timer as its tick would.
  void advance(qint64 ms) {
    clockMs += ms;
    page.tim_saveTimer();
  }
  orv::Telemetry& tele() { return host.state().tele; }

  QTemporaryDir dir;
  FakeHost host;
  CsvRecordingPage page;
  qint64 clockMs = 5000;
  QString path;
  QStringList messages;

 private:
  MessageHandler m_old;
};

TEST_F(CsvRecordingPageTest, StartsIdleWithTheAutomaticNameOnTheDesktop) {
  CsvRecordingPage fresh(host);
  EXPECT_EQ(fresh.objectName(), "Form_excel");
  EXPECT_EQ(fresh.btn_begin->text(), kStart);
  EXPECT_EQ(fresh.cbb_writeevt->count(), 33);
  EXPECT_EQ(fresh.cbb_writeevt->currentText(), "Timer");
  EXPECT_EQ(fresh.cbb_writeevt->itemText(32), "Angle-YAW");
  EXPECT_EQ(fresh.spe_writespeed->value(), 100);
  EXPECT_FALSE(fresh.chk_timecolumn->isChecked());
  for (QCheckBox* b : fresh.sCheckBox) EXPECT_FALSE(b->isChecked());
  const QString desktop = QDir::cleanPath(qEnvironmentVariable("ORVGS_DESKTOP"));
  EXPECT_TRUE(fresh.edt_saveaddr->text().startsWith(desktop + "/DATA("));
  EXPECT_TRUE(fresh.edt_saveaddr->text().endsWith(").csv"));
  EXPECT_FALSE(fresh.edt_saveaddr->text().mid(desktop.size() + 1).contains(':'));
  // The rate box only matters for the timer trigger.
  fresh.cbb_writeevt->setCurrentText("User_Data1");
  EXPECT_FALSE(fresh.spe_writespeed->isEnabled());
  fresh.cbb_writeevt->setCurrentText("Timer");
  EXPECT_TRUE(fresh.spe_writespeed->isEnabled());
}

TEST_F(CsvRecordingPageTest, NamesAndExtensions) {
  EXPECT_EQ(CsvRecordingPage::defaultFileName("2024/3/5", "14:07:09"),
            "DATA(2024.3.5-14.07.09).csv");
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"/a/b/run", "/a/b/run.csv"},
               {"/a/b/run.txt", "/a/b/run.csv"},
               {"/a/b/run.csv", "/a/b/run.csv"},
               {"/a.d/run", "/a.d/run.csv"}};
  for (const auto& c : cases) EXPECT_EQ(CsvRecordingPage::withCsvExtension(c.in), c.out);
}

TEST_F(CsvRecordingPageTest, TimerRecordingWritesTheExactFile) {
  tick({"sCheckBox1", "sCheckBox_accx"});
  tele().USER_DATA[0] = 3.5f;
  tele().ACC_X = -12;
  startWith("Timer", 100);
  EXPECT_TRUE(host.state().CSV_WRITE_ENABLE);
  EXPECT_FALSE(page.gpb_data->isEnabled());
  EXPECT_FALSE(page.cbb_writeevt->isEnabled());
  EXPECT_TRUE(page.edt_saveaddr->isEnabled());
  EXPECT_TRUE(page.tim_save->isActive());
  advance(25);  // rows 1 and 2 are due
  tele().USER_DATA[0] = 0.1f;
  advance(5);
  stop();
  EXPECT_FALSE(host.state().CSV_WRITE_ENABLE);
  EXPECT_FALSE(page.tim_save->isActive());
  EXPECT_TRUE(page.gpb_data->isEnabled());
  EXPECT_TRUE(page.cbb_writeevt->isEnabled());
  // The late tick took one row for rows 1 and 2: the missed deadline is counted, not written
  // as a copy of the same values.
  EXPECT_EQ(readAll(path),
            expectedFile("USER_DATA1,ACC_X,", {"3.5,-12,", "0.100000001490116,-12,"}));
  EXPECT_EQ(page.rowsWritten(), 2);
  EXPECT_EQ(page.rowsSkipped(), 1);
  EXPECT_TRUE(page.lbl_status->text().contains(QStringLiteral("跳过1行")))
      << page.lbl_status->text().toStdString();
  // Ticks after the stop take nothing.
  advance(1000);
  page.WriteDataToCSV();
  EXPECT_EQ(readAll(path).count("\r\n"), 6);
}

TEST_F(CsvRecordingPageTest, TheFileHoldsTheAskedRate) {
  const struct {
    int rate;
    qint64 after;
    int rows;
  } cases[] = {{100, 1000, 100}, {500, 1000, 500}, {1, 999, 0},
               {1, 1000, 1},     {3, 1000, 3},     {7, 10000, 70}};
  for (const auto& c : cases) {
    tick({"sCheckBox_accx"});
    startWith("Timer", c.rate);
    // In steps of 1 ms, as a punctual timer would, and once more in one late step.
    for (qint64 t = 0; t < c.after; ++t) advance(1);
    stop();
    EXPECT_EQ(readAll(path).count("\r\n") - 4, c.rows) << c.rate;
    EXPECT_EQ(page.rowsSkipped(), 0) << c.rate;
    startWith("Timer", c.rate);
    advance(c.after);
    stop();
    // One late tick takes one row; the deadlines it missed are counted instead.
    EXPECT_EQ(readAll(path).count("\r\n") - 4, std::min(c.rows, 1)) << c.rate << " late";
    EXPECT_EQ(page.rowsSkipped(), std::max(c.rows - 1, 0)) << c.rate << " late";
  }
  // A machine that stood still for a minute writes no minute of copies.
  startWith("Timer", 100);
  advance(60000);
  advance(10);
  stop();
  EXPECT_EQ(readAll(path).count("\r\n") - 4, 2);
  EXPECT_EQ(page.rowsSkipped(), 5999);
}

TEST_F(CsvRecordingPageTest, EventTriggersTakeRowsOnTheirFramesOnly) {
  struct Event {
    enum { Status, Senser, User } kind;
    int slot;
  };
  const Event events[] = {{Event::Status, 0}, {Event::Senser, 0}, {Event::User, 0},
                          {Event::User, 2},   {Event::Senser, 0}, {Event::User, 19}};
  const struct {
    const char* trigger;
    int rows;
  } cases[] = {{"Angle-ROL", 1},   {"Angle-PIT", 1},  {"Angle-YAW", 1},  {"ACC-X", 2},
               {"ACC-Y", 2},       {"MAG-Z", 2},      {"User_Data1", 1}, {"User_Data3", 1},
               {"User_Data20", 1}, {"User_Data2", 0}, {"Timer", 0}};
  tick({"sCheckBox_accx"});
  for (const auto& c : cases) {
    startWith(c.trigger);
    for (const Event& e : events) {
      if (e.kind == Event::Status) page.csvTrigger(orv::CsvTrigger::Status);
      if (e.kind == Event::Senser) page.csvTrigger(orv::CsvTrigger::Senser);
      if (e.kind == Event::User) page.userValueDecoded(e.slot);
    }
    stop();
    EXPECT_EQ(readAll(path).count("\r\n") - 4, c.rows) << c.trigger;
  }
  // Not recording: triggers take nothing and create no file.
  QFile::remove(path);
  page.csvTrigger(orv::CsvTrigger::Status);
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(CsvRecordingPageTest, NoColumnTickedGivesEmptyLines) {
  startWith("Angle-ROL");
  page.csvTrigger(orv::CsvTrigger::Status);
  page.csvTrigger(orv::CsvTrigger::Status);
  stop();
  EXPECT_EQ(readAll(path), expectedFile("", {"", ""}));
}

TEST_F(CsvRecordingPageTest, CommaDecimalLocaleQuotesRealsAndDotLocaleStaysBare) {
  tick({"sCheckBox1", "sCheckBox_accx", "sCheckBox_angleyaw"});
  tele().USER_DATA[0] = 12.34f;
  tele().ACC_X = -12;
  tele().ANGLE_Z = 1e-7f;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  startWith("Angle-ROL");
  page.csvTrigger(orv::CsvTrigger::Status);
  stop();
  EXPECT_EQ(readAll(path), expectedFile("USER_DATA1,ACC_X,Angle_YAW,",
                                        {"\"12,3400001525879\",-12,\"1,0000000116861E-7\","}));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  startWith("Angle-ROL");
  page.csvTrigger(orv::CsvTrigger::Status);
  stop();
  EXPECT_EQ(readAll(path), expectedFile("USER_DATA1,ACC_X,Angle_YAW,",
                                        {"12.3400001525879,-12,1.0000000116861E-7,"}));
}

TEST_F(CsvRecordingPageTest, MillisecondColumnCountsFromTheStart) {
  tick({"sCheckBox_accz"});
  page.chk_timecolumn->setChecked(true);
  startWith("Timer", 50);
  EXPECT_FALSE(page.chk_timecolumn->isEnabled());
  advance(20);
  advance(23);  // the timer came 3 ms late: the row says when it was taken
  page.csvTrigger(orv::CsvTrigger::Senser);  // not the trigger: no row
  stop();
  EXPECT_EQ(readAll(path), expectedFile("Time_ms,ACC_Z,", {"20,0,", "43,0,"}));
}

TEST_F(CsvRecordingPageTest, StartReplacesAnExistingFileAndLaterPathEditsDoNotMatter) {
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old content that is much longer than the new recording\r\n");
  }
  tick({"sCheckBox_gyrx"});
  tele().GYRO_X = 5;
  startWith("ACC-X");
  page.edt_saveaddr->setText(dir.path() + "/other.csv");
  page.setChosenPath(dir.path() + "/third.txt");
  EXPECT_EQ(page.edt_saveaddr->text(), dir.path() + "/third.csv");
  page.csvTrigger(orv::CsvTrigger::Senser);
  stop();
  EXPECT_EQ(readAll(path), expectedFile("GYR_X,", {"5,"}));
  EXPECT_FALSE(QFile::exists(dir.path() + "/other.csv"));
  EXPECT_FALSE(QFile::exists(dir.path() + "/third.csv"));
  // A path the user chose stays after the stop, so the next start replaces it again.
  EXPECT_EQ(page.edt_saveaddr->text(), dir.path() + "/third.csv");
}

TEST_F(CsvRecordingPageTest, AStopGivesTheAutomaticNameAFreshOne) {
  const QByteArray oldDesktop = qgetenv("ORVGS_DESKTOP");
  qputenv("ORVGS_DESKTOP", dir.path().toLocal8Bit());
  CsvRecordingPage auto_(host);
  const QString first = auto_.edt_saveaddr->text();
  ASSERT_TRUE(first.startsWith(dir.path() + "/DATA("));
  QTest::mouseClick(auto_.btn_begin, Qt::LeftButton);
  ASSERT_EQ(auto_.btn_begin->text(), kStop);
  QTest::mouseClick(auto_.btn_begin, Qt::LeftButton);
  const QString second = auto_.edt_saveaddr->text();
  EXPECT_NE(second, first);
  EXPECT_TRUE(second.startsWith(dir.path() + "/DATA("));
  EXPECT_TRUE(second.endsWith(".csv"));
  QTest::mouseClick(auto_.btn_begin, Qt::LeftButton);
  QTest::mouseClick(auto_.btn_begin, Qt::LeftButton);
  // Both recordings are still there.
  EXPECT_EQ(readAll(first), expectedFile("", {}));
  EXPECT_EQ(readAll(second), expectedFile("", {}));
  qputenv("ORVGS_DESKTOP", oldDesktop);
}

TEST_F(CsvRecordingPageTest, AFailedStartLeavesThePageIdleWithAMessage) {
  page.edt_saveaddr->setText(dir.path() + "/no/such/folder/rec.csv");
  page.cbb_writeevt->setCurrentText("Timer");
  QTest::mouseClick(page.btn_begin, Qt::LeftButton);
  EXPECT_EQ(page.btn_begin->text(), kStart);
  EXPECT_FALSE(host.state().CSV_WRITE_ENABLE);
  EXPECT_FALSE(page.tim_save->isActive());
  EXPECT_TRUE(page.gpb_data->isEnabled());
  EXPECT_TRUE(page.cbb_writeevt->isEnabled());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("rec.csv")) << messages[0].toStdString();
  // Usable again at once.
  page.edt_saveaddr->setText(path);
  startWith("Timer");
  stop();
  EXPECT_EQ(readAll(path), expectedFile("", {}));
}

TEST_F(CsvRecordingPageTest, AFailedWriteEndsTheRecordingWithOneMessageAndWholeRows) {
  tick({"sCheckBox1", "sCheckBox_accx"});
  startWith("Angle-ROL");
  // Let the head reach the file, then let the file grow by no more than 20 bytes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(path).size() > 0; }, 5000));
  const qint64 head = QFileInfo(path).size();
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  sighandler_t oldSig = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = static_cast<rlim_t>(head + 20);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  for (int i = 0; i < 10; ++i) page.csvTrigger(orv::CsvTrigger::Status);
  // Rows are only queued by the trigger: the failure comes from the flush, after the event.
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 5000));
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldSig);
  EXPECT_EQ(page.btn_begin->text(), kStart);
  EXPECT_FALSE(host.state().CSV_WRITE_ENABLE);
  EXPECT_TRUE(page.gpb_data->isEnabled());
  QTest::qWait(600);
  ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
  EXPECT_TRUE(messages[0].contains("rec.csv")) << messages[0].toStdString();
  EXPECT_FALSE(messages[0].contains("Unknown error")) << messages[0].toStdString();
  // The piece that did not fit whole was taken back: the file ends after its head.
  EXPECT_EQ(QFileInfo(path).size(), head);
  EXPECT_TRUE(readAll(path).endsWith("\r\n"));
}

TEST_F(CsvRecordingPageTest, WithoutADesktopFolderTheAutomaticNameGoesToTheDataFolder) {
  const QByteArray oldDesktop = qgetenv("ORVGS_DESKTOP");
  qputenv("ORVGS_DESKTOP", (dir.path() + "/no-such-desktop").toLocal8Bit());
  CsvRecordingPage page2(host);
  EXPECT_TRUE(page2.edt_saveaddr->text().startsWith(host.dataDir() + "DATA("))
      << page2.edt_saveaddr->text().toStdString();
  QTest::mouseClick(page2.btn_begin, Qt::LeftButton);
  EXPECT_TRUE(page2.recording()) << messages.join('\n').toStdString();
  QTest::mouseClick(page2.btn_begin, Qt::LeftButton);
  qputenv("ORVGS_DESKTOP", oldDesktop);
}

// What the user set up survives a restart in the page's own file; "打开文件夹" opens the
// recording's folder; the rate box says its unit.
TEST_F(CsvRecordingPageTest, SettingsSurviveARestartAndTheFolderOpens) {
  tick({"sCheckBox3", "sCheckBox_magz"});
  page.chk_timecolumn->setChecked(true);
  page.cbb_writeevt->setCurrentText("ACC-Y");
  page.spe_writespeed->setValue(250);
  EXPECT_TRUE(page.spe_writespeed->text().endsWith(QStringLiteral("行/秒")));
  int action = 0;
  page.FormClose(nullptr, action);
  EXPECT_TRUE(QFile::exists(host.dataDir() + "EXCELSET.INI"));

  CsvRecordingPage again(host);
  EXPECT_TRUE(again.findChild<QCheckBox*>("sCheckBox3")->isChecked());
  EXPECT_TRUE(again.findChild<QCheckBox*>("sCheckBox_magz")->isChecked());
  EXPECT_FALSE(again.findChild<QCheckBox*>("sCheckBox1")->isChecked());
  EXPECT_TRUE(again.chk_timecolumn->isChecked());
  EXPECT_EQ(again.cbb_writeevt->currentText(), "ACC-Y");
  EXPECT_EQ(again.spe_writespeed->value(), 250);
  EXPECT_EQ(again.edt_saveaddr->text(), path);  // a path the user chose

  QStringList opened;
  again.setFolderOpener([&](const QString& f) { opened << f; });
  QTest::mouseClick(again.btn_openfolder, Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{QFileInfo(path).absolutePath()});
}

// Runs in a child process (see the next test): records at 200 rows per second and reports
// every row with the monotonic time at which it was taken, until it is killed.
TEST(CsvRecordingChild, DISABLED_RecordsUntilKilled) {
  const QString path = qEnvironmentVariable("ORV_CSV_CHILD_FILE");
  ASSERT_FALSE(path.isEmpty());
  FakeHost host;
  CsvRecordingPage page(host);
  page.edt_saveaddr->setText(path);
  page.sCheckBox[20]->setChecked(true);
  page.spe_writespeed->setValue(200);
  QObject::connect(&page, &CsvRecordingPage::rowTaken, [](qint64 n, qint64) {
    std::printf("row %lld %lld\n", static_cast<long long>(n),
                static_cast<long long>(monotonicMs()));
    std::fflush(stdout);
  });
  page.btn_beginClick();
  ASSERT_TRUE(page.recording());
  QTest::qWait(60000);
}

TEST(CsvRecordingKill, AKilledRecordingKeepsEveryRowOlderThanOneSecond) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/killed.csv";
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ORV_CSV_CHILD_FILE", path);
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests",
               "--gtest_filter=CsvRecordingChild.DISABLED_RecordsUntilKilled"});
  ASSERT_TRUE(child.waitForStarted(30000));
  QByteArray out;
  // Wait for well over a second of rows.
  QElapsedTimer guard;
  guard.start();
  while (out.count("row ") < 400 && guard.elapsed() < 120000 &&
         child.state() != QProcess::NotRunning) {
    child.waitForReadyRead(200);
    out += child.readAllStandardOutput();
  }
  ASSERT_GE(out.count("row "), 400) << out.toStdString();
  child.kill();
  const qint64 killedAt = monotonicMs();
  ASSERT_TRUE(child.waitForFinished(30000));
  out += child.readAllStandardOutput();

  int olderThanASecond = 0;
  for (const QByteArray& line : out.split('\n')) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() == 3 && parts[0] == "row" && parts[2].toLongLong() <= killedAt - 1000)
      olderThanASecond = std::max(olderThanASecond, parts[1].toInt());
  }
  ASSERT_GT(olderThanASecond, 0);
  const QByteArray file = readAll(path);
  const QByteArray head = ",\r\n" + banner() + "\r\nACC_X,\r\n";
  ASSERT_TRUE(file.startsWith(head)) << file.left(200).toStdString();
  // Whole rows only, each as it was taken.
  const QByteArray rows = file.mid(head.size());
  EXPECT_TRUE(rows.isEmpty() || rows.endsWith("\r\n"));
  EXPECT_EQ(rows, QByteArray("0,\r\n").repeated(rows.count("\r\n")));
  EXPECT_GE(rows.count("\r\n"), olderThanASecond);
}

}  // namespace
