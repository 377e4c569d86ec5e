// The basic terminal over a real pseudo-terminal: bytes from the peer reach the receive view
// through the receive pump, and the send slots put their bytes on the line.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "AnsiCodec.h"
#include "AppendOnlyView.h"
#include "MainWindowFixture.h"
#include "NumericEdit.h"
#include "PageControl.h"
#include "Part.h"
#include "PtyPair.h"
#include "TerminalPage.h"

namespace {

class TerminalLink : public MainWindowFixture {
 protected:
  void openOn(PtyPair& pty) {
    MainWindow* w = start();
    part<QComboBox>(w, "cbb_comname")->setEditText(pty.slavePath());
    part<QComboBox>(w, "cbb_baud")->setEditText("115200");
    QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
    ASSERT_TRUE(w->Link_OK()) << messages.join('\n').toStdString();
    page = w->page<TerminalPage>();
  }
  void showTab(const QString& caption) {
    PageControl* pc = part<PageControl>(window, "RzPageControl_form");
    for (int i = 0; i < pc->count(); ++i)
      if (pc->tabText(i) == caption) pc->setCurrentIndex(i);
    ASSERT_EQ(window->activeTabCaption(), caption);
  }
  /// Writes bytes as the peer and waits until the pump has read them all.
  void receive(PtyPair& pty, const QByteArray& b) {
    const int32_t before = window->receive().RX_BYTES;
    ASSERT_TRUE(pty.write(b));
    ASSERT_TRUE(waitUntil([&] { return window->receive().RX_BYTES >= before + b.size(); }, 10000));
  }
  QString shown() const { return page->edt_rx1->text(); }
  static QByteArray bytes(std::initializer_list<int> b) {
    QByteArray out;
    for (int v : b) out.append(static_cast<char>(v));
    return out;
  }
  TerminalPage* page = nullptr;
};

TEST_F(TerminalLink, ReceivedBytesReachTheViewOnlyWhileItIsShownOrAlwaysOn) {
  PtyPair pty;
  openOn(pty);
  showTab(QStringLiteral("基本收发"));
  receive(pty, bytes({0xAA, 0xAA, 0x01, 0x02, 0x05}));
  ASSERT_TRUE(waitUntil([&] { return shown() == "AAAA010205"; }, 10000)) << shown().toStdString();

  showTab(QStringLiteral("数据波形"));
  receive(pty, bytes({0x11, 0x22}));
  showTab(QStringLiteral("基本收发"));
  receive(pty, bytes({0x33}));
  ASSERT_TRUE(waitUntil([&] { return shown().size() > 10; }, 10000));
  EXPECT_EQ(shown(), "AAAA01020533");  // 11 22 never appear

  page->chk_rx1_on->setChecked(true);
  showTab(QStringLiteral("数据波形"));
  receive(pty, bytes({0x44}));
  ASSERT_TRUE(waitUntil([&] { return shown().endsWith("44"); }, 10000)) << shown().toStdString();
}

TEST_F(TerminalLink, TextSplitBetweenReadsIsShownWholeAndAlwaysAtTheEnd) {
  PtyPair pty;
  openOn(pty);
  showTab(QStringLiteral("基本收发"));
  page->rdb_commrx1chr->setChecked(true);
  const QByteArray zh = orv::toAnsi(QStringLiteral("收到中文"));
  receive(pty, "A:" + zh.left(4));  // the second character is cut after its first byte
  ASSERT_TRUE(waitUntil([&] { return !shown().isEmpty(); }, 10000));
  // The user clicks into the middle of the history; new text still lands at the end.
  QTest::mouseClick(page->edt_rx1->viewport(), Qt::LeftButton, {}, QPoint(8, 8));
  receive(pty, zh.mid(4) + "\r\n");
  ASSERT_TRUE(waitUntil([&] { return shown().endsWith("\r\n"); }, 10000));
  EXPECT_EQ(shown(), QStringLiteral("A:收到中文\r\n"));
}

TEST_F(TerminalLink, SlotsSendHexOrTextAndAutoSendRepeatsSlotOne) {
  PtyPair pty;
  openOn(pty);
  page->setSlotText(2, "AA AF 01");
  QTest::mouseClick(page->btn_commtx[1], Qt::LeftButton);
  EXPECT_EQ(pty.read(3, 3000), bytes({0xAA, 0xAF, 0x01}));
  page->rdb_commtxchr[1]->setChecked(true);
  QTest::mouseClick(page->btn_commtx[1], Qt::LeftButton);
  EXPECT_EQ(pty.read(8, 3000), QByteArray("AA AF 01"));
  page->setSlotText(3, "line 1\nline 2");
  page->rdb_commtxchr[2]->setChecked(true);
  QTest::mouseClick(page->btn_commtx[2], Qt::LeftButton);
  EXPECT_EQ(pty.read(14, 3000), QByteArray("line 1\r\nline 2"));

  page->setSlotText(1, "5A");
  page->Edit_commtx1time->setValue(20);
  page->ckb_commtx1autosend->click();
  EXPECT_EQ(pty.read(3, 5000), QByteArray("\x5A\x5A\x5A"));
  page->ckb_commtx1autosend->click();
}

TEST_F(TerminalLink, AutoSendOnAClosedLinkLogsOneCountedLine) {
  start();
  page = window->page<TerminalPage>();
  page->setSlotText(1, "01");
  page->Edit_commtx1time->setValue(1);
  page->ckb_commtx1autosend->click();
  const QString failed = QStringLiteral("发送失败,请检查串口!!");
  ASSERT_TRUE(waitUntil([&] { return logLines().last().startsWith(failed + " (×2"); }, 10000));
  ASSERT_TRUE(
      waitUntil([&] { return logLines().last().size() > (failed + " (×99)").size(); }, 20000));
  page->ckb_commtx1autosend->click();
  const QStringList log = logLines();
  EXPECT_EQ(log.count(failed), 0);
  EXPECT_EQ(log.filter(failed).size(), 1) << log.join('\n').toStdString();
}

// Sent bytes reach the view through the link's own send path, in their colour, between the
// received bytes in the order they went and came; with the box unticked they stay out.
TEST_F(TerminalLink, SentBytesAreShownInTheirColourBetweenReceivedOnes) {
  PtyPair pty;
  openOn(pty);
  showTab(QStringLiteral("基本收发"));
  page->setSlotText(1, "AA AF 01");
  QTest::mouseClick(page->btn_commtx[0], Qt::LeftButton);
  ASSERT_EQ(pty.read(3, 3000), bytes({0xAA, 0xAF, 0x01}));
  receive(pty, bytes({0x10}));
  ASSERT_TRUE(waitUntil([&] { return shown() == "10"; }, 10000)) << shown().toStdString();

  page->chk_rx1_showtx->setChecked(true);
  QTest::mouseClick(page->btn_commtx[0], Qt::LeftButton);
  ASSERT_EQ(pty.read(3, 3000), bytes({0xAA, 0xAF, 0x01}));
  receive(pty, bytes({0x20, 0x21}));
  ASSERT_TRUE(waitUntil([&] { return shown() == "10AAAF012021"; }, 10000)) << shown().toStdString();
  AppendOnlyView* view = page->edt_rx1;
  for (qsizetype i = 0; i < view->length(); ++i) {
    const bool sent = i >= 2 && i < 8;
    EXPECT_EQ(view->colourAt(i), sent ? TerminalPage::kSentColour : QColor()) << i;
  }
}

// Paused, the view stands still while the link keeps delivering; continuing shows everything
// that came, in order.
TEST_F(TerminalLink, PauseKeepsReceivingAndContinueShowsEverything) {
  PtyPair pty;
  openOn(pty);
  showTab(QStringLiteral("基本收发"));
  receive(pty, bytes({0x01}));
  ASSERT_TRUE(waitUntil([&] { return shown() == "01"; }, 10000));
  QTest::mouseClick(page->chk_rx1_pause, Qt::LeftButton, {}, QPoint(8, 12));  // on the box
  ASSERT_TRUE(page->chk_rx1_pause->isChecked());
  for (int v : {0x02, 0x03, 0x04}) {
    receive(pty, bytes({v}));
    window->tim_listItems1Timer();  // a status step with the bytes read
  }
  EXPECT_EQ(shown(), "01");
  QTest::mouseClick(page->chk_rx1_pause, Qt::LeftButton, {}, QPoint(8, 12));  // on the box
  EXPECT_EQ(shown(), "01020304");
}

}  // namespace
