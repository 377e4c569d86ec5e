// The basic send/receive page on its own: what the capture appends, its settings file, the
// share of the send slots, the auto-send interval and saving what was received.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>

#include "AnsiCodec.h"
#include "FakeHost.h"
#include "NumericEdit.h"
#include "TerminalPage.h"
#include "UiMessages.h"

namespace {

// Builds raw bytes from int literals; each value is cast to char, so 0xAA lands in the array as
// the single byte AA.
QByteArray bytes(std::initializer_list<int> b) {
  QByteArray out;
  for (int v : b) out.append(static_cast<char>(v));
  return out;
}

// Yields "<missing>" instead of an empty array when the file cannot be opened, so a missing file
// never equals an expected empty content.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class TerminalPageTest : public ::testing::Test {
 protected:
  // Each test gets a fresh page on FakeHost; reopen and some tests replace it to read back the
  // settings file.
  TerminalPageTest() { page = std::make_unique<TerminalPage>(host); }
  // Feeds bytes the way the port does, through rawCapture with a pointer and a length.
  void capture(const QByteArray& b) {
    page->rawCapture(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
  }
  // The capture appends to RX1_TEXT in the host's shared state, the buffer the status step takes
  // text from.
  QByteArray& pending() { return host.state().RX1_TEXT; }
  /// What the status step does with the pending text.
  void flush() {
    // Appends the pending bytes to the view, then empties the buffer so the next flush does not
    // show them twice.
    page->edt_rx1->appendAnsi(pending());
    pending().clear();
  }
  void reopen() {
    // FormClose comes first so the old page writes its settings; the new page then reads them from
    // the same data folder.
    page->FormClose(nullptr, dummyAction);
    page = std::make_unique<TerminalPage>(host);
  }
  FakeHost host;
  std::unique_ptr<TerminalPage> page;
  int dummyAction = 0;
};

TEST_F(TerminalPageTest, CapturesOnlyWhileShownOrAlwaysOn) {
  const QString self = QStringLiteral("基本收发");
  const QString other = QStringLiteral("数据波形");
  struct {
    QString active;
    bool alwaysOn;
    bool chr;
    QByteArray in;
    QByteArray pending;
  } cases[] = {
      {self, false, false, bytes({0xAA, 0xAA, 0x01, 0x02, 0x05}), "AAAA010205"},
      {self, false, false, bytes({0x00, 0x0F, 0xF0, 0xFF}), "000FF0FF"},
      {other, false, false, bytes({0xAA, 0xAA}), ""},
      {other, true, false, bytes({0xAA, 0xAA}), "AAAA"},
      {self, false, true, "ok\r\n", "ok\r\n"},
      {other, false, true, "ok", ""},
      {other, true, true, bytes({0xE4, 0xB8}), bytes({0xE4, 0xB8})},  // half a character
  };
  // Each case starts from an empty buffer. The active caption decides whether the page counts as
  // shown; hex mode appends upper-case pairs with no spaces, character mode appends the bytes
  // unchanged, even half a multi-byte character.
  for (const auto& c : cases) {
    pending().clear();
    host.activeCaption = c.active;
    page->chk_rx1_on->setChecked(c.alwaysOn);
    (c.chr ? page->rdb_commrx1chr : page->rdb_commrx1hex)->setChecked(true);
    capture(c.in);
    EXPECT_EQ(pending(), c.pending) << c.active.toStdString() << " " << c.in.toHex().data();
  }
}

TEST_F(TerminalPageTest, HexChunksRunTogetherAndACharacterSplitBetweenChunksStaysWhole) {
  host.activeCaption = QStringLiteral("基本收发");
  capture(bytes({0xAA, 0xAA, 0x01}));
  capture(bytes({0x02, 0x05}));
  flush();
  capture(bytes({0x11}));
  flush();
  // Hex chunks join with no separator: AAAA01, then 0205, then 11.
  EXPECT_EQ(page->edt_rx1->text(), "AAAA01020511");
  // CHR: the format switch applies from the next chunk; text already shown stays.
  page->rdb_commrx1chr->setChecked(true);
  // A split after the first byte cuts the character whenever the local encoding uses more than one
  // byte for it, and the view must join the halves when the second chunk arrives.
  const QByteArray zh = orv::toAnsi(QStringLiteral("中文"));
  capture(zh.left(1));
  flush();
  capture(zh.mid(1));
  flush();
  EXPECT_EQ(page->edt_rx1->text(), QStringLiteral("AAAA01020511中文"));
}

TEST_F(TerminalPageTest, SettingsDefaultsAndRoundTripWithMultiLineSlotText) {
  // Before the first close there is no settings file, and the defaults come from the page: hex in
  // every slot, empty texts, interval 100, hex receive, both boxes off.
  EXPECT_FALSE(QFile::exists(page->settingsFile()));
  for (int k = 0; k < TerminalPage::kSlots; ++k) {
    EXPECT_TRUE(page->rdb_commtxhex[size_t(k)]->isChecked());
    EXPECT_TRUE(page->mmo_tx[size_t(k)]->toPlainText().isEmpty());
  }
  EXPECT_EQ(page->Edit_commtx1time->intValue(), 100);
  EXPECT_EQ(page->Edit_commtx1time->text(), "100");
  EXPECT_TRUE(page->rdb_commrx1hex->isChecked());
  EXPECT_FALSE(page->chk_rx1_on->isChecked());
  EXPECT_FALSE(page->ckb_commtx1autosend->isChecked());

  // setSlotText counts slots from 1 while the arrays count from 0, so rdb_commtxchr[1] is slot 2;
  // in the file TX writes 1 for hex and 0 for character, giving TX2=0.
  page->setSlotText(1, "AA AF 01");
  // Text with CR LF is written quoted with \r\n escapes, so it cannot end the key early or start a
  // false section; slot 5 has no line break and is written as it stands, backslashes included.
  page->setSlotText(2, QStringLiteral("[接收设置]\r\nRX=0\r\nTX3=0"));
  page->rdb_commtxchr[1]->setChecked(true);
  page->setSlotText(5, "C:\\dir\\n");
  page->Edit_commtx1time->setValue(12345);
  page->rdb_commrx1chr->setChecked(true);
  page->chk_rx1_on->setChecked(true);
  // click() runs the box's handler, unlike setChecked; even so, the auto-send box is not stored.
  page->ckb_commtx1autosend->click();
  bool canClose = true;
  page->FormCloseQuery(nullptr, canClose);
  // Lines end in CR LF and each section ends in a blank line; RX=0 here stands for character mode.
  EXPECT_EQ(readFile(page->settingsFile()),
            QStringLiteral("[发送设置]\r\nTX1=1\r\nTX2=0\r\nTX3=1\r\nTX4=1\r\nTX5=1\r\n"
                           "TX1STR=AA AF 01\r\nTX2STR=\"[接收设置]\\r\\nRX=0\\r\\nTX3=0\"\r\n"
                           "TX3STR=\r\nTX4STR=\r\nTX5STR=C:\\dir\\n\r\nTX1TIM=12345\r\n\r\n"
                           "[接收设置]\r\nRX=0\r\n\r\n")
                .toUtf8());

  reopen();
  EXPECT_EQ(page->slotText(1), "AA AF 01");
  EXPECT_EQ(page->slotText(2), QStringLiteral("[接收设置]\r\nRX=0\r\nTX3=0"));
  // The editor holds plain line feeds, while slotText gives back the CR LF that was set.
  EXPECT_EQ(page->mmo_tx[1]->toPlainText(), QStringLiteral("[接收设置]\nRX=0\nTX3=0"));
  EXPECT_TRUE(page->rdb_commtxchr[1]->isChecked());
  EXPECT_TRUE(page->rdb_commtxhex[2]->isChecked());
  EXPECT_EQ(page->slotText(5), "C:\\dir\\n");
  EXPECT_EQ(page->Edit_commtx1time->intValue(), 12345);
  // Read back from the file, the interval field shows 12345 with a group separator.
  EXPECT_EQ(page->Edit_commtx1time->text(), "12,345");
  EXPECT_TRUE(page->rdb_commrx1chr->isChecked());
  EXPECT_FALSE(page->chk_rx1_on->isChecked());  // neither box is stored
  EXPECT_FALSE(page->ckb_commtx1autosend->isChecked());
  EXPECT_FALSE(page->tim_autosend->isActive());
}

TEST_F(TerminalPageTest, FileWrittenByHandReadsAnyNonZeroAsTrue) {
  QDir().mkpath(host.dataDir());
  QFile f(page->settingsFile());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // LF line ends and values that are neither 0 nor 1: TX2=7 reads as hex like 1, an interval of
  // abc falls back to 100, and RX=-1 reads as hex.
  f.write(QStringLiteral("[发送设置]\nTX1=0\nTX2=7\nTX1STR=01 02\nTX1TIM=abc\n[接收设置]\nRX=-1\n")
              .toUtf8());
  f.close();
  page = std::make_unique<TerminalPage>(host);
  EXPECT_TRUE(page->rdb_commtxchr[0]->isChecked());
  EXPECT_TRUE(page->rdb_commtxhex[1]->isChecked());
  EXPECT_EQ(page->slotText(1), "01 02");
  EXPECT_EQ(page->Edit_commtx1time->intValue(), 100);
  EXPECT_TRUE(page->rdb_commrx1hex->isChecked());
}

TEST_F(TerminalPageTest, SendSlotsShareTheSpaceAboveTheReceiveSettings) {
  page->show();
  for (int pageHeight : {500, 603, 777}) {
    page->resize(1000, pageHeight);
    QApplication::processEvents();
    const int height = page->pnl_send->height();
    const int rx = page->gpb_rxset->height();
    // Worked example: a 500-pixel panel with a 100-pixel receive group gives each of the five
    // slots 80 pixels, at y = 0, 80, 160, 240 and 320.
    const int share = int(std::lround((height - rx) / 5.0));
    for (int k = 0; k < TerminalPage::kSlots; ++k) {
      EXPECT_EQ(page->gpb_tx[size_t(k)]->height(), share) << height;
      EXPECT_EQ(page->gpb_tx[size_t(k)]->y(), k * share);
    }
    // The receive group fills the panel down to its last pixel row, so rounding the share must not
    // leave a gap or overlap below it.
    EXPECT_EQ(page->gpb_rxset->geometry().bottom(), height - 1);
  }
}

TEST_F(TerminalPageTest, AutoSendTakesTheIntervalOnlyWhenTicked) {
  // 250.4 becomes an interval of 250. The field is read only when the box is ticked, so editing it
  // while sending has no effect until the box is ticked again.
  page->Edit_commtx1time->setValue(250.4);
  page->ckb_commtx1autosend->click();
  EXPECT_TRUE(page->tim_autosend->isActive());
  EXPECT_EQ(page->tim_autosend->interval(), 250);
  page->Edit_commtx1time->setValue(5);  // no effect while it runs
  EXPECT_EQ(page->tim_autosend->interval(), 250);
  page->ckb_commtx1autosend->click();
  EXPECT_FALSE(page->tim_autosend->isActive());
  page->ckb_commtx1autosend->click();
  EXPECT_EQ(page->tim_autosend->interval(), 5);
}

TEST_F(TerminalPageTest, SavesEverythingHeldAndReportsAFailedSave) {
  page->edt_rx1->appendText(QStringLiteral("AAAA0102\r\n中文"));
  const QString path = host.dataDir() + "rx.txt";
  QDir().mkpath(host.dataDir());
  // The file receives the view's text in the local ANSI encoding, with the CR LF as held.
  ASSERT_TRUE(page->saveReceived(path));
  EXPECT_EQ(readFile(path), orv::toAnsi(QStringLiteral("AAAA0102\r\n中文")));

  QStringList messages;
  MessageHandler old = setMessageHandler([&](MessageKind, const QString& t) { messages << t; });
  // A folder path cannot be opened as a file, so the save fails; exactly one message starting with
  // 保存接收失败 is raised, and the view keeps its text.
  EXPECT_FALSE(page->saveReceived(host.dataDir()));  // a folder cannot be written as a file
  setMessageHandler(old);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("保存接收失败"))) << messages[0].toStdString();
  EXPECT_EQ(page->edt_rx1->text(), QStringLiteral("AAAA0102\r\n中文"));  // nothing lost
}

// The view options, chunk by chunk as the port delivers them, through the page's own status
// step. Time stamps are shown here as [T].
TEST_F(TerminalPageTest, ViewOptionsShapeTheReceivedTextChunkByChunk) {
  // With breaks on, a line break goes before AA AF or AA AA except at the very start. An AA at a
  // chunk's end waits for the next chunk, and AA AA AF counts as one header. With time on, each
  // chunk starts its own stamped line; character mode applies only the stamps.
  struct Case {
    const char* name;
    bool space, breaks, time, chr;
    std::vector<QByteArray> chunks;
    QString shown;
  } cases[] = {
      {"plain", false, false, false, false, {bytes({0xAA, 0xAF, 0x01}), bytes({0x02})}, "AAAF0102"},
      {"space, across chunks",
       true,
       false,
       false,
       false,
       {bytes({0xAA, 0xAA, 0x01}), bytes({0x02})},
       "AA AA 01 02"},
      {"break before each header",
       false,
       true,
       false,
       false,
       {bytes({0x01, 0xAA, 0xAF, 0x02, 0xAA, 0xAA, 0x03})},
       "01\r\nAAAF02\r\nAAAA03"},
      {"no break at the very start",
       false,
       true,
       false,
       false,
       {bytes({0xAA, 0xAA, 0x01})},
       "AAAA01"},
      {"header split between chunks",
       false,
       true,
       false,
       false,
       {bytes({0x01, 0x02, 0xAA}), bytes({0xAF, 0x05})},
       "0102\r\nAAAF05"},
      {"a lone AA at a chunk's end",
       false,
       true,
       false,
       false,
       {bytes({0x01, 0xAA}), bytes({0x05})},
       "01AA05"},
      {"AA AA AF: one header, no second",
       false,
       true,
       false,
       false,
       {bytes({0x01}), bytes({0xAA, 0xAA, 0xAF, 0x00})},
       "01\r\nAAAAAF00"},
      {"split AA | AA AF",
       false,
       true,
       false,
       false,
       {bytes({0x01, 0xAA}), bytes({0xAA, 0xAF})},
       "01\r\nAAAAAF"},
      {"spaced frames",
       true,
       true,
       false,
       false,
       {bytes({0x01, 0xAA, 0xAF, 0x02})},
       "01\r\nAA AF 02"},
      {"time per chunk",
       false,
       false,
       true,
       false,
       {bytes({0x01, 0x02}), bytes({0x03})},
       "[T]0102\r\n[T]03"},
      {"time and a header split between chunks",
       true,
       true,
       true,
       false,
       {bytes({0x01, 0xAA}), bytes({0xAF, 0x02})},
       "[T]01\r\n[T]AA AF 02"},
      {"time, a lone AA stays with its chunk",
       false,
       true,
       true,
       false,
       {bytes({0x01, 0xAA}), bytes({0x05})},
       "[T]01AA\r\n[T]05"},
      {"CHR: time only",
       true,
       true,
       true,
       true,
       {"ok\r\n", bytes({0xAA, 0xAF})},
       "[T]ok\r\n[T]" + orv::fromAnsi(bytes({0xAA, 0xAF}))},
  };
  host.activeCaption = QStringLiteral("基本收发");
  // Stamps look like [hh:mm:ss.mmm] and a space; they are counted, then replaced with [T], so the
  // expected text does not depend on the clock.
  const QRegularExpression stampRe(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] )");
  for (const Case& c : cases) {
    // Each case starts from an empty view, so a byte held over from the case before cannot show up
    // in this one.
    page->clearReceived();
    page->chk_rx1_space->setChecked(c.space);
    page->chk_rx1_framebreak->setChecked(c.breaks);
    page->chk_rx1_time->setChecked(c.time);
    (c.chr ? page->rdb_commrx1chr : page->rdb_commrx1hex)->setChecked(true);
    for (const QByteArray& chunk : c.chunks) {
      capture(chunk);
      // A flush after every chunk, as the status step does, so chunk boundaries reach the view
      // just as they would from the port.
      page->flushPending();
    }
    QString shown = page->edt_rx1->text();
    const int stamps = int(shown.count(stampRe));
    shown.replace(stampRe, "[T]");
    EXPECT_EQ(shown, c.shown) << c.name;
    // There must be exactly one stamp per chunk when time is on, and none otherwise.
    EXPECT_EQ(stamps, c.time ? int(c.chunks.size()) : 0) << c.name;
    if (c.time) {
      EXPECT_EQ(page->edt_rx1->colourAt(0), TerminalPage::kStampColour) << c.name;
    }
  }
}

// A chunk that ends in AA and no chunk after it: the AA is shown on its own a moment later,
// not kept back for ever.
TEST_F(TerminalPageTest, AHeldHeaderByteIsShownWhenNoChunkFollows) {
  host.activeCaption = QStringLiteral("基本收发");
  page->chk_rx1_framebreak->setChecked(true);
  // The trailing AA is held back because it may start a header; without a following chunk, the
  // status step must show it after a delay.
  capture(bytes({0x01, 0xAA}));
  page->flushPending();
  EXPECT_EQ(page->edt_rx1->text(), "01");
  QElapsedTimer clock;
  clock.start();
  // Polls for up to three seconds, calling flushPending as the status step would, until the held
  // byte appears.
  while (page->edt_rx1->text() != "01AA" && clock.elapsed() < 3000) {
    QTest::qWait(10);
    page->flushPending();  // the status step
  }
  EXPECT_EQ(page->edt_rx1->text(), "01AA");
  // Once the AA has been shown, a following AF no longer makes a header, so no break is inserted.
  capture(bytes({0xAF}));  // too late to be a header with it
  page->flushPending();
  EXPECT_EQ(page->edt_rx1->text(), "01AAAF");
}

// Paused, the view stands still while bytes keep coming; what came in is held within the
// view's bound (the oldest goes, hex digits stay in pairs) and shown on continuing.
TEST_F(TerminalPageTest, PauseHoldsBytesWithinTheViewsBoundAndContinueShowsThem) {
  host.activeCaption = QStringLiteral("基本收发");
  page->edt_rx1->setKeepChars(999);  // odd: a plain cut would split a pair
  capture(bytes({0x11, 0x22}));
  page->flushPending();
  page->chk_rx1_pause->setChecked(true);
  QString expected;
  for (int i = 0; i < 700; ++i) {
    // Each chunk adds six hex digits; 700 chunks make 4200 digits, far past the bound of 999, so
    // the oldest must be dropped while paused.
    const QByteArray chunk = bytes({i & 0xFF, 0xA5, 0x0F});
    capture(chunk);
    expected += QString::fromLatin1(chunk.toHex().toUpper());
    page->flushPending();
    ASSERT_EQ(page->edt_rx1->text(), "1122") << i;
    // The pending text stays within the bound plus one eighth, whatever number of chunks arrives.
    ASSERT_LE(pending().size(), 999 + 999 / 8) << i;
  }
  page->chk_rx1_pause->setChecked(false);
  const QString shown = page->edt_rx1->text();
  EXPECT_GE(shown.size(), 999);
  // After continuing, the view ends with exactly the newest digits, and the number dropped is
  // even, so no byte is cut in half.
  EXPECT_TRUE(expected.endsWith(shown.right(999))) << shown.left(40).toStdString();
  EXPECT_EQ((expected.size() - shown.size()) % 2, 0);  // the cut fell between two bytes
  EXPECT_TRUE(page->edt_rx1->isAtBottom());
}

TEST_F(TerminalPageTest, ViewOptionsAreKeptOnceUsedAndOtherKeysStay) {
  QDir().mkpath(host.dataDir());
  QFile f(page->settingsFile());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A file holding an unknown FONT key and another section, both of which must survive the page
  // saving its own options.
  f.write(QStringLiteral("[接收设置]\r\nRX=1\r\nFONT=Consolas\r\n[其他]\r\nA=1\r\n").toUtf8());
  f.close();
  page = std::make_unique<TerminalPage>(host);
  for (QCheckBox* c : {page->chk_rx1_space, page->chk_rx1_framebreak, page->chk_rx1_time,
                       page->chk_rx1_showtx, page->chk_rx1_pause})
    EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
  page->chk_rx1_space->setChecked(true);
  page->chk_rx1_showtx->setChecked(true);
  page->chk_rx1_pause->setChecked(true);
  reopen();
  EXPECT_TRUE(page->chk_rx1_space->isChecked());
  EXPECT_FALSE(page->chk_rx1_framebreak->isChecked());
  EXPECT_FALSE(page->chk_rx1_time->isChecked());
  EXPECT_TRUE(page->chk_rx1_showtx->isChecked());
  EXPECT_FALSE(page->chk_rx1_pause->isChecked());  // a start never shows a stopped view
  const QString file = QString::fromUtf8(readFile(page->settingsFile()));
  // Only the options that were used are added, after the existing keys of the section; FRAMEBREAK,
  // never touched, is not written at all.
  EXPECT_TRUE(file.contains("FONT=Consolas\r\nHEXSPACE=1\r\nSHOWTX=1\r\n")) << file.toStdString();
  EXPECT_TRUE(file.contains("[其他]\r\nA=1")) << file.toStdString();
  EXPECT_FALSE(file.contains("FRAMEBREAK")) << file.toStdString();

  // An option turned off after use is stored as 0 rather than removed, so the next start keeps it
  // off.
  page->chk_rx1_space->setChecked(false);  // turned off again: kept as off
  reopen();
  EXPECT_FALSE(page->chk_rx1_space->isChecked());
  EXPECT_TRUE(QString::fromUtf8(readFile(page->settingsFile())).contains("HEXSPACE=0"));
}

}  // namespace
