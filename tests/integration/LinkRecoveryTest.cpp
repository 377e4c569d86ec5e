// A transmit queue that fills up, and a port that vanishes and comes back, over real
// pseudo-terminals.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "LogPanel.h"
#include "MainWindowFixture.h"
#include "NumericEdit.h"
#include "OnOffSlider.h"
#include "Part.h"
#include "PtyPair.h"
#include "SessionControl.h"
#include "StatusLabel.h"
#include "TerminalPage.h"

namespace {

class LinkRecovery : public MainWindowFixture {
 protected:
  void openOn(const QString& path, const QString& baud = "115200") {
    MainWindow* w = window ? window.get() : start();
    part<QComboBox>(w, "cbb_comname")->setEditText(path);
    part<QComboBox>(w, "cbb_baud")->setEditText(baud);
    QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
    ASSERT_TRUE(w->Link_OK()) << logLines().join('\n').toStdString();
  }
  /// Sends numbered data until the driver stops taking it and bytes wait in the program.
  QByteArray fillUntilQueued(int minQueued = 1) {
    QByteArray sent;
    for (int i = 0; i < 4000 && window->link().queuedBytes() < minQueued; ++i) {
      QByteArray chunk(4096, '\0');
      for (int k = 0; k < chunk.size(); ++k) chunk[k] = static_cast<char>((sent.size() + k) % 251);
      EXPECT_TRUE(LinkSend(chunk));
      sent += chunk;
    }
    return sent;
  }
  bool logHas(const QString& part) const {
    for (const QString& l : logLines())
      if (l.contains(part)) return true;
    return false;
  }
  int logCount(const QString& part) const {
    int n = 0;
    for (const QString& l : logLines()) n += l.contains(part) ? 1 : 0;
    return n;
  }
  bool showsClosed() const {
    return !window->Link_OK() &&
           part<QToolButton>(window, "btn_link")->text() == QStringLiteral("打开连接") &&
           part<StatusLabel>(window, "RzLabel_linktype")->text() == "COM:#\rBAUD:#";
  }
};

TEST_F(LinkRecovery, FullTransmitQueueWaitsAndLosesNothing) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  openOn(pty.slavePath());
  MainWindow* w = window.get();
  // The peer reads nothing for now.
  const QByteArray sent = fillUntilQueued();
  ASSERT_GT(w->link().queuedBytes(), 0) << "the driver never filled up";
  EXPECT_TRUE(w->link().ComPort1->isOpen());
  EXPECT_TRUE(w->Link_OK());
  EXPECT_EQ(part<QToolButton>(w, "btn_link")->text(), QStringLiteral("断开连接"));
  EXPECT_FALSE(logHas(QStringLiteral("发送失败"))) << logLines().join('\n').toStdString();
  EXPECT_FALSE(logHas(QStringLiteral("已断开")));
  // A terminal send still goes in behind, in order.
  ASSERT_TRUE(SendHexText("end of it", false));
  // The peer reads again: everything arrives, in order, and is counted once.
  const QByteArray got = pty.read(sent.size() + 9, 30000);
  ASSERT_EQ(got.size(), sent.size() + 9);
  EXPECT_TRUE(got == sent + "end of it");
  EXPECT_TRUE(waitUntil([&] { return w->link().queuedBytes() == 0; }));
  EXPECT_EQ(w->link().TX_BYTES.load(), sent.size() + 9);
  EXPECT_TRUE(w->Link_OK());
}

// A peer that stops reading while auto-send runs every millisecond: the program holds no more
// than its bound, says so once, auto-send pauses, and PID-like data still queues behind.
TEST_F(LinkRecovery, AStalledPeerAndAutoSendKeepTheBacklogBounded) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  openOn(pty.slavePath());
  MainWindow* w = window.get();
  TerminalPage* term = w->page<TerminalPage>();
  term->rdb_commtxchr[0]->setChecked(true);
  term->setSlotText(1, QString(4096, QLatin1Char('A')));
  term->Edit_commtx1time->setValue(1);
  term->ckb_commtx1autosend->click();
  ASSERT_TRUE(term->tim_autosend->isActive());
  const qint64 limit = w->link().backlogLimit();
  EXPECT_GE(limit, 1 << 20);
  // Four seconds at 4 KiB a millisecond would be 16 MiB without a bound.
  qint64 most = 0;
  for (int i = 0; i < 40; ++i) {
    QTest::qWait(100);
    most = std::max(most, w->link().queuedBytes());
  }
  EXPECT_LE(most, limit + 4096);
  EXPECT_GT(most, limit / 2);
  EXPECT_TRUE(w->link().backlogged());
  EXPECT_EQ(logCount(QStringLiteral("发送队列已满")), 1) << logLines().join('\n').toStdString();
  EXPECT_FALSE(logHas(QStringLiteral("发送失败")));
  EXPECT_TRUE(w->Link_OK());
  // Data that must not be lost is never refused.
  ASSERT_TRUE(LinkSend(QByteArray(2 << 20, 'P')));
  term->ckb_commtx1autosend->click();
  // The peer reads again: the queue drains and sending is back.
  const qint64 expect = w->link().queuedBytes();
  qint64 got = 0;
  while (got < expect) {
    const QByteArray part = pty.read(1, 5000);
    if (part.isEmpty()) break;
    got += part.size();
  }
  ASSERT_TRUE(waitUntil([&] { return w->link().queuedBytes() == 0; }, 20000));
  EXPECT_FALSE(w->link().backlogged());
  EXPECT_EQ(logCount(QStringLiteral("终端发送恢复")), 1);
}

TEST_F(LinkRecovery, CongestionDropsOnlyTheOldestStickFramesAndSaysSoOnce) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  openOn(pty.slavePath());
  MainWindow* w = window.get();
  const QByteArray sent = fillUntilQueued();
  ASSERT_GT(w->link().queuedBytes(), 0);
  QByteArray expected = sent;
  const int kSticks = 10;
  for (int i = 0; i < kSticks; ++i) {
    const QByteArray stick = QByteArray("STICK") + char('0' + i);
    ASSERT_TRUE(LinkSend(stick, SendKind::Stick));
    if (i == 4) ASSERT_TRUE(LinkSend("PID!"));  // never dropped, keeps its place
    if (i == 4) expected += "PID!";
  }
  for (int i = kSticks - LinkServices::kMaxQueuedStickFrames; i < kSticks; ++i)
    expected += QByteArray("STICK") + char('0' + i);
  ASSERT_TRUE(LinkSend("tail"));
  expected += "tail";
  EXPECT_EQ(w->link().droppedStickFrames(), kSticks - LinkServices::kMaxQueuedStickFrames);
  const QByteArray got = pty.read(expected.size(), 30000);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << got.right(80).toStdString();
  ASSERT_TRUE(waitUntil([&] { return w->link().queuedBytes() == 0; }));
  const QString line = QStringLiteral("发送队列拥堵：丢弃了%1个过时的摇杆帧")
                           .arg(kSticks - LinkServices::kMaxQueuedStickFrames);
  EXPECT_EQ(logCount(QStringLiteral("发送队列拥堵")), 1);
  EXPECT_TRUE(logLines().contains(line)) << logLines().join('\n').toStdString();
  // With room on the line stick frames go straight out.
  ASSERT_TRUE(LinkSend("STICKX", SendKind::Stick));
  EXPECT_EQ(pty.read(6, 5000), QByteArray("STICKX"));
  EXPECT_EQ(w->link().droppedStickFrames(), 0);
}

TEST_F(LinkRecovery, WriteFailureShowsTheLinkClosed) {
  PtyPair pty;
  openOn(pty.slavePath());
  MainWindow* w = window.get();
  pty.closeMaster();  // the peer is gone; the next write fails
  EXPECT_FALSE(SendHexText("AA BB", true));
  // Once from the write, once from the hex sender: one log line that counts both.
  const QString twice = LogPanel::repeatedLine(QStringLiteral("发送失败,请检查串口!!"), 2);
  EXPECT_EQ(logLines().last(), twice);
  EXPECT_FALSE(w->link().ComPort1->isOpen());
  EXPECT_TRUE(showsClosed());  // no longer shown open after the failure
  EXPECT_FALSE(LinkSend("more"));
  EXPECT_EQ(logLines().last(), twice);
}

/// A device path that can vanish and come back: a link to the current pseudo-terminal.
class ReplugPath {
 public:
  ReplugPath() : m_path(m_dir.path() + "/ttyFC") {}
  QString path() const { return m_path; }
  void plug(const PtyPair& pty) {
    QFile::remove(m_path);
    QFile::link(pty.slavePath(), m_path);
  }
  void unplug() { QFile::remove(m_path); }

 private:
  QTemporaryDir m_dir;
  QString m_path;
};

TEST_F(LinkRecovery, UnpluggedPortShowsClosedAtOnceAndOneClickReopens) {
  ReplugPath dev;
  auto pty = std::make_unique<PtyPair>();
  dev.plug(*pty);
  part<OnOffSlider>(start(), "sSlider_autoreopen")->setOn(false);
  openOn(dev.path(), "250000");
  MainWindow* w = window.get();
  pty->closeMaster();  // pulled out
  dev.unplug();
  ASSERT_TRUE(waitUntil([&] { return showsClosed(); }, 5000));
  EXPECT_FALSE(w->link().ComPort1->isOpen());
  EXPECT_TRUE(part<QGroupBox>(w, "gpb_linkset")->isEnabled());
  EXPECT_TRUE(logHas(QStringLiteral("已断开")));
  // Plugged in again; with the switch off nothing happens by itself.
  pty = std::make_unique<PtyPair>();
  dev.plug(*pty);
  w->reopenStep();
  EXPECT_TRUE(showsClosed());
  QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);  // one click
  ASSERT_TRUE(w->Link_OK());
  EXPECT_EQ(w->link().ComPort1->baudRate(), 250000);
  ASSERT_TRUE(LinkSend("ok"));
  EXPECT_EQ(pty->read(2, 3000), QByteArray("ok"));
}

TEST_F(LinkRecovery, SamePortComingBackIsReopenedAtTheSameRate) {
  ReplugPath dev;
  auto pty = std::make_unique<PtyPair>();
  dev.plug(*pty);
  MainWindow* w = start();
  ASSERT_TRUE(part<OnOffSlider>(w, "sSlider_autoreopen")->isOn());  // on by default
  openOn(dev.path(), "250000");
  pty->closeMaster();
  dev.unplug();
  ASSERT_TRUE(waitUntil([&] { return showsClosed(); }, 5000));
  w->reopenStep();  // still gone: nothing opens, nothing is logged
  EXPECT_TRUE(showsClosed());
  part<QComboBox>(w, "cbb_baud")
      ->setEditText("9600");  // the rate it had counts, not what the box says now
  pty = std::make_unique<PtyPair>();
  dev.plug(*pty);
  // The program's own timer notices it.
  ASSERT_TRUE(waitUntil([&] { return w->Link_OK(); }, 10000));
  EXPECT_EQ(w->link().ComPort1->baudRate(), 250000);
  EXPECT_EQ(part<StatusLabel>(w, "RzLabel_linktype")->text(),
            "COM:" + dev.path() + "\rBAUD:250000");
  EXPECT_EQ(part<QToolButton>(w, "btn_link")->text(), QStringLiteral("断开连接"));
  EXPECT_EQ(logCount(QStringLiteral("自动打开")), 1);
  ASSERT_TRUE(LinkSend("back"));
  EXPECT_EQ(pty->read(4, 3000), QByteArray("back"));
  // Closed by the user: it stays closed.
  QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
  w->reopenStep();
  EXPECT_TRUE(showsClosed());
}

// A port that comes back during a replay is not opened under it: live bytes would mix into
// the replayed ones. It opens once the replay ends.
TEST_F(LinkRecovery, APortThatComesBackDuringAReplayWaitsForItsEnd) {
  ReplugPath dev;
  auto pty = std::make_unique<PtyPair>();
  dev.plug(*pty);
  MainWindow* w = start();
  openOn(dev.path(), "115200");
  pty->closeMaster();
  dev.unplug();
  ASSERT_TRUE(waitUntil([&] { return showsClosed(); }, 5000));
  ASSERT_TRUE(w->session()->startReplay(QStringLiteral(ORV_TEST_DATA "/sessions/sim-4s.orvs")));
  w->session()->setPlaying(false);
  pty = std::make_unique<PtyPair>();
  dev.plug(*pty);
  QTest::qWait(1500);  // three steps of the reopen timer
  w->reopenStep();
  EXPECT_FALSE(w->Link_OK());
  EXPECT_TRUE(w->session()->isReplaying());
  w->session()->stopReplay();
  ASSERT_TRUE(waitUntil([&] { return w->Link_OK(); }, 10000));
  EXPECT_EQ(logCount(QStringLiteral("自动打开")), 1);
}

TEST_F(LinkRecovery, AutoReopenSwitchIsKept) {
  MainWindow* w = start();
  part<OnOffSlider>(w, "sSlider_autoreopen")->setOn(false);
  ASSERT_TRUE(w->close());
  window.reset();
  EXPECT_FALSE(part<OnOffSlider>(start(), "sSlider_autoreopen")->isOn());
}

TEST_F(LinkRecovery, PortListIsReadAfreshSorted) {
  QStringList present = {"/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyUSB2"};
  MainWindow* w = start();
  w->setPortLister([&] { return present; });
  part<QComboBox>(w, "cbb_comname")->setEditText("/dev/mine");
  auto items = [&] {
    QStringList l;
    for (int i = 0; i < part<QComboBox>(w, "cbb_comname")->count(); ++i)
      l << part<QComboBox>(w, "cbb_comname")->itemText(i);
    return l;
  };
  part<QComboBox>(w, "cbb_comname")->showPopup();
  part<QComboBox>(w, "cbb_comname")->hidePopup();
  EXPECT_EQ(items(), (QStringList{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
  EXPECT_EQ(part<QComboBox>(w, "cbb_comname")->currentText(), "/dev/mine");  // what was typed stays
  // An adapter plugged in later shows up the next time the list opens.
  present << "/dev/ttyUSB3";
  part<QComboBox>(w, "cbb_comname")->showPopup();
  part<QComboBox>(w, "cbb_comname")->hidePopup();
  EXPECT_EQ(items(),
            (QStringList{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB3", "/dev/ttyUSB10"}));
}

TEST_F(LinkRecovery, ScanReadsTheListAfreshAndSelectsTheFirstPortThatOpens) {
  PtyPair pty;
  QStringList present = {"/dev/orvgs-missing-1", "/dev/orvgs-missing-2"};
  MainWindow* w = start();
  w->setPortLister([&] { return present; });
  QTest::mouseClick(part<QToolButton>(w, "btn_comscan"), Qt::LeftButton);
  EXPECT_EQ(part<QComboBox>(w, "cbb_comname")->currentText(), QStringLiteral("无可用串口!"));
  present << pty.slavePath() << "/dev/orvgs-missing-3";  // plugged in after the start
  QTest::mouseClick(part<QToolButton>(w, "btn_comscan"), Qt::LeftButton);
  EXPECT_EQ(part<QComboBox>(w, "cbb_comname")->currentText(), pty.slavePath());
  EXPECT_FALSE(w->link().ComPort1->isOpen());
  // Only the first twenty entries are tried; /dev/pts/N sorts after all of these.
  present.clear();
  for (int i = 1; i <= 25; ++i) present << QStringLiteral("/dev/orvgs-missing-%1").arg(i);
  present << pty.slavePath();
  QTest::mouseClick(part<QToolButton>(w, "btn_comscan"), Qt::LeftButton);
  ASSERT_EQ(part<QComboBox>(w, "cbb_comname")->itemText(25), pty.slavePath());
  EXPECT_EQ(part<QComboBox>(w, "cbb_comname")->currentText(), QStringLiteral("无可用串口!"));
}

}  // namespace
