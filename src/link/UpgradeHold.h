#pragma once
#include <QString>
#include <atomic>

/// While a firmware upgrade runs, only the upgrade talks to the boot loader: the periodic
/// senders (RC frames, the terminal's auto-send) hold their frames back, since a stray frame
/// between a packet and its CRC, or between two packets, spoils the packet on the boot loader.
/// GUI thread only.
void setUpgradeRunning(bool running);
bool upgradeRunning();
/// True when `what` (the held sender's name, "遥控数据") must not be sent now; says so in the
/// log once per upgrade.
bool holdForUpgrade(const QString& what);

/// True while the upgrade waits for an acknowledgement: the receive pump then reads the port as
/// soon as bytes arrive instead of at its next step. Any thread.
void setUpgradeAwaitingAck(bool waiting);
bool upgradeAwaitingAck();
/// Whether the receive pump reads at once while the upgrade waits (benchmarks turn it off to
/// compare with reading at the pump's pace).
extern std::atomic<bool> UPGRADE_FAST_READ;
