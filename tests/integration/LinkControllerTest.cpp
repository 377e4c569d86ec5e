// The link's owner on its own, with no window: every state change is announced, a lost port
// comes back only from the lost state, and a replay and a reopen never meet.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <vector>

#include "AppState.h"
#include "LinkController.h"
#include "PtyPair.h"
#include "ReceivePath.h"

namespace {

using State = LinkController::State;

struct Host : LinkHost {
  void appendLog(const QString& text) override { log << text; }
  void reportError(const QString& text) override { errors << text; }
  QStringList log, errors;
};

/// A device path that can be pulled out and plugged in again (a link to a pty's slave side).
class Device {
 public:
  Device() : m_path(m_dir.path() + "/ttyFC") { plug(); }
  QString path() const { return m_path; }
  void plug() {
    m_pty = std::make_unique<PtyPair>();
    QFile::remove(m_path);
    QFile::link(m_pty->slavePath(), m_path);
  }
  void unplug() {
    m_pty->closeMaster();
    QFile::remove(m_path);
  }
  PtyPair& pty() { return *m_pty; }

 private:
  QTemporaryDir m_dir;
  QString m_path;
  std::unique_ptr<PtyPair> m_pty;
};

class LinkControllerAlone : public ::testing::Test {
 protected:
  void SetUp() override {
    QObject::connect(&link, &LinkController::stateChanged,
                     [this](State s) { states.push_back(s); });
    QObject::connect(&link, &LinkController::opened, [this](const QString& port, int baud) {
      opened << port + ':' + QString::number(baud);
    });
    QObject::connect(&link, &LinkController::closed, [this] { ++closed; });
  }
  std::vector<State> takeStates() { return std::exchange(states, {}); }

  Host host;
  LinkController link{&host};
  std::vector<State> states;
  QStringList opened;
  int closed = 0;
};

}  // namespace

TEST_F(LinkControllerAlone, AnnouncesEveryChangeAndReopensALostPortAtItsRate) {
  Device dev;
  ASSERT_TRUE(link.open(dev.path(), " 250000 "));
  EXPECT_EQ(takeStates(), (std::vector<State>{State::Opening, State::Open}));
  EXPECT_EQ(opened, QStringList{dev.path() + ":250000"});
  EXPECT_TRUE(link.services().Link_OK);

  dev.unplug();
  ASSERT_TRUE(waitUntil([&] { return link.state() == State::Lost; }, 5000));
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(link.services().Link_OK);
  EXPECT_TRUE(link.reopenTimer().isActive());
  dev.plug();
  ASSERT_TRUE(waitUntil([&] { return link.isOpen(); }, 5000)) << "the reopen timer brings it back";
  EXPECT_EQ(link.services().ComPort1->baudRate(), 250000);
  EXPECT_EQ(opened.size(), 2);
  EXPECT_TRUE(host.log.filter(QStringLiteral("自动打开")).size() == 1);

  // Closed on purpose: nothing to bring back.
  link.close();
  EXPECT_EQ(link.state(), State::Closed);
  EXPECT_FALSE(link.reopenTimer().isActive());
  link.reopenStep();
  EXPECT_FALSE(link.isOpen());
}

TEST_F(LinkControllerAlone, AReplayAndAReopenExcludeEachOther) {
  Device dev;
  ASSERT_TRUE(link.open(dev.path(), "115200"));
  dev.unplug();
  ASSERT_TRUE(waitUntil([&] { return link.state() == State::Lost; }, 5000));
  takeStates();

  link.beginReplay();
  EXPECT_EQ(link.state(), State::Replaying);
  EXPECT_FALSE(link.reopenTimer().isActive());
  EXPECT_TRUE(link.services().replaying());
  dev.plug();
  link.reopenStep();  // the port is back, but the replay owns the receive path
  EXPECT_EQ(link.state(), State::Replaying);
  EXPECT_FALSE(link.services().ComPort1->isOpen());

  // The user opens the link: the replay is asked to end first, then the port opens.
  int endRequests = 0;
  QObject::connect(&link, &LinkController::replayEndRequested, [&] {
    ++endRequests;
    link.endReplay();
  });
  ASSERT_TRUE(link.open(dev.path(), "115200"));
  EXPECT_EQ(endRequests, 1);
  EXPECT_FALSE(link.services().replaying());
  EXPECT_EQ(takeStates(),
            (std::vector<State>{State::Replaying, State::Lost, State::Opening, State::Open}));

  // A replay that starts while the link is open closes it on purpose: it does not come back
  // by itself when the replay ends.
  link.beginReplay();
  EXPECT_FALSE(link.services().ComPort1->isOpen());
  link.endReplay();
  EXPECT_EQ(link.state(), State::Closed);
  EXPECT_FALSE(link.reopenTimer().isActive());
}

TEST_F(LinkControllerAlone, ARateThatIsNoNumberOrAMissingPortOpensNothing) {
  struct Case {
    const char* port;
    const char* baud;
    bool reported;  // a message box (the rate) rather than a log line (the port)
  };
  Device dev;
  for (const Case c : {Case{"", "abc", true}, Case{"", "-9600", true},
                       Case{"/nonexistent/ttyX", "115200", false}}) {
    const QString port = *c.port ? QString::fromLatin1(c.port) : dev.path();
    host.errors.clear();
    host.log.clear();
    EXPECT_FALSE(link.open(port, QString::fromLatin1(c.baud))) << c.baud;
    EXPECT_EQ(link.state(), State::Closed) << c.baud;
    EXPECT_EQ(host.errors.size(), c.reported ? 1 : 0) << c.baud;
    EXPECT_EQ(host.log.isEmpty(), c.reported) << c.baud;
    EXPECT_TRUE(opened.isEmpty());
  }
}

// A line that keeps talking is read at the pump's pace (its bytes wait in the driver in
// between); a fast one is read as bytes arrive, so the driver's buffer never fills. Either way
// every byte arrives once and in order, and a byte after a pause still starts the pump.
TEST_F(LinkControllerAlone, AStreamArrivesWholeAndInOrderAtAnyRate) {
  struct Case {
    const char* name;
    int pieceBytes, pieces, gapMs;
  };
  for (const Case c : {Case{"a trickle", 12, 80, 3}, Case{"a flood", 4096, 32, 0}}) {
    Device dev;
    AppState state;
    ReceivePath receive(state);
    QList<QByteArray> chunks;
    receive.setLiveRecorder([&](const QByteArray& chunk) {
      chunks << chunk;
      return int64_t(0);
    });
    link.setReceiver(&receive);
    ASSERT_TRUE(link.open(dev.path(), "115200")) << c.name;
    QByteArray sent;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < c.pieces; ++i) {
      QByteArray piece(c.pieceBytes, Qt::Uninitialized);
      for (char& b : piece) b = char(sent.size() + (&b - piece.data()) * 7 + i);
      ASSERT_TRUE(dev.pty().write(piece)) << c.name;
      sent += piece;
      waitUntil([] { return false; }, c.gapMs);
    }
    const auto received = [&] { return chunks.join(); };
    ASSERT_TRUE(waitUntil([&] { return received().size() >= sent.size(); }, 5000)) << c.name;
    EXPECT_EQ(received(), sent) << c.name;
    // At most one read per pump step (40 ms), however many pieces came.
    EXPECT_LE(chunks.size(), t.elapsed() / 40 + 2) << c.name;

    // Quiet for a while, then one more byte: it still arrives.
    waitUntil([] { return false; }, 150);
    ASSERT_TRUE(dev.pty().write(QByteArray(1, 'z')));
    EXPECT_TRUE(waitUntil([&] { return received().endsWith('z'); }, 2000)) << c.name;
    link.close();
    link.setReceiver(nullptr);
  }
}

TEST_F(LinkControllerAlone, APortThatHangsUpWhileItsStreamIsReadIsLost) {
  Device dev;
  AppState state;
  ReceivePath receive(state);
  int64_t bytes = 0;
  receive.setLiveRecorder([&](const QByteArray& chunk) {
    bytes += chunk.size();
    return int64_t(0);
  });
  link.setReceiver(&receive);
  ASSERT_TRUE(link.open(dev.path(), "115200"));
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(dev.pty().write(QByteArray(10, 'a')));
    waitUntil([] { return false; }, 5);
  }
  ASSERT_TRUE(waitUntil([&] { return bytes == 200; }, 2000));
  dev.unplug();
  EXPECT_TRUE(waitUntil([&] { return link.state() == State::Lost; }, 5000));
  link.setReceiver(nullptr);
}

// The reopen timer lists the ports only after a device folder changed: a node or a link that
// comes or goes must be seen, and nothing else may look like a change.
TEST(DeviceFolders, SeeANodeOrLinkThatComesOrGoesAndNothingElse) {
  QTemporaryDir dir;
  const QString device = dir.path() + "/ttyFC";
  orv::DeviceFolders folders;
  EXPECT_TRUE(folders.changed(device)) << "the first look";
  EXPECT_FALSE(folders.changed(device));
  PtyPair pty;
  // Some file systems stamp times by the clock tick: a change needs a later tick to show.
  QThread::msleep(20);
  ASSERT_TRUE(QFile::link(pty.slavePath(), device));
  EXPECT_TRUE(folders.changed(device)) << "a link appeared";
  EXPECT_FALSE(folders.changed(device));
  QThread::msleep(20);
  ASSERT_TRUE(QFile::remove(device));
  EXPECT_TRUE(folders.changed(device)) << "the link went";
  EXPECT_TRUE(folders.changed(dir.path() + "/sub/ttyFC")) << "another folder is watched";
  EXPECT_FALSE(folders.changed(dir.path() + "/sub/ttyFC"));
}
