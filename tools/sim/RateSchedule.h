#pragma once
#include <cstdint>

namespace orv::sim {

/// Paces one stream by absolute deadlines start + k × period, so the long-run rate holds
/// however late each wake-up comes. A backlog older than a second is dropped, not replayed.
class RateSchedule {
 public:
  RateSchedule(double rateHz, int64_t startNs);

  /// How many sends fell due up to nowNs; they count as done.
  int64_t takeDue(int64_t nowNs);
  /// Time of the next send.
  int64_t nextDeadline() const;
  /// Starts afresh at nowNs (after a pause such as the boot loader).
  void restart(int64_t nowNs);
  double rateHz() const { return m_rateHz; }

 private:
  double m_rateHz;
  double m_periodNs;
  int64_t m_startNs;
  int64_t m_sent = 0;
};

}  // namespace orv::sim
