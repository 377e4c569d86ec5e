#pragma once
#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <vector>

#include "ManualResetEvent.h"

/// Longest wait for one acknowledgement, in milliseconds (tests may set it shorter).
extern std::atomic<int> ACK_TIMEOUT;
/// Attempts per PID frame.
extern std::atomic<int> PID_SEND_TRIES;

QByteArray toQByteArray(const std::vector<uint8_t>& bytes);

/// Sends a frame (its sum already in place) and waits for the flight controller to confirm
/// it, up to `attempts` times; logs each retry and the final failure. Only for worker threads:
/// the acknowledgement comes in through the parser on the GUI thread. Returns false at once,
/// silently, when *cancel becomes true (the waker must call ack.Event_GetCheck.wakeAll()).
bool SendWithCheck(const QByteArray& frame, int attempts, orv::AckChannel& ack,
                   const std::atomic<bool>* cancel = nullptr);

/// Command frame AA AF 01 01 code sum, sent once through LinkSend; no acknowledgement.
void SendCommand(uint8_t code);
/// Read request AA AF 02 01 code sum, sent once through LinkSend; no acknowledgement.
void SendReadRequest(uint8_t code);
