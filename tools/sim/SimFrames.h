#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "MavlinkV1.h"
#include "SimModel.h"

namespace orv::sim {

using Bytes = std::vector<uint8_t>;

/// The eighteen PID rows as P, I, D each, in the transmitted integer form.
using PidTable = std::array<uint16_t, 54>;

/// Start values of a freshly flashed controller (P and D × 100, I × 1000).
PidTable defaultPidTable();

// Downlink frames (AA AA envelope, values most significant byte first).
Bytes statusFrame(const SimState& s);
Bytes senserFrame(const SimState& s);
Bytes rcDataFrame(const SimState& s);
Bytes gpsFrame(const SimState& s);
Bytes powerFrame(const SimState& s);
Bytes motoFrame(const SimState& s);
/// PID frame n (0 … 5): function 0x10 + n with rows 3n+1 … 3n+3.
Bytes pidFrame(int n, const PidTable& table);
/// The acknowledgement reply F0 BA hi lo.
Bytes ackFrame(uint16_t value);
/// The boot loader's answer to a handshake burst followed by its hardware text (12
/// characters) and its own text (10 characters), padded or cut to those lengths.
Bytes bootAnswer(const std::string& hardware, const std::string& bootloader);

// MAVLink messages of the optical-flow sensor riding on the same link.
orv::T_mavlink_heartbeat heartbeatOf(const SimState& s);
orv::T_mavlink_optical_flow opticalFlowOf(const SimState& s);
/// rateHz: how often the message is sent, which sets its integration interval.
orv::T_mavlink_optical_flow_rad opticalFlowRadOf(const SimState& s, double rateHz);

}  // namespace orv::sim
