/*
 * Implements the acknowledgement wait, the worker thread body and the owner that tracks workers
 * and holds the acknowledgement pair. A worker installs its cancel flag as its thread's current
 * flag around work(). The owner cancels by setting each flag and waking the acknowledgement event.
 * When the last worker's finished signal arrives, it releases the pair and calls allEnded().
 */
#include "LinkWorker.h"

#include <QCoreApplication>
#include <algorithm>

AckWait waitForAck(orv::AckChannel& ack, int ms, const std::atomic<bool>* cancel) {
  // A false wait counts as Cancelled only when a flag was given and is set; otherwise the time ran
  // out.
  if (!ack.Event_GetCheck.waitFor(ms, cancel))
    return cancel && cancel->load() ? AckWait::Cancelled : AckWait::TimedOut;
  // Resetting here keeps the next wait from returning at once on this same answer.
  ack.Event_GetCheck.reset();
  return AckWait::Answered;
}

LinkWorker::LinkWorker(QObject* owner)
    : m_cancel(std::make_shared<std::atomic<bool>>(false)), m_owner(owner) {}

void LinkWorker::run() {
  setCurrentWorkerCancel(m_cancel);
  work();
  setCurrentWorkerCancel(nullptr);
}

LinkWorkerOwner::LinkWorkerOwner(orv::AckChannel& ack, AckUser user, QObject* parent)
    : QObject(parent), m_ack(ack), m_user(user) {
  // A last stop in case the window closes without stopping the workers: they must be gone
  // before the state they wait on is destroyed.
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &LinkWorkerOwner::stopAll);
}

LinkWorkerOwner::~LinkWorkerOwner() {
  stopAll();
  for (LinkWorker* w : m_workers) delete w;
  m_workers.clear();
  if (m_holdsAck) ackGuard().release(m_user);
}

bool LinkWorkerOwner::linkOpen() {
  LinkServices* services = linkServices();
  return services && services->Link_OK;
}

bool LinkWorkerOwner::holdAck() {
  if (!m_holdsAck) m_holdsAck = ackGuard().tryAcquire(m_user);
  return m_holdsAck;
}

void LinkWorkerOwner::cancelRunning() {
  for (LinkWorker* w : m_workers) w->cancel();
  // Waking the event lets a worker blocked in waitForAck see its cancel now instead of waiting out
  // its time.
  m_ack.Event_GetCheck.wakeAll();
}

void LinkWorkerOwner::stopAll() {
  cancelRunning();
  for (LinkWorker* w : m_workers) w->wait();
}

void LinkWorkerOwner::stopRunning() {
  stopAll();
  for (LinkWorker* w : m_workers) w->deleteLater();
  m_workers.clear();
}

void LinkWorkerOwner::adopt(LinkWorker* worker) {
  m_workers.push_back(worker);
  QPointer<LinkWorker> guarded(worker);
  connect(worker, &QThread::finished, this, [this, guarded] { workerFinished(guarded); });
}

void LinkWorkerOwner::workerFinished(QPointer<LinkWorker> worker) {
  auto it = std::find(m_workers.begin(), m_workers.end(), worker.data());
  // The QPointer is null once the worker was deleted, and stopRunning empties the list first, so a
  // late finished signal from either case is ignored.
  if (!worker || it == m_workers.end()) return;
  m_workers.erase(it);
  worker->deleteLater();
  if (m_workers.empty()) {
    if (m_holdsAck) ackGuard().release(m_user);
    m_holdsAck = false;
    allEnded();
  }
}
