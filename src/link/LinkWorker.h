#pragma once
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "AckGuard.h"
#include "LinkServices.h"
#include "ManualResetEvent.h"

/// Runs fn on the thread of context and waits for its result without ever blocking that
/// thread: once *cancel is set the wait gives up (false) and fn, if it has not run yet, never
/// runs. The caller must not be context's own thread.
template <typename R, typename Fn>
bool callOnThreadOf(QObject* context, const CancelFlag& cancel, Fn fn, R* out) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    R result{};
  };
  auto shared = std::make_shared<Shared>();
  QMetaObject::invokeMethod(
      context,
      [shared, cancel, fn]() mutable {
        if (cancel && cancel->load()) return;
        R r = fn();
        {
          std::lock_guard<std::mutex> lock(shared->mutex);
          shared->result = std::move(r);
          shared->done = true;
        }
        shared->cv.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(shared->mutex);
  while (!shared->done) {
    if (cancel && cancel->load()) return false;
    shared->cv.wait_for(lock, std::chrono::milliseconds(10));
  }
  *out = std::move(shared->result);
  return true;
}

/// What came of waiting for the flight controller's acknowledgement.
enum class AckWait { Answered, TimedOut, Cancelled };

/// Waits up to ms for the acknowledgement event; an answer resets it (the value is in
/// ack.Data_Check_Get). A waker of a cancelled waiter calls ack.Event_GetCheck.wakeAll().
AckWait waitForAck(orv::AckChannel& ack, int ms, const std::atomic<bool>* cancel);

/// A worker thread of an acknowledged transfer (PID upload, firmware upgrade). Once cancelled
/// its sends and log lines are dropped and what it posts to its owner is not delivered.
class LinkWorker : public QThread {
  Q_OBJECT
 public:
  void cancel() { m_cancel->store(true); }
  bool cancelled() const { return m_cancel->load(); }

 protected:
  /// owner: the object on the GUI thread that the worker reports to.
  explicit LinkWorker(QObject* owner);
  virtual void work() = 0;
  void run() final;

  /// Runs fn on the owner's thread, later, unless the worker is cancelled by then.
  template <typename Fn>
  void post(Fn fn) {
    CancelFlag cancel = m_cancel;
    QMetaObject::invokeMethod(
        m_owner,
        [cancel, fn] {
          if (!cancel->load()) fn();
        },
        Qt::QueuedConnection);
  }
  /// Runs fn on the owner's thread and waits for its result; false once cancelled.
  template <typename R, typename Fn>
  bool callOnOwner(Fn fn, R* out) {
    return callOnThreadOf(m_owner, m_cancel, std::move(fn), out);
  }

  const CancelFlag m_cancel;

 private:
  QObject* const m_owner;
};

/// The GUI-thread side of a transfer: holds the acknowledgement pair for its kind of user
/// while workers run, keeps the workers and stops them. Derived classes call stopAll() in
/// their destructor, before their own state goes.
class LinkWorkerOwner : public QObject {
  Q_OBJECT
 public:
  /// Stops every worker and waits for its thread (program exit). Never called by a worker.
  void stopAll();
  bool isRunning() const { return !m_workers.empty(); }

 protected:
  LinkWorkerOwner(orv::AckChannel& ack, AckUser user, QObject* parent);
  ~LinkWorkerOwner() override;

  static bool linkOpen();
  /// Takes the acknowledgement pair unless it is held already; false while another user has it.
  bool holdAck();
  /// Cancels the running workers and wakes their waits; they end within moments.
  void cancelRunning();
  /// Cancels the running workers and waits until they have ended.
  void stopRunning();
  /// Keeps the worker until its thread has ended; the caller starts it.
  void adopt(LinkWorker* worker);
  bool holdsAck() const { return m_holdsAck; }
  /// The last worker has ended and the acknowledgement pair is given back.
  virtual void allEnded() {}

  orv::AckChannel& m_ack;

 private:
  void workerFinished(QPointer<LinkWorker> worker);

  const AckUser m_user;
  std::vector<LinkWorker*> m_workers;
  bool m_holdsAck = false;
};
