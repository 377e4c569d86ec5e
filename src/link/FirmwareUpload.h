#pragma once
#include <QByteArray>
#include <atomic>
#include <vector>

#include "LinkWorker.h"
#include "ManualResetEvent.h"

/// Longest waits of the upgrade, in milliseconds (tests may set them shorter).
extern std::atomic<int> ERASE_TIMEOUT;   // the erase acknowledgement
extern std::atomic<int> PACKET_TIMEOUT;  // each packet's acknowledgement
/// A packet is sent at most this many times.
constexpr int kPacketSendings = 6;

class FirmwareUploader;

/// One upgrade run: sync, erase, the packets of its own copy of the image, each acknowledged
/// with its CRC, then the end command. Once cancelled it sends and logs nothing more.
class TBinUpdataThread : public LinkWorker {
  Q_OBJECT
 public:
  TBinUpdataThread(FirmwareUploader& uploader, QByteArray image);

 protected:
  void work() override;

 private:
  enum class Answer { Match, Mismatch, Timeout, Cancelled };
  /// Resets the acknowledgement event and makes the writes as one job, so that no other frame
  /// and no earlier acknowledgement slips in between. False when a write failed.
  bool sendAsOneJob(const std::vector<QByteArray>& writes);
  /// Waits for the answer to the latest sending (see the .cpp for how earlier sendings'
  /// answers are told apart).
  Answer awaitAnswer(uint16_t expected, int timeoutMs);
  bool transferPacket(size_t i, size_t total);
  void fail();
  void report(int percent);
  void messageBox(const QString& text, bool failure);

  FirmwareUploader& m_uploader;
  orv::AckChannel& m_ack;
  const QByteArray m_image;
  // The latest sending and the one before it that went unanswered, if any.
  uint32_t m_sentCount = 0;    // acknowledgements received before the latest sending
  qint64 m_sentAt = 0;         // ms on m_clock
  qint64 m_unansweredAt = -1;  // the previous sending of this packet timed out at this time
  qint64 m_clockBase = 0;
};

/// Runs the firmware upgrades of the firmware page, at most one at a time, holding the
/// acknowledgement pair (the PID upload is refused meanwhile, and the other way round).
class FirmwareUploader : public LinkWorkerOwner {
  Q_OBJECT
 public:
  enum class Start { Started, LinkClosed, AckBusy };

  explicit FirmwareUploader(orv::AckChannel& ack, QObject* parent = nullptr);
  ~FirmwareUploader() override;

  /// Starts a run over a copy of image; a running one is stopped first.
  Start start(const QByteArray& image);

 signals:
  void progress(int percent);
  /// A message box the run asks for.
  void message(const QString& text, bool failure);
  void runEnded();

 private:
  friend class TBinUpdataThread;
  void allEnded() override;
};
