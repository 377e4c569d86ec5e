#pragma once
#include <mutex>

/// Who is using the acknowledgement pair (Data_Check_Get, Event_GetCheck).
enum class AckUser { None, PidUpload, Firmware };

/// Keeps the PID upload and the firmware upgrade apart: both wait on the one acknowledgement
/// event and compare the one field, so each would take the other's acknowledgements.
/// One owner at a time; an owner may hold it several times and must release as often.
class AckGuard {
 public:
  /// True when the pair is free or already held by owner (the hold count goes up).
  bool tryAcquire(AckUser owner);
  /// Gives back one hold; the pair is free again when owner's last hold is gone.
  void release(AckUser owner);
  AckUser owner() const;

 private:
  mutable std::mutex m_mutex;
  AckUser m_owner = AckUser::None;
  int m_holds = 0;
};

/// The program's one guard of the acknowledgement pair.
AckGuard& ackGuard();
