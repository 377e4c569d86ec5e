#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orv {

/// An event that stays signalled until someone resets it; waiters wake while it is set.
class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool initial = false) : m_set(initial) {}
  void set() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_set = true;
    }
    m_cv.notify_all();
  }
  void reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
  }
  bool isSet() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_set;
  }
  /// Waits up to ms milliseconds; true when the event is signalled. Returns early (false)
  /// when *cancel becomes true and someone calls wakeAll().
  bool waitFor(int ms, const std::atomic<bool>* cancel = nullptr) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait_for(lock, std::chrono::milliseconds(ms),
                  [&] { return m_set || (cancel && cancel->load()); });
    if (cancel && cancel->load()) return false;
    return m_set;
  }
  /// Wakes every waiter so that it can look at its cancel flag.
  void wakeAll() {
    { std::lock_guard<std::mutex> lock(m_mutex); }
    m_cv.notify_all();
  }

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_set;
};

/// The acknowledgement pair shared by the parser and the acknowledged senders.
struct AckChannel {
  std::atomic<uint16_t> Data_Check_Get{0};
  /// Acknowledgements received so far: tells a waiter how many answers came since its sending.
  std::atomic<uint32_t> ACK_COUNT{0};
  ManualResetEvent Event_GetCheck{false};
};

}  // namespace orv
