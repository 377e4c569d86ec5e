/*
 * Tests the camera page through the two local pipes it shares with its companion camera program. A
 * scripted companion listens on the command pipe and keeps each connection's bytes as one message.
 * A result client writes tracking results into the page's own result pipe. The fixture routes
 * message boxes into a list, builds the page over a fake host, and waits on either the status
 * label or the latest track's count. The main-window tests check the companion copy written to the
 * data folder, and that only the same user's second copy is refused without disturbing the first.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <memory>
#include <optional>

#include "CameraMessages.h"
#include "CameraPage.h"
#include "FakeHost.h"
#include "IniFile.h"
#include "MainWindowFixture.h"
#include "NumericEdit.h"
#include "OnOffSlider.h"
#include "Part.h"
#include "RadioGroup.h"

namespace {

// Wraps a byte vector, such as the output of buildTrackingResult, as a QByteArray of the same
// length. The pointer cast is needed because QByteArray takes char data.
QByteArray bytes(const std::vector<uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<int>(v.size()));
}

/// The companion's side of the pipes: collects what arrives on the command pipe, one entry
/// per connection, and sends results to the page's pipe.
class ScriptedCompanion {
 public:
  // Removes any server left under the same name so listen does not fail on an earlier run's file.
  // Each accepted socket gets its own buffer, and that buffer becomes one entry of messages only
  // on disconnect, so a message split over several reads still counts once.
  ScriptedCompanion() {
    const QString name = cameraPipeName(orv::cam::kCommandPipe);
    QLocalServer::removeServer(name);
    m_server.listen(name);
    QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
      while (QLocalSocket* s = m_server.nextPendingConnection()) {
        // Shared so that both lambdas append to the same buffer and it outlives this loop
        // iteration.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QLocalSocket::readyRead, [s, buffer] { *buffer += s->readAll(); });
        QObject::connect(s, &QLocalSocket::disconnected, [this, s, buffer] {
          *buffer += s->readAll();
          messages << *buffer;
          // Deferred deletion, because this runs inside the socket's own signal.
          s->deleteLater();
        });
      }
    });
  }
  bool listening() const { return m_server.isListening(); }
  // Spins the event loop for up to 5 s until at least n connections have closed. The count is
  // absolute, so callers pass the size seen before plus the number they expect.
  bool waitForMessages(int n) {
    return QTest::qWaitFor([&] { return messages.size() >= n; }, 5000);
  }
  // QList::value returns an empty array for index -1, so this is harmless before any message has
  // arrived.
  QByteArray last() const { return messages.value(messages.size() - 1); }

  QList<QByteArray> messages;

 private:
  QLocalServer m_server;
};

/// A client of the page's result pipe.
struct ResultClient {
  QLocalSocket socket;
  // Returns false if the page is not listening after 3 s. The retry loop after a failed accept
  // relies on this.
  bool connect() {
    socket.connectToServer(cameraPipeName(orv::cam::kResultPipe));
    return socket.waitForConnected(3000);
  }
  // Blocks until the bytes have left, so a following wait sees them on the page's side.
  void send(const QByteArray& data) {
    socket.write(data);
    socket.waitForBytesWritten(3000);
  }
};

class CameraPageTest : public ::testing::Test {
 protected:
  // Every message box becomes an entry in messageBoxes instead of a dialog; the previous handler
  // is kept for TearDown.
  void SetUp() override {
    m_oldHandler =
        setMessageHandler([this](MessageKind, const QString& text) { messageBoxes << text; });
  }
  void TearDown() override {
    // The page goes first, so anything it reports while being destroyed still lands in
    // messageBoxes rather than the real handler.
    page.reset();
    setMessageHandler(m_oldHandler);
  }
  CameraPage* makePage() {
    page = std::make_unique<CameraPage>(host);
    return page.get();
  }
  QString status() const { return page->lbl_pipiestates->text(); }
  // Matches a prefix only, because some status texts carry further detail after the fixed part.
  bool waitForStatus(const QString& prefix) {
    return QTest::qWaitFor([&] { return status().startsWith(prefix); }, 5000);
  }
  /// Feeds a result and waits until the receiver thread has taken it.
  bool sendResult(ResultClient& c, const QByteArray& data) {
    // Counts decoded messages, not bytes. The wait succeeds only once the receiver has parsed at
    // least one new result; a write carrying two results may raise the count by two.
    const quint64 before = page->latestTrack().count;
    c.send(data);
    return QTest::qWaitFor([&] { return page->latestTrack().count > before; }, 5000);
  }

  FakeHost host;
  std::unique_ptr<CameraPage> page;
  QStringList messageBoxes;

 private:
  MessageHandler m_oldHandler;
};

TEST_F(CameraPageTest, ControlsStartAtTheirDefaultsAndTheTimerRuns) {
  makePage();
  EXPECT_EQ(page->objectName(), "Form_cam");
  // Minimum and maximum alternate, so odd indices are maxima. For example, i = 3 is s1_max and
  // must start at 255, while i = 2 is s1_min and must start at 0.
  const char* names[] = {"h1_min", "h1_max", "s1_min", "s1_max", "v1_min", "v1_max",
                         "h2_min", "h2_max", "s2_min", "s2_max", "v2_min", "v2_max"};
  for (int i = 0; i < 12; ++i) {
    auto* bar = page->findChild<QSlider*>(QStringLiteral("AdvTrackBar_") + names[i]);
    ASSERT_TRUE(bar) << names[i];
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 255);
    EXPECT_EQ(bar->value(), i % 2 ? 255 : 0) << names[i];
  }
  EXPECT_FALSE(page->sSlider_obj1_by->isOn());
  EXPECT_FALSE(page->sSlider_obj2_by->isOn());
  EXPECT_EQ(page->RzRadioGroup_show->itemIndex(), 0);
  EXPECT_EQ(page->RzRadioGroup_cam_num->itemIndex(), 0);
  EXPECT_EQ(page->RzRadioGroup_fbl->itemIndex(), 0);
  EXPECT_EQ(page->RzRadioGroup_fbl->itemText(3), "1280*800");
  EXPECT_EQ(page->btn_open_cam->text(), QStringLiteral("打开摄像头"));
  EXPECT_EQ(page->btn_set_wh->text(), QStringLiteral("设置摄像头"));
  EXPECT_TRUE(page->tim_sendcommand.isActive());
  EXPECT_EQ(page->tim_sendcommand.interval(), 50);
  EXPECT_FALSE(page->serverFailed());
  // No OpenGL offscreen: the 3-D view says so instead.
  auto* notice = page->findChild<QLabel*>("lbl_scene_notice");
  ASSERT_TRUE(notice);
  EXPECT_FALSE(notice->text().isEmpty());
}

TEST_F(CameraPageTest, SettingsRoundTripInCamsetAndKeepOtherSections) {
  {
    QFile f(host.dataDir() + "RX2SET.INI");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A foreign FRAME1 section sits before CAMSET to prove that saving leaves other sections
    // alone. OBJ2-2-MAX maps to bars2[3]: (channel 2 − 1) × 2 + 1 for MAX = 3.
    f.write("[FRAME1]\r\nEnable=1\r\n[CAMSET]\r\nOBJ2-2-MAX=17\r\nOBJ1_BY=1\r\n");
  }
  makePage();
  EXPECT_EQ(page->bars2[3]->value(), 17);
  EXPECT_TRUE(page->sSlider_obj1_by->isOn());
  // No OBJ1-1-MAX key exists, so the slider keeps its default maximum of 255.
  EXPECT_EQ(page->bars1[1]->value(), 255);  // missing key: default

  page->bars1[0]->setValue(12);
  page->bars2[3]->setValue(200);
  page->sSlider_obj1_by->setOn(false);
  page->sSlider_obj2_by->setOn(true);
  page->RzRadioGroup_show->setItemIndex(2);  // not stored
  int action = 0;
  // FormClose is where the settings are saved; action is passed by reference.
  page->FormClose(nullptr, action);

  orv::IniFile ini((host.dataDir() + "RX2SET.INI").toStdString());
  EXPECT_EQ(ini.readInteger("FRAME1", "Enable", 0), 1);
  EXPECT_EQ(ini.readInteger("CAMSET", "OBJ1-1-MIN", -1), 12);
  EXPECT_EQ(ini.readInteger("CAMSET", "OBJ2-2-MAX", -1), 200);
  // A key never set is written out with its default value.
  EXPECT_EQ(ini.readInteger("CAMSET", "OBJ2-3-MAX", -1), 255);
  // Switches are stored as the strings "0" and "1".
  EXPECT_EQ(ini.readString("CAMSET", "OBJ1_BY", ""), "0");
  EXPECT_EQ(ini.readString("CAMSET", "OBJ2_BY", ""), "1");

  page.reset();
  makePage();
  EXPECT_EQ(page->bars1[0]->value(), 12);
  EXPECT_EQ(page->bars2[3]->value(), 200);
  EXPECT_TRUE(page->sSlider_obj2_by->isOn());
  // The display choice is not stored, so a new page starts at 0 again.
  EXPECT_EQ(page->RzRadioGroup_show->itemIndex(), 0);
}

TEST_F(CameraPageTest, TickSendsTheSettingsAndButtonsSendSetupAndClose) {
  ScriptedCompanion companion;
  ASSERT_TRUE(companion.listening());
  makePage();
  page->bars2[3]->setValue(200);  // target 2, 2-MAX
  page->RzRadioGroup_show->setItemIndex(1);
  page->sSlider_obj1_by->setOn(true);
  // Earlier ticks may already have sent messages carrying the old values, so the test waits for
  // one whose byte 16 reads 200.
  const int before = companion.messages.size();
  ASSERT_TRUE(companion.waitForMessages(before + 1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return companion.last()[16] == char(200); }, 3000));
  const QByteArray m = companion.last();
  // The settings message is 20 bytes: a five-byte header, then the display byte (5), bars1 (6–11),
  // target 1's switch (12), bars2 (13–18) and target 2's switch (19). bars2[3] therefore lands at
  // 13 + 3 = 16.
  ASSERT_EQ(m.size(), 20);
  EXPECT_EQ(m.left(5), QByteArray("ORV:\x01", 5));
  EXPECT_EQ(m[5], 1);   // display choice
  EXPECT_EQ(m[12], 1);  // target 1 edge optimisation
  EXPECT_TRUE(waitForStatus("write 20 Bytes"));

  // The set-up button: camera 2 at 1280*800.
  page->tim_sendcommand.stop();
  QTest::qWait(100);
  page->RzRadioGroup_cam_num->setItemIndex(2);
  page->RzRadioGroup_fbl->setItemIndex(3);
  const int n = companion.messages.size();
  page->btn_set_wh->click();
  ASSERT_TRUE(companion.waitForMessages(n + 1));
  // Camera index 2, then width 1280 as 0x05 0x00 and height 800 as 0x03 0x20, each big-endian.
  EXPECT_EQ(companion.last(), QByteArray("ORV:\x02\x02\x05\x00\x03\x20", 10));
  EXPECT_TRUE(waitForStatus("write 10 Bytes"));

  // No resolution chosen: width and height 0.
  page->RzRadioGroup_fbl->setItemIndex(-1);
  page->btn_set_wh->click();
  ASSERT_TRUE(companion.waitForMessages(n + 2));
  EXPECT_EQ(companion.last(), QByteArray("ORV:\x02\x02\0\0\0\0", 10));

  // Closing sends the close message.
  int action = 0;
  page->FormClose(nullptr, action);
  ASSERT_TRUE(companion.waitForMessages(n + 3));
  EXPECT_EQ(companion.last(), QByteArray("ORV:\xFA\x01\x02\x03", 8));
  // Read without waiting: by the time the companion holds the close message, the status already
  // shows it.
  EXPECT_EQ(status(), "write 8 Bytes");
}

TEST_F(CameraPageTest, NoCompanionIsReportedEveryTick) {
  makePage();
  // Nothing owns the command pipe.
  EXPECT_TRUE(waitForStatus(QStringLiteral("未发现发送数据连接! ")));
  page->tim_sendcommandTimer();  // and a tick after it reports the same
  EXPECT_TRUE(waitForStatus(QStringLiteral("未发现发送数据连接! ")));
}

// Hidden and unanswered, the page knocks once a second; shown, or answered, every 50 ms.
TEST_F(CameraPageTest, AHiddenPageWithoutItsCompanionTriesRarelyAndFindsOneThatStarts) {
  makePage();
  EXPECT_TRUE(waitForStatus(QStringLiteral("未发现发送数据连接! ")));
  // The page is hidden and has no companion, so the timer slows to one tick per second.
  EXPECT_EQ(page->tim_sendcommand.interval(), 1000);
  page->show();
  EXPECT_EQ(page->tim_sendcommand.interval(), 50);
  page->hide();
  EXPECT_EQ(page->tim_sendcommand.interval(), 1000);

  // The companion is created only now, after the page has already failed to find one.
  std::optional<ScriptedCompanion> companion(std::in_place);
  ASSERT_TRUE(companion->listening());
  ASSERT_TRUE(companion->waitForMessages(1));
  EXPECT_TRUE(waitForStatus("write 20 Bytes"));
  // Once answered, the rate returns to 50 ms even though the page stays hidden.
  EXPECT_EQ(page->tim_sendcommand.interval(), 50);
  EXPECT_TRUE(page->tim_sendcommand.isActive());
}

TEST_F(CameraPageTest, ResultsReachNumbersAndModel) {
  makePage();
  // With the timer stopped, the number edits change only on the explicit ticks below.
  page->tim_sendcommand.stop();
  ResultClient client;
  ASSERT_TRUE(client.connect());

  // Target 1 is at (100, 100) and target 2 at (150, 50), in a 640 × 480 scene.
  orv::cam::TrackingResult r{true, 100, 100, true, 150, 50, 640, 480};
  ASSERT_TRUE(sendResult(client, bytes(orv::cam::buildTrackingResult(r))));
  // The receiver updates latestTrack on its own; a tick copies it into the number edits.
  page->tim_sendcommandTimer();
  EXPECT_EQ(page->nbe_obj1_x->intValue(), 100);
  EXPECT_EQ(page->nbe_obj2_y->intValue(), 50);
  EXPECT_EQ(page->nbe_window_width->intValue(), 640);
  EXPECT_EQ(page->nbe_window_height->intValue(), 480);
  // 100 × 10 / 640 = 1.5625: x is scaled to 10 units across the scene width.
  EXPECT_NEAR(page->carrierPosition().x(), 100 * 10.0 / 640, 1e-5);
  // y is scaled the same way over the height and negated: −(1000 / 480) ≈ −2.083.
  EXPECT_NEAR(page->carrierPosition().y(), -(100 * 10.0 / 480), 1e-5);
  EXPECT_NEAR(page->carrierAngle(), 45.0013, 1e-3);

  // Scene width 0: numbers update, the model stays put but still turns.
  const QVector3D where = page->carrierPosition();
  r = {true, 300, 200, true, 250, 150, 0, 480};
  ASSERT_TRUE(sendResult(client, bytes(orv::cam::buildTrackingResult(r))));
  page->tim_sendcommandTimer();
  EXPECT_EQ(page->nbe_obj1_x->intValue(), 300);
  EXPECT_EQ(page->nbe_window_width->intValue(), 0);
  EXPECT_EQ(page->carrierPosition(), where);
  EXPECT_NEAR(page->carrierAngle(), -45.0013, 1e-3);

  // Two messages in one write: the newest counts.
  QByteArray two = bytes(orv::cam::buildTrackingResult({true, 1, 2, true, 1, 9, 10, 10}));
  two += bytes(orv::cam::buildTrackingResult({true, 7, 7, true, 8, 8, 10, 10}));
  // Both results arrive in one write; both are parsed, and latestTrack ends on the second.
  ASSERT_TRUE(sendResult(client, two));
  EXPECT_EQ(page->latestTrack().result.y2, 8);
  EXPECT_NEAR(page->latestTrack().angle, 135.0f, 0.01f);
}

TEST_F(CameraPageTest, ReceiverTakesTheNextClientAfterOneGoesAway) {
  makePage();
  page->tim_sendcommand.stop();
  {
    ResultClient first;
    ASSERT_TRUE(first.connect());
    // Bytes that form no message, followed by an abrupt close. The receiver must drop this client
    // without a message box and accept the next one.
    first.send("garbage that is no message at all");
    first.socket.abort();
  }
  ResultClient second;
  ASSERT_TRUE(second.connect());
  ASSERT_TRUE(sendResult(
      second, bytes(orv::cam::buildTrackingResult({true, 40, 100, true, 0, 100, 1, 1}))));
  // Target 2 sits 40 to the left of target 1 at the same y, which the page turns into 270 degrees.
  EXPECT_FLOAT_EQ(page->latestTrack().angle, 270.0f);
  EXPECT_TRUE(messageBoxes.isEmpty());
}

TEST_F(CameraPageTest, FailedAcceptIsReportedAndTheReceiverListensAgain) {
  makePage();
  page->tim_sendcommand.stop();
  // A client whose socket exists before the descriptors run out.
  const QString path = cameraPipeName(orv::cam::kResultPipe);
  // Created before the limit is lowered, so the test's own client already has its descriptor.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray p = QFile::encodeName(path);
  std::strncpy(addr.sun_path, p.constData(), sizeof(addr.sun_path) - 1);
  // No descriptor is left for the receiver's accept: waiting for the client fails.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  // dup returns the lowest free descriptor. Setting the soft limit to exactly that number leaves
  // no room for another: if 0–9 are in use, dup gives 10, and a limit of 10 allows only 0–9.
  const int lowestFree = ::dup(fd);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  rlimit tight = old;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  // The kernel completes the connection into the listen queue, but the receiver's accept has no
  // descriptor to return.
  const int connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  // The outcome is stored rather than asserted, so the limit is restored before any assertion can
  // end the test early.
  const bool reported = waitForStatus("Server 连接失败!");
  // An ASSERT failing while the limit is still tight would leave the whole test process unable to
  // open files.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
  ::close(fd);
  ASSERT_EQ(connected, 0);
  EXPECT_TRUE(reported) << status().toStdString();
  EXPECT_TRUE(messageBoxes.isEmpty());

  // The page listens again: the next client's result arrives.
  ResultClient next;
  // Retried because the receiver may still be setting up its listener again after reporting the
  // failure.
  ASSERT_TRUE(QTest::qWaitFor([&] { return next.connect(); }, 5000));
  ASSERT_TRUE(
      sendResult(next, bytes(orv::cam::buildTrackingResult({true, 1, 1, true, 2, 1, 1, 1}))));
  EXPECT_FLOAT_EQ(page->latestTrack().angle, 90.0f);
}

TEST_F(CameraPageTest, StaleSocketLeftByACrashIsRemoved) {
  // A bound socket file that nobody listens on, as a crashed copy leaves it.
  const QString path = cameraPipeName(orv::cam::kResultPipe);
  QFile::remove(path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray p = QFile::encodeName(path);
  std::strncpy(addr.sun_path, p.constData(), sizeof(addr.sun_path) - 1);
  // bind creates the socket file; closing without listen leaves a file that nobody answers. The
  // page must remove it and listen anyway.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ::close(fd);
  ASSERT_TRUE(QFile::exists(path));

  makePage();
  EXPECT_FALSE(page->serverFailed());
  EXPECT_TRUE(messageBoxes.isEmpty());
  ResultClient client;
  ASSERT_TRUE(client.connect());
  ASSERT_TRUE(
      sendResult(client, bytes(orv::cam::buildTrackingResult({true, 1, 1, true, 2, 1, 1, 1}))));
}

TEST_F(CameraPageTest, BusyCompanionNeverBlocksAndSkipsTicks) {
  // A command pipe whose owner does not accept: the kernel queue is full, so connecting
  // stays pending.
  const QString path = cameraPipeName(orv::cam::kCommandPipe);
  QFile::remove(path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray p = QFile::encodeName(path);
  std::strncpy(addr.sun_path, p.constData(), sizeof(addr.sun_path) - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  // A backlog of 0 plus the filler's connection fills the queue, so the page's connection stays
  // pending.
  ASSERT_EQ(::listen(fd, 0), 0);
  const int filler = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);

  makePage();
  page->tim_sendcommand.stop();
  page->tim_sendcommandTimer();
  // While the first message waits for its connection, a second tick must report busy instead of
  // queueing or blocking.
  page->tim_sendcommandTimer();  // returns at once: the first message is still pending
  EXPECT_EQ(status(), QStringLiteral("发送数据连接忙，本次未发送"));
  // The status is unchanged after 200 ms of event processing, so the event loop keeps running and
  // the pending send is not resolved behind the test's back.
  QTest::qWait(200);  // the event loop keeps running meanwhile
  EXPECT_EQ(status(), QStringLiteral("发送数据连接忙，本次未发送"));

  // The owner takes the queued connection, then the pending one; the message arrives whole.
  ::close(::accept(fd, nullptr, nullptr));
  int peer = -1;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // A zero-timeout select polls for the page's connection, so accept never blocks the event
        // loop the page needs to finish sending.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval tv{0, 0};
        if (::select(fd + 1, &set, nullptr, nullptr, &tv) > 0)
          peer = ::accept(fd, nullptr, nullptr);
        return peer >= 0;
      },
      5000));
  EXPECT_TRUE(waitForStatus("write 20 Bytes"));
  char buf[64];
  const ssize_t n = ::read(peer, buf, sizeof buf);
  // The full 20-byte settings message arrives in one read, not a piece of it.
  EXPECT_EQ(n, 20);
  ::close(peer);
  ::close(filler);
  ::close(fd);
  QFile::remove(path);
}

TEST_F(CameraPageTest, RealCompanionOnItsTestSceneFollowsThePageSettings) {
  // Skipped when the real companion program has not been built.
  if (!QFileInfo::exists(ORV_BINARY_DIR "/tools/cam/ORV_CAM"))
    GTEST_SKIP() << "the companion is not built (no OpenCV)";
  makePage();
  QProcess cam;
  cam.setProcessChannelMode(QProcess::MergedChannels);
  cam.start(ORV_BINARY_DIR "/tools/cam/ORV_CAM",
            {"-CAM0", "--test-scene", "--no-window", "--fps", "60"});
  ASSERT_TRUE(cam.waitForStarted(5000));
  // Before any thresholds arrive every pixel passes: the whole 320 × 240 image is one blob.
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->latestTrack().result.sceneW == 320; }, 10000))
      << cam.readAll().constData();
  // Red for target 1 (hue wrapping through 0), green for target 2.
  const int red[6] = {240, 12, 150, 255, 150, 255};
  const int green[6] = {70, 100, 150, 255, 150, 255};
  for (int i = 0; i < 6; ++i) {
    page->bars1[i]->setValue(red[i]);
    page->bars2[i]->setValue(green[i]);
  }
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto r = page->latestTrack().result;
        // 160 is the middle of the 320-wide test scene: target 1 must be found in the left half,
        // target 2 in the right.
        return r.found1 && r.found2 && r.x1 < 160 && r.x2 > 160;
      },
      10000));
  EXPECT_TRUE(waitForStatus("write 20 Bytes"));
  // The numbers follow within a tick or two.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return page->nbe_obj1_x->intValue() < 160 && page->nbe_obj2_x->intValue() > 160; },
      10000))
      << page->nbe_obj1_x->intValue() << " " << page->nbe_obj2_x->intValue();

  // The set-up message changes the image size. It goes out once no settings message of the
  // tick is still on its way (a busy pipe refuses it).
  page->tim_sendcommand.stop();
  page->RzRadioGroup_fbl->setItemIndex(1);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The label is cleared before each click so a stale busy text from an earlier try is not
        // read as this attempt's result.
        page->lbl_pipiestates->clear();
        page->btn_set_wh->click();
        return status() != QStringLiteral("发送数据连接忙，本次未发送");
      },
      10000));
  // Resolution index 1 changes the scene width the companion reports to 640.
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->latestTrack().result.sceneW == 640; }, 10000));

  // Closing the page ends the companion.
  int action = 0;
  page->FormClose(nullptr, action);
  // The close message sent by FormClose ends the companion, and it must exit with code 0.
  EXPECT_TRUE(cam.waitForFinished(10000));
  EXPECT_EQ(cam.exitCode(), 0) << cam.readAll().constData();
}

TEST_F(CameraPageTest, OpenCameraAsksForTheCompanionWithTheCameraNumber) {
  makePage();
  page->RzRadioGroup_cam_num->setItemIndex(2);
  page->btn_open_cam->click();
  page->RzRadioGroup_cam_num->setItemIndex(-1);
  page->btn_open_cam->click();  // no camera chosen: nothing happens
  // Only the first click counts. Each entry joins the request's fields with "|", ending in the
  // camera switch: index 2 gives -CAM2.
  EXPECT_EQ(host.extracted, QStringList{"EXEFILE|ORV_CAM|ORV_CAM|1|-CAM2"});
}

TEST_F(CameraPageTest, AnInstalledCompanionRunsInPlaceOfTheProgramsOwnCopy) {
  makePage();
  page->RzRadioGroup_cam_num->setItemIndex(1);
  // By default the page looks for the companion in libexec/orvgs beside the program's bin folder.
  EXPECT_TRUE(page->companionDir().endsWith("/../libexec/orvgs"))
      << page->companionDir().toStdString();
  QTemporaryDir libexec;
  const QString installed = libexec.path() + "/ORV_CAM";
  struct {
    const char* what;
    bool exists;
    bool executable;
    bool runsInstalled;
  } cases[] = {
      {"installed and executable", true, true, true},
      {"there but not executable", true, false, false},
      {"not installed", false, false, false},
  };
  for (const auto& c : cases) {
    // Removed on every pass, so a file from the previous case cannot decide this one.
    QFile::remove(installed);
    if (c.exists) {
      QFile f(installed);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("#!/bin/sh\n");
      f.close();
      // Owner permissions only; without ExeOwner the file does not count as installed.
      QFile::setPermissions(installed, c.executable
                                           ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                           : QFile::ReadOwner | QFile::WriteOwner);
    }
    page->setCompanionDir(libexec.path());
    host.ran.clear();
    host.extracted.clear();
    page->btn_open_cam->click();
    // An installed, executable companion is run directly; in every other case the program's own
    // copy is requested instead.
    EXPECT_EQ(host.ran, c.runsInstalled ? QStringList{installed + "|-CAM1"} : QStringList())
        << c.what;
    EXPECT_EQ(host.extracted,
              c.runsInstalled ? QStringList() : QStringList{"EXEFILE|ORV_CAM|ORV_CAM|1|-CAM1"})
        << c.what;
  }
}

class CameraMainWindowTest : public MainWindowFixture {};

TEST_F(CameraMainWindowTest, OpenCameraWritesTheRunnableCompanionIntoTheDataFolder) {
  if (!QFileInfo::exists(ORV_BINARY_DIR "/tools/cam/ORV_CAM"))
    GTEST_SKIP() << "the companion is not built (no OpenCV)";
  start();
  CameraPage* page = window->page<CameraPage>();
  page->RzRadioGroup_cam_num->setItemIndex(1);
  page->btn_open_cam->click();
  const QString file = dataDir() + "ORV_CAM";
  // The open request completes asynchronously, so the test waits for opened to be filled.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
  EXPECT_EQ(opened, QStringList{file + "|-CAM1"});
  QFileInfo info(file);
  ASSERT_TRUE(info.exists());
  EXPECT_TRUE(info.isExecutable());
  QFile built(ORV_BINARY_DIR "/tools/cam/ORV_CAM");
  ASSERT_TRUE(built.open(QIODevice::ReadOnly));
  // The same size as the built program: the whole binary was written out.
  EXPECT_EQ(info.size(), built.size());
  QProcess run;
  // Running --help and finding --test-scene in its output proves the written copy actually runs.
  run.start(file, {"--help"});
  ASSERT_TRUE(run.waitForFinished(10000));
  EXPECT_EQ(run.exitCode(), 0);
  EXPECT_TRUE(run.readAllStandardOutput().contains("--test-scene"));
}

TEST_F(CameraMainWindowTest, SecondCopyReportsAndEndsWithoutTouchingTheCompanion) {
  ScriptedCompanion companion;  // the first copy's camera program
  QLocalServer firstCopy;       // the first copy's result pipe
  // A leftover server file under this name would make the listen below fail, so it is removed
  // first.
  QLocalServer::removeServer(cameraPipeName(orv::cam::kResultPipe));
  ASSERT_TRUE(firstCopy.listen(cameraPipeName(orv::cam::kResultPipe)));

  window = std::make_unique<MainWindow>(fastOptions());
  EXPECT_TRUE(window->startFailed());
  // Exactly one message: the refusal, with no further message boxes.
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Server 建立失败! ")));
  EXPECT_FALSE(window->page<CameraPage>()->tim_sendcommand.isActive());
  window->close();
  window.reset();
  // Gives any late send time to arrive. The refused copy must not send the close message that
  // would end the first copy's companion.
  QTest::qWait(200);
  EXPECT_TRUE(companion.messages.isEmpty());
  // The refused copy has not removed or taken over the first copy's pipe.
  EXPECT_TRUE(firstCopy.isListening());
}

TEST_F(CameraMainWindowTest, OnlyTheSameUsersSecondCopyIsRefused) {
  // Two users' runtime folders: the first user's copy holds the pipes in the first folder.
  QTemporaryDir first, second;
  ASSERT_TRUE(first.isValid() && second.isValid());
  const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
  const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
  // XDG_RUNTIME_DIR decides which folder the pipe names point into.
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(first.path()));
  const QString firstPipe = cameraPipeName(orv::cam::kResultPipe);
  // The pipe lives directly in the runtime folder, so separate runtime folders give separate
  // pipes.
  EXPECT_EQ(QFileInfo(firstPipe).absolutePath(), first.path());
  QLocalServer firstCopy;
  ASSERT_TRUE(firstCopy.listen(firstPipe));

  struct Case {
    const char* who;
    QString runtime;
    bool refused;
  } cases[] = {{"another user", second.path(), false}, {"the same user", first.path(), true}};
  for (const Case& c : cases) {
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.runtime));
    messages.clear();
    window = std::make_unique<MainWindow>(fastOptions());
    EXPECT_EQ(window->startFailed(), c.refused)
        << c.who << ": " << messages.join('\n').toStdString();
    EXPECT_EQ(messages.size(), c.refused ? 1 : 0) << c.who;
    window->close();
    window.reset();
  }
  EXPECT_TRUE(firstCopy.isListening());
  // The variable is unset again if it was absent, rather than left set to an empty value.
  if (hadRuntime)
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
  else
    qunsetenv("XDG_RUNTIME_DIR");
}

TEST_F(CameraMainWindowTest, FirstCopyCloseSendsCloseMessage) {
  ScriptedCompanion companion;
  start();
  EXPECT_FALSE(window->startFailed());
  // A first copy starts normally with the camera page shown.
  EXPECT_TRUE(window->page<CameraPage>()->isVisible());
  window->close();
  ASSERT_TRUE(companion.waitForMessages(1));
  // Closing the main window sends the same 8-byte close message as closing the page.
  EXPECT_EQ(companion.last(), QByteArray("ORV:\xFA\x01\x02\x03", 8));
}

}  // namespace
