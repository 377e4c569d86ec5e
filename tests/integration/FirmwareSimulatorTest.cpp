// Whole firmware upgrades of the program against the simulator's boot loader, healthy and with
// each of its faults: what the boot loader wrote must be the image, or the run must say it
// failed.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "FirmwarePage.h"
#include "FirmwareUpload.h"
#include "MainWindowFixture.h"
#include "Marquee.h"
#include "Part.h"
#include "PtyPair.h"
#include "SimProcess.h"

namespace {

struct FaultCase {
  const char* name;
  QStringList options;
  bool succeeds;
  QString mustLog;  // a line the run must have logged ("" for none)
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FirmwareSimulator : public MainWindowFixture,
                          public ::testing::WithParamInterface<FaultCase> {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    m_packet = PACKET_TIMEOUT.load();
    // Late answers come 900 ms after their sending, well past this wait; prompt ones well
    // within it even on a busy machine.
    PACKET_TIMEOUT = 600;
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    PACKET_TIMEOUT = m_packet;
    sim.stop();
  }
  bool logHas(const QString& line) const { return logLines().contains(line); }

  SimProcess sim;
  QTemporaryDir files;

 private:
  int m_packet = 1000;
};

TEST_P(FirmwareSimulator, UpgradeWritesTheImageOrSaysItFailed) {
  const FaultCase& c = GetParam();
  ASSERT_TRUE(files.isValid());
  const QString out = files.filePath("written.orv");
  ASSERT_TRUE(sim.start(QStringList{"--image-out", out} + c.options))
      << sim.stderrText().toStdString();
  MainWindow* w = start();
  part<QComboBox>(w, "cbb_comname")->setEditText(sim.device());
  part<QComboBox>(w, "cbb_baud")->setEditText("115200");
  QTest::mouseClick(part<QToolButton>(w, "btn_link"), Qt::LeftButton);
  ASSERT_TRUE(w->Link_OK()) << messages.join('\n').toStdString();

  FirmwarePage* page = w->page<FirmwarePage>();
  QByteArray image(5000, 0);
  for (int k = 0; k < image.size(); ++k) image[k] = char((k * 13 + 7) & 0xFF);
  const QString in = files.filePath("fw.orv");
  QFile f(in);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(image);
  f.close();
  ASSERT_TRUE(page->loadImage(in));

  // The handshake fills both labels from the boot loader's answer.
  QTest::mouseClick(page->btn_link, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return logHas(QStringLiteral("连接飞控成功!!!")); }, 5000));
  ASSERT_TRUE(waitUntil([&] { return w->state().boot.BOOT_LINK_STATE == 0; }, 5000));
  EXPECT_EQ(page->lbl_boardinfo->text(), QStringLiteral("硬件信息：ORVEX-FC-407"));
  EXPECT_EQ(page->lbl_bootinfo->text(), QStringLiteral("BOOT信息：BOOT-V1.20"));

  QTest::mouseClick(page->btn_binupdata, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !page->uploader().isRunning(); }, 60000))
      << logLines().join('\n').toStdString();
  const QString ok = QStringLiteral("【固件升级成功！！！】");
  if (!c.mustLog.isEmpty()) {
    EXPECT_TRUE(logHas(c.mustLog)) << logLines().join('\n').toStdString();
  }
  if (c.succeeds) {
    EXPECT_TRUE(logHas(ok)) << logLines().join('\n').toStdString();
    // The banner holds the last line: the result, not the figures of the run.
    EXPECT_EQ(part<Marquee>(w, "RzMarqueeStatus1")->caption(), ok);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(out); }, 5000));
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), image);
  } else {
    EXPECT_FALSE(logHas(ok));
    EXPECT_EQ(logLines().last(), QStringLiteral("通信出错，请重试！"));
    EXPECT_FALSE(QFile::exists(out));
  }
}

const QString kRetry0 = QStringLiteral("通信出错，请重试！【未收到校验-重试0】");

INSTANTIATE_TEST_SUITE_P(
    BootLoader, FirmwareSimulator,
    ::testing::Values(
        FaultCase{"healthy", {}, true, QStringLiteral("第4帧发送成功！")},
        // Seed 3 spares the erase answer and spoils the first packet's (the erase has no retry).
        FaultCase{"dropped_acks", {"--ack-drop", "0.3", "--seed", "3"}, true, kRetry0},
        FaultCase{"late_acks", {"--ack-late", "900"}, true, kRetry0},
        FaultCase{"corrupted_acks",
                  {"--ack-corrupt", "0.3", "--seed", "3"},
                  true,
                  QStringLiteral("第0帧校验失败！")},
        FaultCase{"wrong_crc_packet", {"--packet-corrupt", "2"}, true, kRetry0},
        FaultCase{"late_ack_then_spoilt_resend",
                  {"--ack-late", "900", "--ack-late-at", "2:1,2:2", "--packet-corrupt", "2:2",
                   "--crc-reply", "computed"},
                  true,
                  QStringLiteral("第2帧校验失败！")},
        FaultCase{"unplug", {"--unplug-at-packet", "2"}, false, QStringLiteral("第1帧发送成功！")}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
