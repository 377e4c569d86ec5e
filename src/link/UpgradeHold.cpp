/*
 * Keeps the process-wide upgrade flags: whether an upgrade runs (GUI thread only), which senders
 * were already told to wait, and an atomic flag for the acknowledgement wait that any thread may
 * read.
 */
#include "UpgradeHold.h"

#include <QSet>
#include <atomic>

#include "LinkServices.h"

namespace {
bool g_running = false;
QSet<QString> g_told;  // senders already told about the running upgrade
std::atomic<bool> g_awaitingAck{false};
}  // namespace

void setUpgradeRunning(bool running) {
  g_running = running;
  // Cleared at each start and end, so every sender is logged once per upgrade.
  g_told.clear();
}

bool upgradeRunning() { return g_running; }

bool holdForUpgrade(const QString& what) {
  if (!g_running) return false;
  if (!g_told.contains(what)) {
    g_told.insert(what);
    AddLog(QStringLiteral("固件升级进行中，%1暂停发送").arg(what));
  }
  return true;
}

std::atomic<bool> UPGRADE_FAST_READ{true};

void setUpgradeAwaitingAck(bool waiting) { g_awaitingAck.store(waiting); }
bool upgradeAwaitingAck() { return g_awaitingAck.load(); }
