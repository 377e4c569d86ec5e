/*
 * Keeps one owner and a hold count under a mutex: tryAcquire grants or re-enters, release drops
 * one hold and frees at zero, and ackGuard returns one static instance.
 */
#include "AckGuard.h"

bool AckGuard::tryAcquire(AckUser owner) {
  if (owner == AckUser::None) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_owner != AckUser::None && m_owner != owner) return false;
  m_owner = owner;
  ++m_holds;
  return true;
}

void AckGuard::release(AckUser owner) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A wrong owner or a zero count leaves the state untouched.
  if (m_owner != owner || m_holds == 0) return;
  if (--m_holds == 0) m_owner = AckUser::None;
}

AckUser AckGuard::owner() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_owner;
}

AckGuard& ackGuard() {
  static AckGuard guard;
  return guard;
}
