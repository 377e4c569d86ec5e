#pragma once
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "LinkWorker.h"
#include "ManualResetEvent.h"
#include "Uplink.h"

/// Where one PID frame stands in the latest upload.
enum class PidFrameState {
  Idle,     // not written since start
  Pending,  // waiting for its turn in the running upload
  Sending,  // on the wire, waiting for the acknowledgement
  Acked,    // confirmed by the flight controller
  Failed,   // every attempt went unanswered or unconfirmed
  Skipped,  // not sent: an earlier frame of the upload failed
};

class PidUploader;

/// One PID upload: frames 1 … 6 in turn, each acknowledged, stopping at the first failure.
/// It begins only after the upload before it has ended, so two never share the port or the
/// acknowledgement event; once cancelled it sends and logs nothing more.
class T_SEND_SET_Thread : public LinkWorker {
  Q_OBJECT
 public:
  T_SEND_SET_Thread(PidUploader& uploader, std::shared_ptr<orv::ManualResetEvent> previousDone,
                    std::shared_ptr<orv::ManualResetEvent> done);
  /// Builds PID frame n from the values the page shows now and sends it with acknowledgement.
  bool SendPidFrame(int n);

 protected:
  void work() override;

 private:
  void report(int n, PidFrameState state);

  PidUploader& m_uploader;
  std::shared_ptr<orv::ManualResetEvent> m_previousDone;
  std::shared_ptr<orv::ManualResetEvent> m_done;
};

/// Runs the PID uploads of the settings page, at most one at a time, and reports each frame's
/// progress. Lives on the GUI thread; the values are taken there, frame by frame, from the
/// page's source, so every frame carries what the page shows when the frame is built.
class PidUploader : public LinkWorkerOwner {
  Q_OBJECT
 public:
  /// The nine values of PID frame n (1 … 6) as the page shows them; called on the GUI thread.
  using ValueSource = std::function<orv::PidFrameValues(int n)>;

  PidUploader(orv::AckChannel& ack, ValueSource source, QObject* parent = nullptr);
  ~PidUploader() override;

  /// Starts a new upload (nothing happens while the link is closed). A running upload is
  /// stopped first; the new one begins once it has ended. Refused, with a log line, while the
  /// firmware upgrade holds the acknowledgement pair.
  void start();

 signals:
  /// Frame n's state; values are the ones sent (Sending, Acked, Failed), else zeros.
  void frameStateChanged(int n, PidFrameState state, const orv::PidFrameValues& values);

 private:
  friend class T_SEND_SET_Thread;
  orv::PidFrameValues takeFrameValues(int n);
  void frameResult(int n, PidFrameState state);
  void allEnded() override;

  ValueSource m_source;
  std::shared_ptr<orv::ManualResetEvent> m_lastDone;
  std::array<orv::PidFrameValues, orv::kPidFrames> m_sent{};
};

/// The write button's action: starts a PID upload on the settings page's uploader.
void StartPidSend();
/// Stops every PID upload and waits for its thread; the main window calls it when it closes,
/// before the state the workers use goes away.
void stopAllUploads();

// Valid only on a PID upload thread: send PID frame N with acknowledgement.
bool SendPidFrame1();
bool SendPidFrame2();
bool SendPidFrame3();
bool SendPidFrame4();
bool SendPidFrame5();
bool SendPidFrame6();
