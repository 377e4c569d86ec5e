#include "PidUpload.h"

#include <algorithm>

#include "UplinkSend.h"

namespace {

thread_local T_SEND_SET_Thread* t_worker = nullptr;
std::vector<PidUploader*> g_uploaders;  // GUI thread only

bool sendFrameOnWorker(int n) { return t_worker && t_worker->SendPidFrame(n); }

}  // namespace

T_SEND_SET_Thread::T_SEND_SET_Thread(PidUploader& uploader,
                                     std::shared_ptr<orv::ManualResetEvent> previousDone,
                                     std::shared_ptr<orv::ManualResetEvent> done)
    : LinkWorker(&uploader),
      m_uploader(uploader),
      m_previousDone(std::move(previousDone)),
      m_done(std::move(done)) {}

void T_SEND_SET_Thread::work() {
  t_worker = this;
  // The upload before this one was cancelled when this one was started; it ends within
  // moments. Waiting for it even when this one is cancelled keeps the chain strictly serial.
  if (m_previousDone) {
    while (!m_previousDone->waitFor(50)) {
    }
  }
  if (!cancelled()) {
    // Anything still signalled belongs to an earlier upload.
    m_uploader.m_ack.Event_GetCheck.reset();
    for (int n = 1; n <= orv::kPidFrames; ++n) {
      AddLog(QStringLiteral("发送PID数据帧%1....").arg(n));
      if (!SendPidFrame(n)) {
        report(n, PidFrameState::Failed);
        for (int k = n + 1; k <= orv::kPidFrames; ++k) report(k, PidFrameState::Skipped);
        break;
      }
      report(n, PidFrameState::Acked);
      AddLog(QStringLiteral("PID数据帧%1发送成功！").arg(n));
    }
  }
  t_worker = nullptr;
  m_done->set();
}

bool T_SEND_SET_Thread::SendPidFrame(int n) {
  // The controls belong to the GUI thread: the values are taken there, and a cancel gives up
  // the wait at once, as the GUI thread may itself be waiting for this thread to end.
  orv::PidFrameValues values;
  PidUploader* uploader = &m_uploader;
  if (!callOnOwner([uploader, n] { return uploader->takeFrameValues(n); }, &values)) return false;
  return SendWithCheck(toQByteArray(orv::buildPidFrame(n, values)), PID_SEND_TRIES.load(),
                       m_uploader.m_ack, m_cancel.get());
}

void T_SEND_SET_Thread::report(int n, PidFrameState state) {
  PidUploader* uploader = &m_uploader;
  post([uploader, n, state] { uploader->frameResult(n, state); });
}

PidUploader::PidUploader(orv::AckChannel& ack, ValueSource source, QObject* parent)
    : LinkWorkerOwner(ack, AckUser::PidUpload, parent), m_source(std::move(source)) {
  g_uploaders.push_back(this);
}

PidUploader::~PidUploader() {
  g_uploaders.erase(std::remove(g_uploaders.begin(), g_uploaders.end(), this), g_uploaders.end());
  stopAll();
}

void PidUploader::start() {
  if (!linkOpen()) return;
  if (!holdAck()) {
    AddLog(QStringLiteral("固件升级正在进行，暂不能写入PID参数"));
    return;
  }
  // Stop the running upload; the new one waits for it to end before it touches the port.
  cancelRunning();

  auto done = std::make_shared<orv::ManualResetEvent>();
  auto* worker = new T_SEND_SET_Thread(*this, m_lastDone, done);
  m_lastDone = done;
  adopt(worker);
  m_sent = {};
  for (int n = 1; n <= orv::kPidFrames; ++n) emit frameStateChanged(n, PidFrameState::Pending, {});
  worker->start();
}

orv::PidFrameValues PidUploader::takeFrameValues(int n) {
  orv::PidFrameValues v = m_source ? m_source(n) : orv::PidFrameValues{};
  m_sent[n - 1] = v;
  emit frameStateChanged(n, PidFrameState::Sending, v);
  return v;
}

void PidUploader::frameResult(int n, PidFrameState state) {
  emit frameStateChanged(n, state,
                         state == PidFrameState::Skipped ? orv::PidFrameValues{} : m_sent[n - 1]);
}

void PidUploader::allEnded() { m_lastDone.reset(); }

void StartPidSend() {
  if (!g_uploaders.empty()) g_uploaders.back()->start();
}

void stopAllUploads() {
  for (PidUploader* u : g_uploaders) u->stopAll();
}

bool SendPidFrame1() { return sendFrameOnWorker(1); }
bool SendPidFrame2() { return sendFrameOnWorker(2); }
bool SendPidFrame3() { return sendFrameOnWorker(3); }
bool SendPidFrame4() { return sendFrameOnWorker(4); }
bool SendPidFrame5() { return sendFrameOnWorker(5); }
bool SendPidFrame6() { return sendFrameOnWorker(6); }
