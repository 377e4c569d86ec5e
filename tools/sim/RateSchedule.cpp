#include "RateSchedule.h"

#include <cmath>

namespace orv::sim {

namespace {
constexpr int64_t kMaxBacklogNs = 1000000000;
}

RateSchedule::RateSchedule(double rateHz, int64_t startNs)
    : m_rateHz(rateHz), m_periodNs(1e9 / rateHz), m_startNs(startNs) {}

int64_t RateSchedule::nextDeadline() const {
  // Rounded up, so that a deadline has passed exactly when takeDue counts it.
  return m_startNs + static_cast<int64_t>(std::ceil(static_cast<double>(m_sent) * m_periodNs));
}

int64_t RateSchedule::takeDue(int64_t nowNs) {
  if (nowNs < nextDeadline()) return 0;
  if (nowNs - nextDeadline() > kMaxBacklogNs) {
    // The process was stopped or starved: send once now and carry on from here.
    restart(nowNs);
    m_sent = 1;
    return 1;
  }
  const int64_t dueTotal =
      static_cast<int64_t>(std::floor(static_cast<double>(nowNs - m_startNs) / m_periodNs)) + 1;
  const int64_t due = dueTotal - m_sent;
  m_sent = dueTotal;
  return due > 0 ? due : 0;
}

void RateSchedule::restart(int64_t nowNs) {
  m_startNs = nowNs;
  m_sent = 0;
}

}  // namespace orv::sim
