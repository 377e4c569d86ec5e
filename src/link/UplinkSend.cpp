#include "UplinkSend.h"

#include "LinkServices.h"
#include "LinkWorker.h"
#include "Uplink.h"

std::atomic<int> ACK_TIMEOUT{1000};
std::atomic<int> PID_SEND_TRIES{5};

QByteArray toQByteArray(const std::vector<uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

bool SendWithCheck(const QByteArray& frame, int attempts, orv::AckChannel& ack,
                   const std::atomic<bool>* cancel) {
  if (frame.size() < 6) return false;
  auto stopped = [cancel] { return cancel && cancel->load(); };
  const uint16_t expected =
      orv::expectedAck(reinterpret_cast<const uint8_t*>(frame.constData()), frame.size());
  for (int a = 1; a <= attempts; ++a) {
    if (stopped()) return false;
    if (!LinkSend(frame)) continue;  // the port is gone; ComSend has said so already
    // The event is reset only after a wait that found it set: an acknowledgement that comes
    // after its wait timed out answers the next attempt at once.
    const AckWait wait = waitForAck(ack, ACK_TIMEOUT.load(), cancel);
    if (wait == AckWait::Cancelled) return false;
    if (wait == AckWait::TimedOut) {
      AddLog(QStringLiteral("等待校验数据超时，重试%1").arg(a));
      continue;
    }
    if (ack.Data_Check_Get.load() == expected) return true;
    AddLog(QStringLiteral("校验出错，重试%1").arg(a));
  }
  if (stopped()) return false;
  AddLog(QStringLiteral("发送失败!"));
  return false;
}

void SendCommand(uint8_t code) { LinkSend(toQByteArray(orv::buildCommandFrame(code))); }

void SendReadRequest(uint8_t code) { LinkSend(toQByteArray(orv::buildReadRequest(code))); }
