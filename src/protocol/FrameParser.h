#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ManualResetEvent.h"
#include "ParserHooks.h"
#include "Telemetry.h"
#include "WaveFeed.h"

namespace orv {

/// Boot-loader handshake state shared by the firmware page and the parser
/// (0 idle, 1 linking, 2 linked).
struct BootLinkState {
  int BOOT_LINK_STATE = 0;
  int BOOT_LINK_COUNT = 0;
};

/// Number of payload bytes each downlink decoder needs (0: no decoder for that function).
int downlinkPayloadNeeded(uint8_t fn);
/// Name of a downlink function as the protocol sheet gives it ("" when unnamed).
const char* downlinkName(uint8_t fn);

/// Reassembles downlink frames from chunks of any size, checks them and dispatches each good
/// frame to its decoder. Runs on one thread; the acknowledgement it signals crosses threads.
class FrameParser {
 public:
  static constexpr int kBufSize = 3000;

  FrameParser(Telemetry& telemetry, ParserHooks& hooks);

  void setSumCheck(bool on) { m_sumCheck = on; }
  bool sumCheck() const { return m_sumCheck; }
  void setWaveFeed(WaveFeed* feed) { m_wave = feed; }
  void setAckChannel(AckChannel* ack) { m_ack = ack; }
  void setBootLink(BootLinkState* boot) { m_boot = boot; }

  /// Feeds one chunk. A chunk larger than the buffer is taken in pieces, so no frame is lost.
  /// Must not be called again from inside one of the hooks: that is a fault of the caller and
  /// stops a debug build; a release build takes such bytes after the running call, in order.
  void AnalyseFrames(const uint8_t* data, size_t n);
  /// Times the parser was entered again from inside a hook (zero in a sound program).
  uint64_t reentries() const { return m_reentries; }
  /// Drops a partial frame and starts over as after creation (a replay jumped).
  void reset() {
    FRAME_BUF_LEN = 0;
    DATA_ERROR = true;
  }

  uint8_t FRAME_BUF[kBufSize] = {};
  int FRAME_BUF_LEN = 0;
  bool DATA_ERROR = true;

 private:
  void take(const uint8_t* data, size_t n);
  void scan();
  void decode(uint8_t fn, const uint8_t* payload, int len);
  void plotStep() {
    if (m_wave) m_wave->drain();
  }

  Telemetry& m_t;
  ParserHooks& m_hooks;
  WaveFeed* m_wave = nullptr;
  AckChannel* m_ack = nullptr;
  BootLinkState* m_boot = nullptr;
  bool m_sumCheck = true;
  bool m_busy = false;
  std::vector<uint8_t> m_reentered;
  uint64_t m_reentries = 0;
};

}  // namespace orv
