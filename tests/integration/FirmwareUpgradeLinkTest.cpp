// The firmware upgrade over a real serial line, with the test as the boot loader.
#include <QFile>
#include <QProgressBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "AckGuard.h"
#include "AckLinkFixture.h"
#include "BootFrames.h"
#include "Crc16.h"
#include "FcSettingsPage.h"
#include "FirmwarePage.h"
#include "FirmwareUpload.h"
#include "FlightControlPage.h"
#include "UiMessages.h"
#include "UplinkSend.h"

namespace {

/// One thing the boot loader received.
struct Received {
  enum Kind { Command, Packet, Rc, Other } kind = Other;
  uint8_t command = 0;
  int index = -1;
  QByteArray data;   // packet: the image bytes
  uint16_t crc = 0;  // packet: the CRC bytes that followed it
  bool crcMatches = false;
};

QByteArray pattern(int len, int seed) {
  QByteArray b(len, 0);
  for (int k = 0; k < len; ++k) b[k] = char((k * 31 + seed) & 0xFF);
  return b;
}

const QString kOk = QStringLiteral("【固件升级成功！！！】");
const QString kCommError = QStringLiteral("通信出错，请重试！");
QString sentText(int i) { return QStringLiteral("第%1帧发送成功！").arg(i); }
QString badText(int i) { return QStringLiteral("第%1帧校验失败！").arg(i); }
QString timeoutText(int j) {
  return QStringLiteral("通信出错，请重试！【未收到校验-重试%1】").arg(j);
}

class FirmwareLinkTest : public AckLinkFixture {
 protected:
  void SetUp() override {
    AckLinkFixture::SetUp();
    m_erase = ERASE_TIMEOUT.load();
    m_packet = PACKET_TIMEOUT.load();
    // Long enough that a healthy answer never times out on a busy machine; tests that need
    // timeouts shorten them.
    ERASE_TIMEOUT = 3000;
    PACKET_TIMEOUT = 1000;
    m_oldHandler = setMessageHandler([this](MessageKind, const QString& t) { boxes << t; });
    page = std::make_unique<FirmwarePage>(host);
    page->bootLinked();  // as after an answered "连接飞控"
    QObject::connect(page->sProgressBar_update, &QProgressBar::valueChanged,
                     [this](int v) { progress << v; });
    ASSERT_TRUE(dir.isValid());
    // A healthy boot loader unless a test says otherwise.
    onReceived = [this](const Received& r) {
      if (r.kind == Received::Command && r.command == orv::kBootErase) ack(orv::kEraseAck);
      if (r.kind == Received::Packet && r.crcMatches) ack(r.crc);
    };
  }
  void TearDown() override {
    page.reset();
    ERASE_TIMEOUT = m_erase;
    PACKET_TIMEOUT = m_packet;
    setMessageHandler(m_oldHandler);
    AckLinkFixture::TearDown();
  }

  void load(const QByteArray& image, const QString& name = "fw.orv") {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(image);
    f.close();
    ASSERT_TRUE(page->loadImage(f.fileName()));
  }

  /// Splits what the program sent into boot commands, packets with their CRC and RC frames.
  void pumpBoot() {
    const QByteArray in = pty.read(0, 100);
    rawAll += in;
    m_raw += in;
    for (;;) {
      const int start = m_raw.indexOf("\xAA\xAF");
      if (start < 0 || m_raw.size() < start + 4) break;
      const auto* p = reinterpret_cast<const uint8_t*>(m_raw.constData()) + start;
      const int avail = m_raw.size() - start;
      Received r;
      int size = 0;
      if (p[2] == 0xF0) {
        if (avail < 6) break;
        r.kind = Received::Command;
        r.command = p[4];
        size = 6;
      } else if (p[2] == 0xFA) {
        if (avail < 7) break;
        const int n = p[5] * 256 + p[6];
        if (avail < 7 + n + 2) break;
        r.kind = Received::Packet;
        r.index = p[3] * 256 + p[4];
        r.data = QByteArray(reinterpret_cast<const char*>(p) + 7, n);
        r.crc = uint16_t(p[7 + n] * 256 + p[8 + n]);
        r.crcMatches = orv::crc16Arc(p, 7 + n) == r.crc;
        size = 7 + n + 2;
      } else {
        size = p[3] + orv::kFrameOverhead;
        if (avail < size) break;
        r.kind = p[2] == 0x03 ? Received::Rc : Received::Other;
      }
      if (upgradeStarted()) strayBytes += start;  // bytes between frames
      m_raw.remove(0, start + size);
      received << r;
      if (r.kind == Received::Packet) written[r.index] = r.data;
      if (onReceived) onReceived(r);
    }
  }
  bool runUntil(const std::function<bool()>& pred, int timeoutMs = 15000) {
    return waitUntil(
        [&] {
          pumpBoot();
          return pred();
        },
        timeoutMs);
  }
  bool runEnds(int timeoutMs = 15000) {
    return runUntil([this] { return !page->uploader().isRunning(); }, timeoutMs);
  }
  QList<Received> packets() const {
    QList<Received> out;
    for (const Received& r : received)
      if (r.kind == Received::Packet) out << r;
    return out;
  }
  int sendingsOf(int index) const {
    int n = 0;
    for (const Received& r : received) n += r.kind == Received::Packet && r.index == index;
    return n;
  }
  QByteArray writtenImage() const {
    QByteArray all;
    for (const QByteArray& d : written) all += d;
    return all;
  }
  bool upgradeStarted() const {
    for (const Received& r : received)
      if (r.kind == Received::Command && r.command == orv::kBootSync) return true;
    return false;
  }
  bool sawEndCommand() const {
    for (const Received& r : received)
      if (r.kind == Received::Command && r.command == orv::kBootEnd) return true;
    return false;
  }
  /// The upgrade's lines of the log (from the sync line on).
  QStringList upgradeLog() const {
    const int from = linkHost.log.indexOf(QStringLiteral("发送同步命令。。。"));
    return from < 0 ? QStringList() : linkHost.log.mid(from);
  }

  std::unique_ptr<FirmwarePage> page;
  QByteArray rawAll;   // every byte the program sent
  int strayBytes = 0;  // bytes outside frames since the upgrade's sync command
  QTemporaryDir dir;
  QList<Received> received;
  QMap<int, QByteArray> written;  // the boot loader's flash: the last copy of each packet
  std::function<void(const Received&)> onReceived;
  QStringList boxes;
  QList<int> progress;

 private:
  QByteArray m_raw;
  int m_erase = 5000;
  int m_packet = 1000;
  MessageHandler m_oldHandler;
};

TEST_F(FirmwareLinkTest, ImageOf2500BytesGoesOutAsThreePacketsWithProgressAndRcFramesHeld) {
  // The flight-control page sends its RC frames all along, except while the upgrade runs.
  FlightControlPage control(host);
  host.flyControl = true;
  const QByteArray image = pattern(2500, 5);
  load(image);
  ASSERT_TRUE(runUntil([this] {
    return std::any_of(received.begin(), received.end(),
                       [](const Received& r) { return r.kind == Received::Rc; });
  }));
  // The erase is answered once the page has had a tick to hold its frame back.
  const QString held = QStringLiteral("固件升级进行中，遥控数据暂停发送");
  bool eraseSeen = false;
  onReceived = [this, &eraseSeen](const Received& r) {
    if (r.kind == Received::Command && r.command == orv::kBootErase) eraseSeen = true;
    if (r.kind == Received::Packet && r.crcMatches) ack(r.crc);
  };
  page->btn_binupdata->click();
  bool erased = false;
  ASSERT_TRUE(runUntil([&] {
    if (eraseSeen && !erased && linkHost.log.contains(held)) {
      erased = true;
      ack(orv::kEraseAck);
    }
    return erased && !page->uploader().isRunning();
  }));
  ASSERT_TRUE(runUntil([this] { return received.last().kind == Received::Rc; }));

  // What went on the wire, in order: sync three times, erase, packets, end; no RC frame.
  QStringList order;
  bool upgrading = false;
  for (const Received& r : received) {
    if (r.kind == Received::Command && r.command == orv::kBootSync) upgrading = true;
    if (!upgrading) continue;
    if (r.kind == Received::Command) order << QString::number(r.command, 16);
    if (r.kind == Received::Packet) order << QStringLiteral("p%1").arg(r.index);
    if (r.kind == Received::Rc) order << "rc";
    if (r.kind == Received::Command && r.command == orv::kBootEnd) break;
  }
  EXPECT_EQ(order.join(' '), "88 88 88 a0 p0 p1 p2 aa");
  const QList<Received> sent = packets();
  ASSERT_EQ(sent.size(), 3);
  EXPECT_EQ(sent[0].data.size(), 1024);
  EXPECT_EQ(sent[2].data.size(), 452);
  for (const Received& r : sent) EXPECT_TRUE(r.crcMatches) << r.index;
  EXPECT_EQ(writtenImage(), image);
  // The bar shows the whole image written when the success message comes.
  EXPECT_EQ(progress, (QList<int>{33, 66, 100, 0, 100}));
  EXPECT_EQ(boxes, QStringList{QStringLiteral("固件升级成功！！！")});

  EXPECT_EQ(linkHost.log.count(held), 1);
  QStringList log = upgradeLog();
  log.removeAll(held);
  ASSERT_GE(log.size(), 9);
  EXPECT_EQ(log[0], QStringLiteral("发送同步命令。。。"));
  EXPECT_EQ(log[1],
            QStringLiteral("固件大小：2500字节（3包），CRC：0x%1")
                .arg(QString::number(orv::crc16Arc(reinterpret_cast<const uint8_t*>(image.data()),
                                                   size_t(image.size())),
                                     16)
                         .toUpper()
                         .rightJustified(4, '0')));
  EXPECT_EQ(log.mid(2, 5), (QStringList{QStringLiteral("固件升级开始，发送擦除命令。。。"),
                                        QStringLiteral("芯片擦除成功，开始传输固件。。。"),
                                        sentText(0), sentText(1), sentText(2)}));
  // The figures come before the result: the banner holds the last line, the result.
  ASSERT_EQ(log.size(), 9) << log.join('\n').toStdString();
  EXPECT_TRUE(log[7].startsWith(QStringLiteral("用时")) && log[7].contains("KB/s"))
      << log[7].toStdString();
  EXPECT_EQ(log[8], kOk);
}

TEST_F(FirmwareLinkTest, LinkBurstsStopWhileAnUpgradeRuns) {
  load(pattern(3000, 3));
  page->btn_link->click();  // nobody answers: the bursts go on
  ASSERT_TRUE(runUntil([this] { return rawAll.contains(QByteArray(20, '\xAA')); }));
  page->btn_binupdata->click();
  EXPECT_FALSE(page->tmr1.isActive());
  EXPECT_EQ(host.state().boot.BOOT_LINK_STATE, 0);
  // A click on "连接飞控" in the middle of the run is refused.
  ASSERT_TRUE(runUntil([this] { return packets().size() >= 1; }));
  page->btn_link->click();
  EXPECT_FALSE(page->tmr1.isActive());
  EXPECT_TRUE(linkHost.log.contains(QStringLiteral("固件升级进行中，不能连接飞控")));
  ASSERT_TRUE(runEnds());
  ASSERT_TRUE(upgradeLog().contains(kOk)) << upgradeLog().join('\n').toStdString();
  EXPECT_EQ(strayBytes, 0) << "handshake bursts between the upgrade's frames";
  EXPECT_EQ(writtenImage(), pattern(3000, 3));
  // Once the run is over, linking works again.
  page->btn_link->click();
  EXPECT_TRUE(page->tmr1.isActive());
  page->tmr1.stop();
}

TEST_F(FirmwareLinkTest, EraseReplyDecidesWhetherPacketsFollow) {
  struct Case {
    const char* name;
    int reply;  // −1: none
    QString line;
  } cases[] = {
      {"A0A0", 0xA0A0, QStringLiteral("芯片擦除成功，开始传输固件。。。")},
      {"00A0", 0x00A0, QStringLiteral("应答出错，请重试！！！")},
      {"none", -1, QStringLiteral("通信出错，请重试！【未收到应答】")},
  };
  load(pattern(100, 1));
  ERASE_TIMEOUT = 1000;
  for (const Case& c : cases) {
    received.clear();
    linkHost.log.clear();
    onReceived = [this, &c](const Received& r) {
      if (r.kind == Received::Command && r.command == orv::kBootErase && c.reply >= 0)
        ack(uint16_t(c.reply));
      if (r.kind == Received::Packet) ack(r.crc);
    };
    page->btn_binupdata->click();
    ASSERT_TRUE(runEnds()) << c.name;
    EXPECT_TRUE(linkHost.log.contains(c.line)) << c.name;
    EXPECT_EQ(packets().size(), c.reply == 0xA0A0 ? 1 : 0) << c.name;
    EXPECT_EQ(sawEndCommand(), c.reply == 0xA0A0) << c.name;
  }
  EXPECT_TRUE(boxes.isEmpty() || boxes == QStringList{QStringLiteral("固件升级成功！！！")});
}

TEST_F(FirmwareLinkTest, APacketIsSentAtMostSixTimes) {
  struct Case {
    const char* name;
    int answeredSending;  // the sending of packet 0 that gets the right answer; 0: none
    bool wrongValues;     // the other sendings get a wrong value instead of no answer
  } cases[] = {
      {"sixth of timeouts", 6, false}, {"sixth of mismatches", 6, true}, {"never", 0, false}};
  load(pattern(1500, 2));
  PACKET_TIMEOUT = 500;
  for (const Case& c : cases) {
    received.clear();
    written.clear();
    linkHost.log.clear();
    boxes.clear();
    onReceived = [this, &c](const Received& r) {
      if (r.kind == Received::Command && r.command == orv::kBootErase) ack(orv::kEraseAck);
      if (r.kind != Received::Packet) return;
      if (r.index != 0 || sendingsOf(0) == c.answeredSending)
        ack(r.crc);
      else if (c.wrongValues)
        ack(r.crc ^ 0x0101);
    };
    page->btn_binupdata->click();
    ASSERT_TRUE(runEnds(30000)) << c.name;
    EXPECT_EQ(sendingsOf(0), 6) << c.name;
    const QStringList log = upgradeLog();
    if (c.wrongValues) {
      EXPECT_EQ(log.count(badText(0)), 5) << c.name;
    }
    for (int j = 0; j < 5 && !c.wrongValues; ++j)
      EXPECT_TRUE(log.contains(timeoutText(j))) << c.name << " " << j;
    if (c.answeredSending) {
      EXPECT_TRUE(log.contains(sentText(0))) << c.name;
      EXPECT_TRUE(log.contains(kOk)) << c.name;
      EXPECT_EQ(writtenImage(), pattern(1500, 2)) << c.name;
    } else {
      EXPECT_TRUE(log.contains(timeoutText(5))) << c.name;
      EXPECT_EQ(log.last(), kCommError) << c.name;
      EXPECT_EQ(boxes, QStringList{kCommError}) << c.name;
      EXPECT_FALSE(sawEndCommand()) << c.name;
      EXPECT_EQ(sendingsOf(1), 0) << c.name;
    }
  }
}

// A slow boot loader answers the first sending of packet 1 after the wait ran out; the resend
// arrives spoilt and is written over the good copy. The late answer must not count for the
// resend, or packet 2 would be blamed for the spoilt answer and the run would end in success
// with a bad packet in flash.
TEST_F(FirmwareLinkTest, LateAnswerOfAnEarlierSendingDoesNotCountForTheResend) {
  const QByteArray image = pattern(3000, 9);
  load(image);
  onReceived = [this](const Received& r) {
    if (r.kind == Received::Command && r.command == orv::kBootErase) ack(orv::kEraseAck);
    if (r.kind != Received::Packet) return;
    if (r.index != 1) return ack(r.crc);
    const int sending = sendingsOf(1);
    if (sending == 1) return;  // answered late, when the second copy comes in
    if (sending == 2) {
      written[1][0] = char(written[1][0] ^ 0x5A);  // arrived spoilt, written anyway
      ack(r.crc);                                  // the late answer to the first copy
      const uint16_t spoilt = orv::crc16Arc(reinterpret_cast<const uint8_t*>(r.data.data()), 1);
      QTimer::singleShot(PACKET_TIMEOUT.load() / 2, [this, spoilt] { ack(spoilt); });
      return;
    }
    ack(r.crc);
  };
  page->btn_binupdata->click();
  ASSERT_TRUE(runEnds());
  const QStringList log = upgradeLog();
  EXPECT_EQ(sendingsOf(1), 3);
  EXPECT_TRUE(log.contains(badText(1))) << log.join('\n').toStdString();
  EXPECT_FALSE(log.contains(badText(2)));
  EXPECT_TRUE(log.contains(kOk));
  EXPECT_EQ(writtenImage(), image);
}

TEST_F(FirmwareLinkTest, NoImageOrAnEmptyImageIsRefusedAndNothingIsSent) {
  page->btn_binupdata->click();
  load(QByteArray(), "empty.orv");
  page->btn_binupdata->click();
  EXPECT_FALSE(page->uploader().isRunning());
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_TRUE(boxes[0].contains(QStringLiteral("未载入固件")));
  EXPECT_TRUE(boxes[1].contains(QStringLiteral("为空")));
  EXPECT_TRUE(pty.read(1, 300).isEmpty());
  EXPECT_FALSE(linkHost.log.contains(kOk));

  // With the link closed the button does nothing at all.
  services->Link_OK = false;
  load(pattern(10, 3));
  page->btn_binupdata->click();
  EXPECT_EQ(boxes.size(), 2);
  EXPECT_FALSE(page->uploader().isRunning());
}

TEST_F(FirmwareLinkTest, UpgradeAndPidUploadRefuseEachOther) {
  FcSettingsPage settings(host);
  load(pattern(2048, 4));
  bool answer = false;  // hold the upgrade at packet 0 until the PID write was tried
  onReceived = [this, &answer](const Received& r) {
    if (r.kind == Received::Command && r.command == orv::kBootErase) ack(orv::kEraseAck);
    if (r.kind == Received::Packet && answer) ack(r.crc);
  };
  PACKET_TIMEOUT = 2000;
  page->btn_binupdata->click();
  ASSERT_TRUE(runUntil([this] { return !packets().isEmpty(); }));
  const QuestionHandler old =
      setQuestionHandler([](const QString&, const QStringList&, int) { return 0; });
  settings.btn_write_set->click();
  setQuestionHandler(old);
  EXPECT_FALSE(settings.uploader().isRunning());
  EXPECT_TRUE(linkHost.log.contains(QStringLiteral("固件升级正在进行，暂不能写入PID参数")));
  answer = true;
  ack(packets().last().crc);
  ASSERT_TRUE(runEnds());
  EXPECT_TRUE(linkHost.log.contains(kOk));

  // The other way round: a PID upload holds the pair.
  ASSERT_TRUE(ackGuard().tryAcquire(AckUser::PidUpload));
  boxes.clear();
  received.clear();
  page->btn_binupdata->click();
  EXPECT_FALSE(page->uploader().isRunning());
  EXPECT_EQ(boxes.size(), 1);
  ackGuard().release(AckUser::PidUpload);
  EXPECT_TRUE(pty.read(1, 300).isEmpty());
}

TEST_F(FirmwareLinkTest, ImageLoadedDuringARunDoesNotChangeWhatTheRunSends) {
  const QByteArray first = pattern(2500, 6);
  load(first);
  bool swapped = false;
  onReceived = [&](const Received& r) {
    if (r.kind == Received::Command && r.command == orv::kBootErase) ack(orv::kEraseAck);
    if (r.kind != Received::Packet) return;
    if (!swapped) {
      swapped = true;
      load(pattern(5000, 7), "other.orv");
    }
    ack(r.crc);
  };
  page->btn_binupdata->click();
  ASSERT_TRUE(runEnds());
  EXPECT_EQ(packets().size(), 3);
  EXPECT_EQ(writtenImage(), first);
  EXPECT_EQ(page->BIN_LEN, 5000) << "the new image is loaded for the next run";
}

TEST_F(FirmwareLinkTest, UnplugMidTransferEndsWithTheCommunicationError) {
  load(pattern(4000, 8));
  onReceived = [this](const Received& r) {
    if (r.kind == Received::Command && r.command == orv::kBootErase) ack(orv::kEraseAck);
    if (r.kind == Received::Packet && r.index == 0) ack(r.crc);
    if (r.kind == Received::Packet && r.index == 1) pty.closeMaster();
  };
  page->btn_binupdata->click();
  ASSERT_TRUE(waitUntil(
      [this] {
        if (pty.ok()) pumpBoot();
        return !page->uploader().isRunning();
      },
      15000));
  const QStringList log = upgradeLog();
  EXPECT_FALSE(log.contains(kOk));
  EXPECT_EQ(log.last(), kCommError) << log.join('\n').toStdString();
  EXPECT_EQ(boxes, QStringList{kCommError});
  // The bar went part of the way, then shows the failed run as empty, not half done.
  ASSERT_TRUE(waitUntil([&] { return !progress.isEmpty() && progress.last() == 0; }, 2000));
  EXPECT_GT(*std::max_element(progress.begin(), progress.end()), 0);
  EXPECT_EQ(page->sProgressBar_update->value(), 0);
}

}  // namespace
