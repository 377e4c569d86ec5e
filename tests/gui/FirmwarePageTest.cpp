// The firmware page on its own: loading images and the handshake bursts' count.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include "FakeHost.h"
#include "FirmwarePage.h"
#include "FirmwareUpload.h"
#include "LinkServices.h"
#include "UiMessages.h"

namespace {

// Gives each test a page on a FakeHost, a temporary folder for images, and a handler that records
// every message of any kind. TearDown restores the previous handler.
class FirmwarePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    m_old = setMessageHandler([this](MessageKind, const QString& text) { messages << text; });
  }
  void TearDown() override { setMessageHandler(m_old); }
  // Returns the full path. The QFile closes when the function returns, so the bytes are on disk
  // before the caller loads them.
  QString writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  // Sets a chooser that returns the path instead of showing a dialog, then clicks the load button.
  // An empty path acts as a cancelled dialog.
  void loadThroughDialog(const QString& path) {
    page.setFileChooser([path] { return path; });
    page.btn_loadbinClick();
  }

  FakeHost host;
  FirmwarePage page{host};
  QTemporaryDir dir;
  QStringList messages;

 private:
  MessageHandler m_old;
};

TEST_F(FirmwarePageTest, LoadingShowsNameAndSizeAndACancelledDialogKeepsTheImage) {
  const QByteArray first(2500, '\x11');
  loadThroughDialog(writeFile("first.orv", first));
  EXPECT_EQ(page.BIN_DATA, first);
  EXPECT_EQ(page.BIN_LEN, 2500);
  EXPECT_EQ(page.BIN_NAME, "first.orv");
  EXPECT_EQ(page.lbl_binfilename->text(), QStringLiteral("固件名称：first.orv"));
  EXPECT_EQ(page.lbl_binlen->text(), QStringLiteral("固件大小：2500"));

  loadThroughDialog(QString());  // cancelled
  EXPECT_EQ(page.BIN_DATA, first);
  // A missing file leaves the first image in place. It gives the only message, since the cancel
  // before it said nothing.
  loadThroughDialog(dir.filePath("missing.orv"));
  EXPECT_EQ(page.BIN_DATA, first);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("missing.orv")) << messages[0].toStdString();

  const QByteArray second("\x01\x02\x03", 3);
  loadThroughDialog(writeFile("second.orv", second));
  EXPECT_EQ(page.BIN_DATA, second);
  EXPECT_EQ(page.lbl_binlen->text(), QStringLiteral("固件大小：3"));
  // These keep their captions.
  EXPECT_EQ(page.lbl_binname->text(), QStringLiteral("固件名称："));
  EXPECT_EQ(page.lbl_binver->text(), QStringLiteral("版本信息："));
  EXPECT_EQ(page.lbl_bintime->text(), QStringLiteral("固件信息："));
}

// 65535 × 1024 bytes is accepted and one byte more is refused with one message. A refused load
// leaves BIN_LEN at 10, because the small image is reloaded after each case.
TEST_F(FirmwarePageTest, ImageOfMoreThan65535PacketsIsRefusedAtLoad) {
  const QByteArray small(10, '\x22');
  loadThroughDialog(writeFile("small.orv", small));
  struct Case {
    qint64 size;
    bool accepted;
  } cases[] = {{65535LL * 1024, true}, {65535LL * 1024 + 1, false}};
  for (const Case& c : cases) {
    QFile f(dir.filePath("big.orv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(c.size));  // sparse: no 64 MB written
    f.close();
    messages.clear();
    EXPECT_EQ(page.loadImage(f.fileName()), c.accepted) << c.size;
    EXPECT_EQ(page.BIN_LEN, c.accepted ? c.size : 10) << c.size;
    EXPECT_EQ(messages.size(), c.accepted ? 0 : 1) << c.size;
    loadThroughDialog(writeFile("small.orv", small));
  }
}

// "写入固件" before the boot loader answered "连接飞控" says to link first, sends nothing, and
// the open dialog offers every file beside the firmware images.
TEST_F(FirmwarePageTest, WritingBeforeTheBootLoaderAnsweredSaysToLinkFirst) {
  loadThroughDialog(writeFile("fw.orv", QByteArray(100, '\x11')));
  // With Link_OK set, the serial link is up but the boot loader has not answered. The services are
  // removed right after the click so they do not outlive the test.
  LinkServices services(nullptr);
  setLinkServices(&services);
  services.Link_OK = true;
  messages.clear();
  page.btn_binupdataClick();
  setLinkServices(nullptr);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("请先点击“连接飞控”")))
      << messages[0].toStdString();
  EXPECT_FALSE(page.uploader().isRunning());
  EXPECT_FALSE(page.isBootLinked());
  // Only bootLinked() marks the boot loader as answered.
  page.bootLinked();
  EXPECT_TRUE(page.isBootLinked());
}

// A device file has no size and may never end: it is refused before anything is read.
TEST_F(FirmwarePageTest, ADeviceOrAFolderIsRefusedAsAnImage) {
  // Both /dev/zero and the temporary folder are refused with "不是普通文件", and the small image stays
  // loaded.
  const QByteArray small(10, '\x22');
  loadThroughDialog(writeFile("small.orv", small));
  for (const QString& path : {QStringLiteral("/dev/zero"), dir.path()}) {
    messages.clear();
    EXPECT_FALSE(page.loadImage(path)) << path.toStdString();
    ASSERT_EQ(messages.size(), 1) << path.toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("不是普通文件"))) << messages[0].toStdString();
    EXPECT_EQ(page.BIN_DATA, small);  // the loaded image stays
  }
}

// The first click sets state 1 and starts tmr1; the test stops it after each click and ticks by
// hand. The second click at 600 ticks does not reset the count. After 1000 ticks the state is
// still 1. The next tick clears state and count and stops the timer.
TEST_F(FirmwarePageTest, BurstsStopAThousandTicksAfterTheFirstClickEvenWhenClickedAgain) {
  auto& boot = host.state().boot;
  page.btn_linkClick();
  page.tmr1.stop();  // ticks by hand
  EXPECT_EQ(boot.BOOT_LINK_STATE, 1);
  for (int i = 0; i < 600; ++i) page.tmr1Timer();
  page.btn_linkClick();
  page.tmr1.stop();
  EXPECT_EQ(boot.BOOT_LINK_COUNT, 600);
  for (int i = 0; i < 400; ++i) page.tmr1Timer();
  EXPECT_EQ(boot.BOOT_LINK_STATE, 1);
  EXPECT_EQ(boot.BOOT_LINK_COUNT, 1000);
  page.tmr1.start();
  page.tmr1Timer();
  EXPECT_EQ(boot.BOOT_LINK_STATE, 0);
  EXPECT_EQ(boot.BOOT_LINK_COUNT, 0);
  EXPECT_FALSE(page.tmr1.isActive());
}

TEST_F(FirmwarePageTest, AnsweredHandshakeEndsAtTheNextTick) {
  auto& boot = host.state().boot;
  page.btn_linkClick();
  page.tmr1.stop();
  page.tmr1Timer();
  boot.BOOT_LINK_STATE = 2;  // the parser took the boot loader's answer
  // The timer is restarted so that isActive() being false afterwards shows this tick stopped it.
  page.tmr1.start();
  page.tmr1Timer();
  EXPECT_EQ(boot.BOOT_LINK_STATE, 0);
  EXPECT_FALSE(page.tmr1.isActive());
}

}  // namespace
