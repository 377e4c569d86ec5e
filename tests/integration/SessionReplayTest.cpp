// Session recording from a live link on a pseudo-terminal, and replay through the receive path.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <vector>

#include "MainWindowFixture.h"
#include "OnOffSlider.h"
#include "Part.h"
#include "PtyPair.h"
#include "SessionControl.h"
#include "SessionFile.h"

namespace {

const QString kSample = QStringLiteral(ORV_TEST_DATA "/sessions/sim-4s.orvs");

/// The received blocks of a session file, in order.
std::vector<QByteArray> receivedBlocks(const QString& path) {
  orv::SessionReader r;
  std::string error;
  EXPECT_TRUE(r.open(path.toStdString(), &error)) << error;
  std::vector<QByteArray> out;
  std::vector<uint8_t> data;
  for (size_t i = 0; i < r.blocks().size(); ++i)
    if (r.blocks()[i].dir == orv::session::Received && r.read(i, &data))
      out.emplace_back(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
  return out;
}

/// Every decoded field, as text, so that two states compare in one assertion.
QString telemetryText(const orv::Telemetry& t) {
  QStringList f;
  for (float v : t.USER_DATA) f << QString::number(v);
  for (double v :
       {double(t.ANGLE_X), double(t.ANGLE_Y), double(t.ANGLE_Z), double(t.ALT_PRS),
        double(t.ALT_CSB), double(t.PLANE_VOTAGE), double(t.PLANE_CURRENT), t.Gps_Data.Latitude,
        t.Gps_Data.Longitude, t.Gps_Data.Alt, t.Gps_Data.Spd, t.Gps_Data.Hac, t.Gps_Data.Vac})
    f << QString::number(v, 'g', 17);
  for (long long v :
       {(long long)t.FLY_ARMED,  (long long)t.ACC_X,        (long long)t.ACC_Y,
        (long long)t.ACC_Z,      (long long)t.GYRO_X,       (long long)t.GYRO_Y,
        (long long)t.GYRO_Z,     (long long)t.MAG_X,        (long long)t.MAG_Y,
        (long long)t.MAG_Z,      (long long)t.RC_THROT,     (long long)t.RC_YAW,
        (long long)t.RC_ROLL,    (long long)t.RC_PITCH,     (long long)t.RC_AUX1,
        (long long)t.RC_AUX6,    (long long)t.MOTO_PWM_1,   (long long)t.MOTO_PWM_4,
        (long long)t.MOTO_PWM_8, (long long)t.Gps_Data.Svn, (long long)t.Gps_Data.Sta})
    f << QString::number(v);
  return f.join(',');
}

class SessionReplay : public MainWindowFixture {
 protected:
  void openOn(PtyPair& pty) {
    MainWindow* w = window ? window.get() : start();
    part<QComboBox>(w, "cbb_comname")->setEditText(pty.slavePath());
    part<QComboBox>(w, "cbb_baud")->setEditText("115200");
    QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
    ASSERT_TRUE(w->Link_OK()) << messages.join('\n').toStdString();
  }
  QStringList sessionFiles() const {
    return QDir(dataDir() + "sessions").entryList({"*.orvs"}, QDir::Files, QDir::Name);
  }
  QString copyOfSample(const QString& name) {
    const QString path = m_docs.path() + "/" + name;
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(kSample, path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
  }
  /// Replays a file as fast as possible, to its end.
  void replayWhole(const QString& path) {
    SessionControl* s = window->session();
    ASSERT_TRUE(s->startReplay(path)) << messages.join('\n').toStdString();
    s->replayToEnd();
    ASSERT_TRUE(s->atEnd());
  }
  int logCount(const QString& line) const { return logLines().count(line); }
};

TEST_F(SessionReplay, ALiveRunIsRecordedAndItsReplayGivesTheSameState) {
  const std::vector<QByteArray> blocks = receivedBlocks(kSample);
  ASSERT_GT(blocks.size(), 20u);
  qint64 total = 0;
  for (const QByteArray& b : blocks) total += b.size();

  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  openOn(pty);
  MainWindow* w = window.get();
  SessionControl* s = w->session();
  EXPECT_TRUE(s->isRecording());
  EXPECT_TRUE(s->lbl_session_rec->isVisibleTo(w));
  // The peer sends the sample's bytes in its own pieces; the program sends a command between.
  for (size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_TRUE(pty.write(blocks[i]));
    if (i == blocks.size() / 2) {
      ASSERT_TRUE(SendHexText("AA AF 01 01 01 5C", true));
    }
  }
  ASSERT_TRUE(waitUntil([&] { return w->receive().RX_BYTES == total; }, 20000))
      << w->receive().RX_BYTES;
  const QString live = telemetryText(w->state().tele);
  const bool liveError = w->receive().parser().DATA_ERROR;
  const QString recorded = s->recordingPath();
  QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
  EXPECT_FALSE(s->isRecording());
  EXPECT_FALSE(s->lbl_session_rec->isVisibleTo(w));
  ASSERT_EQ(sessionFiles(), QStringList{QFileInfo(recorded).fileName()});
  EXPECT_TRUE(QFileInfo(recorded).fileName().endsWith("_" + QFileInfo(pty.slavePath()).fileName() +
                                                      ".orvs"));

  // The file holds every received byte in order, and the sent command marked as sent.
  orv::SessionReader r;
  std::string error;
  ASSERT_TRUE(r.open(recorded.toStdString(), &error)) << error;
  EXPECT_TRUE(r.damage().empty()) << r.damage();
  EXPECT_EQ(r.info().baud, 115200u);
  EXPECT_EQ(QString::fromStdString(r.info().port), pty.slavePath());
  QByteArray in, sent, expected;
  std::vector<uint8_t> data;
  for (size_t i = 0; i < r.blocks().size(); ++i) {
    ASSERT_TRUE(r.read(i, &data));
    (r.blocks()[i].dir == orv::session::Sent ? sent : in)
        .append(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
  }
  for (const QByteArray& b : blocks) expected += b;
  EXPECT_EQ(in, expected);
  EXPECT_EQ(sent, QByteArray::fromHex("AAAF0101015C"));

  // Replayed as fast as possible, into a cleared window: the same state, the port closed.
  w->btn_clearClick();
  w->receive().reset();
  replayWhole(recorded);
  EXPECT_EQ(telemetryText(w->state().tele), live);
  EXPECT_EQ(w->receive().parser().DATA_ERROR, liveError);
  EXPECT_EQ(w->receive().RX_BYTES, total);
  EXPECT_FALSE(w->Link_OK());
  EXPECT_TRUE(s->pnl_replay->isVisibleTo(w));
  EXPECT_FALSE(s->isRecording()) << "a replay is never recorded";
}

TEST_F(SessionReplay, SendsAreRefusedWithOneLogLineWhileReplaying) {
  MainWindow* w = start();
  ASSERT_TRUE(w->session()->startReplay(kSample));
  w->session()->setPlaying(false);
  const qint64 txBefore = w->link().TX_BYTES;
  EXPECT_FALSE(SendHexText("AA AF 01 01 01 5C", true));
  EXPECT_FALSE(LinkSend("abc"));
  EXPECT_FALSE(SendHexText("hello", false));
  EXPECT_EQ(logCount(QStringLiteral("正在回放会话：不向串口发送数据")), 1);
  EXPECT_EQ(logCount(QStringLiteral("发送失败,请检查串口!!")), 0);
  EXPECT_EQ(w->link().TX_BYTES, txBefore);
  // Opening the link ends the replay; sends work as before.
  PtyPair pty;
  openOn(pty);
  EXPECT_FALSE(w->session()->isReplaying());
  EXPECT_FALSE(w->session()->pnl_replay->isVisibleTo(w));
  EXPECT_TRUE(SendHexText("AA AF 01 01 01 5C", true));
  EXPECT_EQ(pty.read(6, 3000), QByteArray::fromHex("AAAF0101015C"));
}

TEST_F(SessionReplay, SeekingAndPausingReplayFromTheNearestBlock) {
  MainWindow* w = start();
  SessionControl* s = w->session();
  replayWhole(kSample);
  const QString end = telemetryText(w->state().tele);
  const int endRx = w->receive().RX_BYTES;
  const uint64_t total = s->durationUs();
  ASSERT_GT(total, 2000000u);
  EXPECT_EQ(s->sld_replay_pos->maximum(), int(total / 1000));
  EXPECT_EQ(s->btn_replay_play->text(), QStringLiteral("播放"));

  // Back to the middle: the state starts over, the position is where the slider says.
  s->seek(total / 2);
  EXPECT_EQ(telemetryText(w->state().tele), telemetryText(orv::Telemetry{}));
  EXPECT_EQ(s->positionUs(), total / 2);
  EXPECT_EQ(s->sld_replay_pos->value(), int(total / 2000));
  s->replayToEnd();
  EXPECT_EQ(telemetryText(w->state().tele), end) << "the last frames come after the middle";

  // Back to the start and paused: nothing is fed while paused.
  s->seek(0);
  s->setPlaying(true);
  s->setPlaying(false);
  const uint64_t pos = s->positionUs();
  const int rx = w->receive().RX_BYTES;
  QTest::qWait(50);
  EXPECT_EQ(s->positionUs(), pos);
  EXPECT_EQ(w->receive().RX_BYTES, rx);
  // Playing at 8× moves on by the clock; the fastest speed runs to the end by itself.
  s->setSpeed(SessionControl::X8);
  s->setPlaying(true);
  EXPECT_TRUE(waitUntil([&] { return s->positionUs() > pos; }, 10000));
  s->cbb_replay_speed->setCurrentIndex(4);
  EXPECT_TRUE(waitUntil([&] { return s->atEnd() && !s->isPlaying(); }, 20000));
  EXPECT_EQ(telemetryText(w->state().tele), end);
  EXPECT_EQ(w->receive().RX_BYTES, rx + endRx) << "every block once after the seek to the start";
  EXPECT_EQ(s->lbl_replay_time->text().section(" / ", 0, 0),
            s->lbl_replay_time->text().section(" / ", 1, 1));
  // Play at the end starts over; the stop button hides the bar.
  QTest::mouseClick(s->btn_replay_play, Qt::LeftButton);
  EXPECT_TRUE(s->isPlaying());
  QTest::mouseClick(s->btn_replay_stop, Qt::LeftButton);
  EXPECT_FALSE(s->isReplaying());
  EXPECT_FALSE(s->pnl_replay->isVisibleTo(w));
}

TEST_F(SessionReplay, DamagedFilesReplayUpToTheDamageAndSaySo) {
  const QByteArray full = [] {
    QFile f(kSample);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  MainWindow* w = start();
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  QByteArray flipped = full;
  flipped[full.size() / 2] = char(flipped[full.size() / 2] ^ 0x10);
  const Case cases[] = {{"cut short", full.left(full.size() / 2 + 3)}, {"flipped byte", flipped}};
  for (const Case& c : cases) {
    const QString path = m_docs.path() + "/damaged.orvs";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.bytes);
    f.close();
    orv::SessionReader r;
    std::string error;
    ASSERT_TRUE(r.open(path.toStdString(), &error));
    qint64 wholeBytes = 0;
    for (const auto& b : r.blocks())
      if (b.dir == orv::session::Received) wholeBytes += b.length;
    messages.clear();
    w->btn_clearClick();
    replayWhole(path);
    EXPECT_EQ(w->receive().RX_BYTES, wholeBytes) << c.what;
    ASSERT_EQ(messages.size(), 1) << c.what;
    EXPECT_TRUE(messages[0].contains(QStringLiteral("已损坏"))) << c.what;
    w->session()->stopReplay();
  }
  // Something that is no session at all is refused with a message, and nothing starts.
  messages.clear();
  EXPECT_FALSE(w->session()->startReplay(QStringLiteral(ORV_TEST_DATA "/dump/examples.hex")));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("不是会话记录文件")));
  EXPECT_FALSE(w->session()->isReplaying());
  EXPECT_FALSE(w->session()->pnl_replay->isVisibleTo(w));
}

TEST_F(SessionReplay, TheOldestSessionsGoWhenTheFolderPassesItsCap) {
  QDir().mkpath(dataDir() + "sessions");
  const QStringList old = {"20240101-080000_ttyUSB0.orvs", "20240102-080000_ttyUSB0.orvs",
                           "20240103-080000_ttyUSB0.orvs"};
  for (const QString& name : old) {
    QFile f(dataDir() + "sessions/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(7 << 20));  // sparse: 7 MiB each, 21 MiB together
  }
  MainWindow* w = start();
  answers << 0;  // yes, delete
  w->session()->spe_session_cap->setValue(16);
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions[0].contains(QStringLiteral("1 个会话记录"))) << questions[0].toStdString();
  PtyPair pty;
  openOn(pty);
  // 14 MiB of old sessions and the new one fit under 16 MiB; only the oldest went.
  const QStringList now = sessionFiles();
  ASSERT_EQ(now.size(), 3) << now.join(' ').toStdString();
  EXPECT_EQ(now.mid(0, 2), old.mid(1));
  EXPECT_EQ(now[2], QFileInfo(w->session()->recordingPath()).fileName());
  EXPECT_EQ(logLines().filter(old[0]).size(), 1);
}

// Typing a new cap applies nothing on the way (typing 1000 passes 1, 10 and 100), and a cap
// that would delete sessions says which and how much first.
TEST_F(SessionReplay, ACapIsAppliedOnlyWhenTypedWholeAndAfterAConfirmation) {
  QDir().mkpath(dataDir() + "sessions");
  for (int day = 1; day <= 5; ++day) {
    QFile f(dataDir() + QStringLiteral("sessions/2024010%1-080000_ttyUSB0.orvs").arg(day));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(100 << 20));  // sparse: 100 MiB each
  }
  MainWindow* w = start();
  QSpinBox* cap = w->session()->spe_session_cap;
  cap->setFocus();
  cap->selectAll();
  QTest::keyClicks(cap, "1000");
  EXPECT_EQ(sessionFiles().size(), 5);
  EXPECT_TRUE(questions.isEmpty());
  QTest::keyClick(cap, Qt::Key_Return);
  EXPECT_EQ(w->session()->capMiB(), 1000);
  EXPECT_EQ(sessionFiles().size(), 5);
  EXPECT_TRUE(questions.isEmpty());

  // 200 MiB would remove the three oldest (300 MiB): refused, the old cap comes back.
  cap->selectAll();
  QTest::keyClicks(cap, "200");
  QTest::keyClick(cap, Qt::Key_Return);
  ASSERT_EQ(questions.size(), 1);
  EXPECT_TRUE(questions[0].contains(QStringLiteral("3 个会话记录"))) << questions[0].toStdString();
  EXPECT_TRUE(questions[0].contains(QStringLiteral("300.0 MiB"))) << questions[0].toStdString();
  EXPECT_EQ(sessionFiles().size(), 5);
  EXPECT_EQ(cap->value(), 1000);
  EXPECT_EQ(w->session()->capMiB(), 1000);

  // Agreed: the three oldest go, the cap stands.
  answers << 0;
  cap->selectAll();
  QTest::keyClicks(cap, "200");
  QTest::keyClick(cap, Qt::Key_Return);
  ASSERT_EQ(questions.size(), 2);
  EXPECT_EQ(w->session()->capMiB(), 200);
  EXPECT_EQ(sessionFiles(),
            QStringList({"20240104-080000_ttyUSB0.orvs", "20240105-080000_ttyUSB0.orvs"}));
}

// A session longer than an int of milliseconds (24.8 days): the total reads right and the
// slider's end is the session's end.
TEST_F(SessionReplay, ASessionLongerThanTwentyFourDaysReachesItsEnd) {
  const QString path = m_docs.path() + "/long.orvs";
  {
    orv::SessionWriter w;
    std::string error;
    ASSERT_TRUE(w.open(path.toStdString(), orv::SessionInfo{0, 115200, "ttyUSB0"}, &error));
    const uint8_t b[] = {0x55};
    w.add(orv::session::Received, 0, b, 1);
    w.add(orv::session::Received, uint64_t(30) * 24 * 3600 * 1000000, b, 1);  // 30 days
    ASSERT_TRUE(w.close(&error)) << error;
  }
  MainWindow* w = start();
  SessionControl* s = w->session();
  ASSERT_TRUE(s->startReplay(path));
  s->setPlaying(false);
  EXPECT_TRUE(s->lbl_replay_time->text().endsWith(" / 720:00:00"))
      << s->lbl_replay_time->text().toStdString();
  // The end of the slider seeks to (within one of its steps of) the end of the session.
  s->sld_replay_pos->triggerAction(QAbstractSlider::SliderToMaximum);
  ASSERT_TRUE(waitUntil([&] { return s->positionUs() > 0; }, 3000));
  EXPECT_GE(s->positionUs(), s->durationUs() - 2000) << s->positionUs();
  EXPECT_EQ(s->sld_replay_pos->value(), s->sld_replay_pos->maximum());
}

// A large file is indexed in a worker: the window stays live, the bar shows how far it got,
// "结束回放" cancels, and a second try replays.
TEST_F(SessionReplay, ALargeFileIsIndexedInTheBackgroundAndCanBeCancelled) {
  const QString path = m_docs.path() + "/large.orvs";
  {
    orv::SessionWriter w;
    std::string error;
    ASSERT_TRUE(w.open(path.toStdString(), orv::SessionInfo{0, 115200, "ttyUSB0"}, &error));
    w.setSync(false);
    std::vector<uint8_t> b(64, 0x55);
    for (uint64_t i = 0; i < 400000; ++i) w.add(orv::session::Received, i * 100, b.data(), 64);
    ASSERT_TRUE(w.close(&error)) << error;
  }
  SessionControl::setBackgroundIndexFrom(1 << 20);
  MainWindow* w = start();
  SessionControl* s = w->session();
  ASSERT_TRUE(s->startReplay(path));
  EXPECT_TRUE(s->isIndexing());
  EXPECT_FALSE(s->isReplaying());
  EXPECT_TRUE(s->pnl_replay->isVisible());
  EXPECT_TRUE(s->lbl_replay_file->text().contains(QStringLiteral("正在读取会话索引")));
  QTest::mouseClick(s->btn_replay_stop, Qt::LeftButton);
  EXPECT_FALSE(s->isIndexing());
  EXPECT_FALSE(s->isReplaying());
  QTest::qWait(200);
  EXPECT_FALSE(s->isReplaying());  // nothing comes back after the cancel

  ASSERT_TRUE(s->startReplay(path));
  int liveTicks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++liveTicks; });
  tick.start(5);
  ASSERT_TRUE(waitUntil([&] { return s->isReplaying(); }, 30000));
  EXPECT_GT(liveTicks, 0);  // the event loop ran while the index was read
  EXPECT_EQ(s->durationUs(), uint64_t(399999) * 100);
  SessionControl::setBackgroundIndexFrom(64LL << 20);
}

TEST_F(SessionReplay, AnUnpluggedPortEndsTheRecordingCleanly) {
  PtyPair pty;
  openOn(pty);
  MainWindow* w = window.get();
  const QString path = w->session()->recordingPath();
  ASSERT_TRUE(pty.write(QByteArray::fromHex("AAAA0102AB")));
  ASSERT_TRUE(waitUntil([&] { return w->receive().RX_BYTES == 5; }));
  pty.closeMaster();
  ASSERT_TRUE(waitUntil([&] { return !w->session()->isRecording(); }, 5000));
  EXPECT_FALSE(w->session()->lbl_session_rec->isVisibleTo(w));
  orv::SessionReader r;
  std::string error;
  ASSERT_TRUE(r.open(path.toStdString(), &error)) << error;
  EXPECT_TRUE(r.damage().empty()) << r.damage();
  ASSERT_EQ(r.blocks().size(), 1u);
  EXPECT_EQ(r.blocks()[0].length, 5u);
}

TEST_F(SessionReplay, SwitchedOffNothingIsRecorded) {
  MainWindow* w = start();
  w->session()->sSlider_session_record->setOn(false);
  PtyPair pty;
  openOn(pty);
  EXPECT_FALSE(w->session()->isRecording());
  EXPECT_TRUE(sessionFiles().isEmpty());
}

TEST_F(SessionReplay, AFileGivenAtStartOrDroppedOntoTheWindowIsReplayed) {
  StartOptions o = fastOptions();
  o.replay = kSample;
  MainWindow* w = start(o);
  EXPECT_TRUE(w->session()->isReplaying());
  EXPECT_TRUE(w->session()->pnl_replay->isVisibleTo(w));
  EXPECT_EQ(w->session()->lbl_replay_file->text(), QStringLiteral("sim-4s.orvs"));
  w->session()->stopReplay();

  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(copyOfSample("dropped.orvs"))});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &drop);
  ASSERT_TRUE(waitUntil([&] { return w->session()->isReplaying(); }))
      << messages.join(QLatin1Char(10)).toStdString();
  EXPECT_EQ(w->session()->lbl_replay_file->text(), QStringLiteral("dropped.orvs"));
}

}  // namespace
