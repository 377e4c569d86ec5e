#include "PidUpload.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "AckGuard.h"
#include "UplinkSend.h"

namespace {

thread_local T_SEND_SET_Thread* t_worker = nullptr;
std::vector<PidUploader*> g_uploaders;  // GUI thread only

bool sendFrameOnWorker(int n) { return t_worker && t_worker->SendPidFrame(n); }

}  // namespace

T_SEND_SET_Thread::T_SEND_SET_Thread(PidUploader& uploader, CancelFlag cancel,
                                     std::shared_ptr<orv::ManualResetEvent> previousDone,
                                     std::shared_ptr<orv::ManualResetEvent> done)
    : m_uploader(uploader),
      m_cancel(std::move(cancel)),
      m_previousDone(std::move(previousDone)),
      m_done(std::move(done)) {}

void T_SEND_SET_Thread::cancel() { m_cancel->store(true); }

void T_SEND_SET_Thread::run() {
  setCurrentWorkerCancel(m_cancel);
  t_worker = this;
  // The upload before this one was cancelled when this one was started; it ends within
  // moments. Waiting for it even when this one is cancelled keeps the chain strictly serial.
  if (m_previousDone) {
    while (!m_previousDone->waitFor(50)) {
    }
  }
  if (!m_cancel->load()) {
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
  setCurrentWorkerCancel(nullptr);
  m_done->set();
}

bool T_SEND_SET_Thread::SendPidFrame(int n) {
  orv::PidFrameValues values;
  if (!fetchFrameValues(n, values)) return false;
  return SendWithCheck(toQByteArray(orv::buildPidFrame(n, values)), PID_SEND_TRIES.load(),
                       m_uploader.m_ack, m_cancel.get());
}

bool T_SEND_SET_Thread::fetchFrameValues(int n, orv::PidFrameValues& out) {
  // The controls belong to the GUI thread: ask it for a copy and wait, giving up at once when
  // cancelled so that the GUI thread may itself be waiting for this thread to end.
  struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    orv::PidFrameValues values{};
  };
  auto shared = std::make_shared<Shared>();
  CancelFlag cancel = m_cancel;
  PidUploader* uploader = &m_uploader;
  QMetaObject::invokeMethod(
      uploader,
      [shared, cancel, uploader, n] {
        if (cancel->load()) return;
        orv::PidFrameValues v = uploader->takeFrameValues(n);
        {
          std::lock_guard<std::mutex> lock(shared->mutex);
          shared->values = v;
          shared->done = true;
        }
        shared->cv.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(shared->mutex);
  while (!shared->done) {
    if (cancel->load()) return false;
    shared->cv.wait_for(lock, std::chrono::milliseconds(10));
  }
  out = shared->values;
  return true;
}

void T_SEND_SET_Thread::report(int n, PidFrameState state) {
  CancelFlag cancel = m_cancel;
  PidUploader* uploader = &m_uploader;
  QMetaObject::invokeMethod(
      uploader,
      [cancel, uploader, n, state] {
        if (!cancel->load()) uploader->frameResult(n, state);
      },
      Qt::QueuedConnection);
}

PidUploader::PidUploader(orv::AckChannel& ack, ValueSource source, QObject* parent)
    : QObject(parent), m_ack(ack), m_source(std::move(source)) {
  g_uploaders.push_back(this);
  // A last stop in case the window closes without stopAllUploads(): the workers must be gone
  // before the state they wait on is destroyed.
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &PidUploader::stopAll);
}

PidUploader::~PidUploader() {
  g_uploaders.erase(std::remove(g_uploaders.begin(), g_uploaders.end(), this), g_uploaders.end());
  stopAll();
  for (T_SEND_SET_Thread* w : m_workers) delete w;
  m_workers.clear();
  if (m_holdsGuard) ackGuard().release(AckUser::PidUpload);
}

void PidUploader::start() {
  LinkServices* services = linkServices();
  if (!services || !services->Link_OK) return;
  if (!m_holdsGuard) {
    if (!ackGuard().tryAcquire(AckUser::PidUpload)) {
      AddLog(QStringLiteral("固件升级正在进行，暂不能写入PID参数"));
      return;
    }
    m_holdsGuard = true;
  }
  // Stop the running upload; the new one waits for it to end before it touches the port.
  for (T_SEND_SET_Thread* w : m_workers) w->cancel();
  m_ack.Event_GetCheck.wakeAll();

  auto done = std::make_shared<orv::ManualResetEvent>();
  auto* worker =
      new T_SEND_SET_Thread(*this, std::make_shared<std::atomic<bool>>(false), m_lastDone, done);
  m_lastDone = done;
  m_workers.push_back(worker);
  QPointer<T_SEND_SET_Thread> guarded(worker);
  connect(worker, &QThread::finished, this, [this, guarded] { workerFinished(guarded); });
  m_sent = {};
  for (int n = 1; n <= orv::kPidFrames; ++n) emit frameStateChanged(n, PidFrameState::Pending, {});
  worker->start();
}

void PidUploader::stopAll() {
  for (T_SEND_SET_Thread* w : m_workers) w->cancel();
  m_ack.Event_GetCheck.wakeAll();
  for (T_SEND_SET_Thread* w : m_workers) w->wait();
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

void PidUploader::workerFinished(QPointer<T_SEND_SET_Thread> worker) {
  auto it = std::find(m_workers.begin(), m_workers.end(), worker.data());
  if (!worker || it == m_workers.end()) return;
  m_workers.erase(it);
  worker->deleteLater();
  if (m_workers.empty()) {
    m_lastDone.reset();
    if (m_holdsGuard) ackGuard().release(AckUser::PidUpload);
    m_holdsGuard = false;
  }
}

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
