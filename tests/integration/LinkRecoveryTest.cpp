// A transmit queue that fills up, and a port that vanishes and comes back, over real
// pseudo-terminals.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "LogPanel.h"
#include "MainWindowFixture.h"
#include "OnOffSlider.h"
#include "PtyPair.h"
#include "StatusLabel.h"

namespace {

class LinkRecovery : public MainWindowFixture {
 protected:
  void openOn(const QString& path, const QString& baud = "115200") {
    MainWindow* w = window ? window.get() : start();
    w->cbb_comname->setEditText(path);
    w->cbb_baud->setEditText(baud);
    QTest::mouseClick(w->btn_link, Qt::LeftButton);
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
    return !window->Link_OK() && window->btn_link->text() == QStringLiteral("打开连接") &&
           window->RzLabel_linktype->text() == "COM:#\rBAUD:#";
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
  EXPECT_EQ(w->btn_link->text(), QStringLiteral("断开连接"));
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
  start()->sSlider_autoreopen->setOn(false);
  openOn(dev.path(), "250000");
  MainWindow* w = window.get();
  pty->closeMaster();  // pulled out
  dev.unplug();
  ASSERT_TRUE(waitUntil([&] { return showsClosed(); }, 5000));
  EXPECT_FALSE(w->link().ComPort1->isOpen());
  EXPECT_TRUE(w->gpb_linkset->isEnabled());
  EXPECT_TRUE(logHas(QStringLiteral("已断开")));
  // Plugged in again; with the switch off nothing happens by itself.
  pty = std::make_unique<PtyPair>();
  dev.plug(*pty);
  w->reopenStep();
  EXPECT_TRUE(showsClosed());
  QTest::mouseClick(w->btn_link, Qt::LeftButton);  // one click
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
  ASSERT_TRUE(w->sSlider_autoreopen->isOn());  // on by default
  openOn(dev.path(), "250000");
  pty->closeMaster();
  dev.unplug();
  ASSERT_TRUE(waitUntil([&] { return showsClosed(); }, 5000));
  w->reopenStep();  // still gone: nothing opens, nothing is logged
  EXPECT_TRUE(showsClosed());
  w->cbb_baud->setEditText("9600");  // the rate it had counts, not what the box says now
  pty = std::make_unique<PtyPair>();
  dev.plug(*pty);
  // The program's own timer notices it.
  ASSERT_TRUE(waitUntil([&] { return w->Link_OK(); }, 10000));
  EXPECT_EQ(w->link().ComPort1->baudRate(), 250000);
  EXPECT_EQ(w->RzLabel_linktype->text(), "COM:" + dev.path() + "\rBAUD:250000");
  EXPECT_EQ(w->btn_link->text(), QStringLiteral("断开连接"));
  EXPECT_EQ(logCount(QStringLiteral("自动打开")), 1);
  ASSERT_TRUE(LinkSend("back"));
  EXPECT_EQ(pty->read(4, 3000), QByteArray("back"));
  // Closed by the user: it stays closed.
  QTest::mouseClick(w->btn_link, Qt::LeftButton);
  w->reopenStep();
  EXPECT_TRUE(showsClosed());
}

TEST_F(LinkRecovery, AutoReopenSwitchIsKept) {
  MainWindow* w = start();
  w->sSlider_autoreopen->setOn(false);
  ASSERT_TRUE(w->close());
  window.reset();
  EXPECT_FALSE(start()->sSlider_autoreopen->isOn());
}

TEST_F(LinkRecovery, PortListIsReadAfreshSorted) {
  QStringList present = {"/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyUSB2"};
  MainWindow* w = start();
  w->setPortLister([&] { return present; });
  w->cbb_comname->setEditText("/dev/mine");
  auto items = [&] {
    QStringList l;
    for (int i = 0; i < w->cbb_comname->count(); ++i) l << w->cbb_comname->itemText(i);
    return l;
  };
  w->cbb_comname->showPopup();
  w->cbb_comname->hidePopup();
  EXPECT_EQ(items(), (QStringList{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
  EXPECT_EQ(w->cbb_comname->currentText(), "/dev/mine");  // what was typed stays
  // An adapter plugged in later shows up the next time the list opens.
  present << "/dev/ttyUSB3";
  w->cbb_comname->showPopup();
  w->cbb_comname->hidePopup();
  EXPECT_EQ(items(),
            (QStringList{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB3", "/dev/ttyUSB10"}));
}

TEST_F(LinkRecovery, ScanReadsTheListAfreshAndSelectsTheFirstPortThatOpens) {
  PtyPair pty;
  QStringList present = {"/dev/orvgs-missing-1", "/dev/orvgs-missing-2"};
  MainWindow* w = start();
  w->setPortLister([&] { return present; });
  QTest::mouseClick(w->btn_comscan, Qt::LeftButton);
  EXPECT_EQ(w->cbb_comname->currentText(), QStringLiteral("无可用串口!"));
  present << pty.slavePath() << "/dev/orvgs-missing-3";  // plugged in after the start
  QTest::mouseClick(w->btn_comscan, Qt::LeftButton);
  EXPECT_EQ(w->cbb_comname->currentText(), pty.slavePath());
  EXPECT_FALSE(w->link().ComPort1->isOpen());
  // Only the first twenty entries are tried; /dev/pts/N sorts after all of these.
  present.clear();
  for (int i = 1; i <= 25; ++i) present << QStringLiteral("/dev/orvgs-missing-%1").arg(i);
  present << pty.slavePath();
  QTest::mouseClick(w->btn_comscan, Qt::LeftButton);
  ASSERT_EQ(w->cbb_comname->itemText(25), pty.slavePath());
  EXPECT_EQ(w->cbb_comname->currentText(), QStringLiteral("无可用串口!"));
}

}  // namespace
