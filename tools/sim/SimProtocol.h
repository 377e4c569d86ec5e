#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "SimFrames.h"

namespace orv::sim {

/// The firmware packets the boot loader took since the last erase.
class FirmwareImage {
 public:
  static constexpr size_t kPacketSize = 1024;

  void clear() { m_packets.clear(); }
  /// Stores packet index (a repeated index replaces the earlier one).
  void store(uint16_t index, const uint8_t* data, size_t n);
  size_t packetCount() const { return m_packets.size(); }
  /// The image as flash would hold it: packet i at i × 1024, gaps left erased (0xFF).
  Bytes assemble() const;
  /// Empty when the packets run from 0 without a gap and all but the last are full;
  /// otherwise the first thing wrong.
  std::string problem() const;

 private:
  std::map<uint16_t, Bytes> m_packets;
};

/// How acknowledgements are spoiled on request.
struct AckFaults {
  double drop = 0;     // fraction not sent at all
  double corrupt = 0;  // fraction sent with a value one higher
  int lateMs = 0;      // every acknowledgement held back this long
};

/// How the boot loader is spoilt on request.
struct BootFaults {
  /// Sendings that arrive with one image byte flipped: packet index → sending numbers (from 1,
  /// counted since the last erase).
  std::map<uint16_t, std::vector<int>> corrupt;
  /// A packet whose CRC does not match is written anyway and answered with the CRC computed
  /// over what arrived (instead of no answer at all).
  bool replyComputed = false;
  /// When not empty, only the answers to these sendings (packet index → sending numbers) are
  /// held back by the acknowledgement lateness; every other answer is prompt.
  std::map<uint16_t, std::vector<int>> lateOnly;
  /// The line is pulled when this packet arrives (−1: never).
  int unplugAtPacket = -1;
};

/// Bytes to send back, after delayMs.
struct SimReply {
  Bytes bytes;
  int delayMs = 0;
};

/// Plays the flight controller's side of the uplink: reassembles what the ground station
/// sends, answers read requests and PID frames, takes RC data and calibration commands, and
/// is the boot loader once the handshake bursts arrive. Pure logic: bytes in, replies out.
class SimResponder {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void log(const std::string& line) = 0;
    /// The end command arrived; the image holds what was received.
    virtual void imageEnded(const FirmwareImage& image) = 0;
    /// A fault asks for the line to be pulled now.
    virtual void unplugNow() {}
  };

  static constexpr int kBurstLength = 20;  // 0xAA bytes of one handshake burst
  static constexpr int kReplyLength = 10;  // 0xBB bytes of the host's handshake reply
  static const char kHardwareText[];
  static const char kBootloaderText[];

  SimResponder(const AckFaults& faults, uint32_t seed, Listener& listener, BootFaults boot = {});

  /// Takes bytes from the ground station in chunks of any size; appends the answers to out.
  void feed(const uint8_t* data, size_t n, std::vector<SimReply>& out);

  bool bootMode() const { return m_boot; }
  void setBootMode(bool on) { m_boot = on; }
  const PidTable& pidTable() const { return m_pid; }
  /// Channels of an RC data frame that arrived since the last call.
  std::optional<std::array<uint16_t, 10>> takeRcUpdate();

 private:
  size_t step(const uint8_t* p, size_t avail, std::vector<SimReply>& out);
  /// An AA AF frame at p: the bytes it takes, or 0 while it is incomplete.
  size_t uplink(const uint8_t* p, size_t avail, std::vector<SimReply>& out);
  void handshake(std::vector<SimReply>& out);
  void bootCommand(uint8_t c1, uint8_t c2, std::vector<SimReply>& out);
  void firmwarePacket(const uint8_t* p, size_t n, std::vector<SimReply>& out);
  void frame(uint8_t fn, const uint8_t* payload, size_t len, uint8_t sum,
             std::vector<SimReply>& out);
  void ack(uint16_t value, std::vector<SimReply>& out, int lateMs = -1);
  bool chance(double p);

  AckFaults m_faults;
  BootFaults m_bootFaults;
  std::map<uint16_t, int> m_sendings;  // per packet index since the last erase
  std::mt19937 m_rng;
  Listener& m_listener;
  Bytes m_buf;
  bool m_boot = false;
  int m_aaRun = 0;
  int m_bbRun = 0;
  PidTable m_pid = defaultPidTable();
  FirmwareImage m_image;
  std::optional<std::array<uint16_t, 10>> m_rc;
};

}  // namespace orv::sim
