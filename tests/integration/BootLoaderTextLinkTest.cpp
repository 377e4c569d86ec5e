// The boot loader's handshake answer and texts through a real serial line into the main
// window: the firmware page's labels, the log and the banner.
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "Envelope.h"
#include "FirmwarePage.h"
#include "MainWindowFixture.h"
#include "Marquee.h"
#include "Part.h"
#include "PtyPair.h"

namespace {

QByteArray bytes(const std::vector<uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size()));
}

/// A boot-loader reply of function 0xF0: AA, the kind, then the text field as given.
QByteArray reply(uint8_t kind, const QByteArray& field) {
  std::vector<uint8_t> payload{0xAA, kind};
  payload.insert(payload.end(), field.begin(), field.end());
  return bytes(orv::buildDownlink(0xF0, payload));
}

class BootLoaderText : public MainWindowFixture {};

TEST_F(BootLoaderText, TextsPaddedWithNulBytesShowWithoutThem) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  MainWindow* w = openLinkOn(pty.slavePath());
  ASSERT_TRUE(w->Link_OK()) << messages.join('\n').toStdString();
  FirmwarePage* page = w->page<FirmwarePage>();
  QTest::mouseClick(page->btn_link, Qt::LeftButton);
  ASSERT_FALSE(pty.read(20, 3000).isEmpty()) << "no handshake burst";
  // Answer, hardware text and boot-loader text in one burst, short texts padded with NULs.
  struct Field {
    QByteArray board, boot;
    QString boardShown, bootShown;
  } cases[] = {
      {QByteArray("F405\0\0\0\0\0\0\0\0", 12), QByteArray("BL1.0\0\0\0\0\0", 10),
       QStringLiteral("硬件信息：F405"), QStringLiteral("BOOT信息：BL1.0")},
      {QByteArray("ORVEX-FC-407"), QByteArray("BOOT-V1.20"),
       QStringLiteral("硬件信息：ORVEX-FC-407"), QStringLiteral("BOOT信息：BOOT-V1.20")},
  };
  for (const Field& c : cases) {
    if (w->state().boot.BOOT_LINK_STATE != 1) QTest::mouseClick(page->btn_link, Qt::LeftButton);
    ASSERT_TRUE(pty.write(reply(0x00, {}) + reply(0x01, c.board) + reply(0x02, c.boot)));
    ASSERT_TRUE(waitUntil([&] { return page->lbl_bootinfo->text() == c.bootShown; }, 5000))
        << page->lbl_bootinfo->text().toStdString();
    EXPECT_EQ(page->lbl_boardinfo->text(), c.boardShown);
    EXPECT_FALSE(page->lbl_boardinfo->text().contains(QChar(0)));
    EXPECT_TRUE(logLines().contains(c.boardShown));
    EXPECT_TRUE(logLines().contains(c.bootShown));
    EXPECT_EQ(part<Marquee>(w, "RzMarqueeStatus1")->caption(), c.bootShown)
        << "the banner shows the last line";
    ASSERT_TRUE(waitUntil([&] { return w->state().boot.BOOT_LINK_STATE == 0; }, 3000));
  }
}

}  // namespace
