#include "FirmwareUpload.h"

#include <QElapsedTimer>
#include <algorithm>
#include <memory>

#include "BootFrames.h"
#include "Crc16.h"
#include "UpgradeHold.h"
#include "UplinkSend.h"

std::atomic<int> ERASE_TIMEOUT{5000};
std::atomic<int> PACKET_TIMEOUT{1000};

namespace {

QElapsedTimer& upgradeClock() {
  static QElapsedTimer c = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return c;
}

QByteArray bootCommand(uint8_t c) { return toQByteArray(orv::buildBootCommand(c)); }

}  // namespace

TBinUpdataThread::TBinUpdataThread(FirmwareUploader& uploader, QByteArray image)
    : LinkWorker(&uploader),
      m_uploader(uploader),
      m_ack(uploader.m_ack),
      m_image(std::move(image)) {}

bool TBinUpdataThread::sendAsOneJob(const std::vector<QByteArray>& writes) {
  struct Sent {
    uint32_t count = 0;
  };
  auto sent = std::make_shared<Sent>();
  orv::AckChannel* ack = &m_ack;
  const bool ok = runLinkJob([sent, ack, writes] {
    // Whatever was signalled before this sending answers an earlier one.
    ack->Event_GetCheck.reset();
    sent->count = ack->ACK_COUNT.load();
    for (const QByteArray& w : writes)
      if (!LinkSend(w)) return false;
    return true;
  });
  m_sentCount = sent->count;
  m_sentAt = upgradeClock().elapsed();
  return ok;
}

// The boot loader answers its sendings in order, but a slow one may answer after the wait
// ran out, and then its late answer would look like the answer to the resend, which may have
// arrived spoilt and been written over the good copy. So while the sending before this one is
// unanswered, the first answer after this sending is taken as that one's, and the wait goes
// on for this sending's own answer (as long again as the earlier one was late). Only when no
// second answer comes is the first taken as this sending's: the earlier answer was lost.
TBinUpdataThread::Answer TBinUpdataThread::awaitAnswer(uint16_t expected, int timeoutMs) {
  setUpgradeAwaitingAck(true);
  qint64 deadline = m_sentAt + timeoutMs;
  bool sawEarlier = false;
  uint16_t value = 0;
  Answer answer = Answer::Timeout;
  for (;;) {
    const qint64 left = deadline - upgradeClock().elapsed();
    if (left <= 0) break;
    const AckWait wait = waitForAck(m_ack, int(left), m_cancel.get());
    if (wait == AckWait::Cancelled) {
      answer = Answer::Cancelled;
      break;
    }
    if (wait == AckWait::TimedOut) continue;
    const uint32_t answers = m_ack.ACK_COUNT.load() - m_sentCount;
    value = m_ack.Data_Check_Get.load();
    if (answers == 0) continue;
    if (m_unansweredAt >= 0 && answers == 1 && !sawEarlier) {
      sawEarlier = true;
      const qint64 lateBy = upgradeClock().elapsed() - m_unansweredAt;
      deadline = std::max(deadline, m_sentAt + lateBy + timeoutMs);
      continue;
    }
    answer = value == expected ? Answer::Match : Answer::Mismatch;
    break;
  }
  if (answer == Answer::Timeout && sawEarlier)
    answer = value == expected ? Answer::Match : Answer::Mismatch;
  setUpgradeAwaitingAck(false);
  return answer;
}

void TBinUpdataThread::work() {
  m_clockBase = upgradeClock().elapsed();
  const auto* data = reinterpret_cast<const uint8_t*>(m_image.constData());
  const size_t len = size_t(m_image.size());
  const size_t total = orv::firmwarePacketCount(len);

  AddLog(QStringLiteral("发送同步命令。。。"));
  const QByteArray sync = bootCommand(orv::kBootSync);
  if (!sendAsOneJob({sync, sync, sync})) return fail();
  AddLog(QStringLiteral("固件大小：%1字节（%2包），CRC：0x%3")
             .arg(len)
             .arg(total)
             .arg(QString::number(orv::crc16Arc(data, len), 16).toUpper().rightJustified(4, '0')));
  AddLog(QStringLiteral("固件升级开始，发送擦除命令。。。"));
  m_ack.Data_Check_Get = 0;
  m_unansweredAt = -1;
  if (!sendAsOneJob({bootCommand(orv::kBootErase)})) return fail();
  switch (awaitAnswer(orv::kEraseAck, ERASE_TIMEOUT.load())) {
    case Answer::Cancelled:
      return;
    case Answer::Timeout:
      AddLog(QStringLiteral("通信出错，请重试！【未收到应答】"));
      return;
    case Answer::Mismatch:
      AddLog(QStringLiteral("应答出错，请重试！！！"));
      return;
    case Answer::Match:
      AddLog(QStringLiteral("芯片擦除成功，开始传输固件。。。"));
      break;
  }
  for (size_t i = 0; i < total; ++i) {
    if (!transferPacket(i, total)) return;
  }
  if (!sendAsOneJob({bootCommand(orv::kBootEnd)})) return fail();
  const double seconds = double(upgradeClock().elapsed() - m_clockBase) / 1000.0;
  AddLog(QStringLiteral("用时%1秒，有效速率%2 KB/s")
             .arg(seconds, 0, 'f', 1)
             .arg(seconds > 0 ? double(len) / 1024.0 / seconds : 0.0, 0, 'f', 1));
  // The result comes last: the banner holds the latest line, and the result is what counts.
  AddLog(QStringLiteral("【固件升级成功！！！】"));
  report(0);
  messageBox(QStringLiteral("固件升级成功！！！"), false);
}

bool TBinUpdataThread::transferPacket(size_t i, size_t total) {
  const auto* data = reinterpret_cast<const uint8_t*>(m_image.constData());
  const std::vector<uint8_t> packet = orv::buildFirmwarePacket(data, size_t(m_image.size()), i);
  const uint16_t crc = orv::firmwarePacketCrc(packet);
  const QByteArray packetBytes = toQByteArray(packet);
  const QByteArray crcBytes(1, char(crc >> 8));
  m_unansweredAt = -1;
  for (int failures = 0;;) {
    // The packet and its CRC go out together: nothing may land between them.
    if (!sendAsOneJob({packetBytes, crcBytes + char(crc & 0xFF)})) {
      fail();
      return false;
    }
    switch (awaitAnswer(crc, PACKET_TIMEOUT.load())) {
      case Answer::Cancelled:
        return false;
      case Answer::Match:
        AddLog(QStringLiteral("第%1帧发送成功！").arg(i));
        report(int((i + 1) * 100 / total));
        return true;
      case Answer::Timeout:
        AddLog(QStringLiteral("通信出错，请重试！【未收到校验-重试%1】").arg(failures));
        m_unansweredAt = m_sentAt;
        break;
      case Answer::Mismatch:
        AddLog(QStringLiteral("第%1帧校验失败！").arg(i));
        m_unansweredAt = -1;
        break;
    }
    if (++failures >= kPacketSendings) {
      fail();
      return false;
    }
  }
}

void TBinUpdataThread::fail() {
  if (cancelled()) return;
  AddLog(QStringLiteral("通信出错，请重试！"));
  messageBox(QStringLiteral("通信出错，请重试！"), true);
}

void TBinUpdataThread::report(int percent) {
  FirmwareUploader* uploader = &m_uploader;
  post([uploader, percent] { emit uploader->progress(percent); });
}

void TBinUpdataThread::messageBox(const QString& text, bool failure) {
  FirmwareUploader* uploader = &m_uploader;
  post([uploader, text, failure] { emit uploader->message(text, failure); });
}

FirmwareUploader::FirmwareUploader(orv::AckChannel& ack, QObject* parent)
    : LinkWorkerOwner(ack, AckUser::Firmware, parent) {}

FirmwareUploader::~FirmwareUploader() {
  stopAll();
  if (holdsAck()) setUpgradeRunning(false);
}

FirmwareUploader::Start FirmwareUploader::start(const QByteArray& image) {
  if (!linkOpen()) return Start::LinkClosed;
  if (!holdAck()) return Start::AckBusy;
  // A run started earlier stops first; it sends and logs nothing more.
  stopRunning();

  m_ack.Event_GetCheck.reset();
  setUpgradeRunning(true);
  auto* worker = new TBinUpdataThread(*this, image);
  adopt(worker);
  worker->start();
  return Start::Started;
}

void FirmwareUploader::allEnded() {
  setUpgradeRunning(false);
  setUpgradeAwaitingAck(false);
  emit runEnded();
}
