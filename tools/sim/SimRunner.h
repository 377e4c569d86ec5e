#pragma once
#include <signal.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "RateSchedule.h"
#include "SimModel.h"
#include "SimOptions.h"
#include "SimPort.h"
#include "SimProtocol.h"

namespace orv::sim {

/// The simulator's main loop: paces the streams, answers the ground station, injects the
/// requested faults and sleeps in ppoll between deadlines.
class SimRunner : public SimResponder::Listener {
 public:
  SimRunner(const SimOptions& opt, SimPort& port, uint32_t seed);

  /// Runs until the duration is over, the line is unplugged or *stop becomes non-zero; the
  /// signals that set *stop are unblocked only while waiting (waitMask).
  int run(const volatile sig_atomic_t* stop, const sigset_t* waitMask);

  void log(const std::string& line) override;
  void imageEnded(const FirmwareImage& image) override;
  void unplugNow() override { m_unplugNow = true; }

 private:
  struct Stream {
    RateSchedule schedule;
    std::function<void()> emit;
  };

  void addStreams(int64_t start);
  void emitEnvelope(Bytes frame);
  void emitMavlink(const Bytes& message);
  void maybeNoise();
  void enqueue(const Bytes& bytes);
  void flushOutput(int64_t now);
  void readInput(int64_t now);
  /// Hands the responder the received bytes whose line time is over.
  void feedArrived(int64_t now);
  void answer(int64_t now, std::vector<SimReply>& replies);
  void hungUp(int64_t now);
  bool chance(double p);

  const SimOptions& m_opt;
  SimPort& m_port;
  SimModel m_model;
  SimResponder m_responder;
  std::mt19937 m_faultRng;
  std::vector<Stream> m_streams;
  std::deque<std::pair<int64_t, Bytes>> m_delayed;  // replies held back, by due time
  Bytes m_out;
  size_t m_outPos = 0;
  uint64_t m_dropped = 0;
  uint8_t m_mavSeq = 0;
  int64_t m_start = 0;
  int64_t m_retryAt = 0;  // the line hung up: leave it alone until then
  bool m_lineDown = false;
  double m_totalRate = 0;
  bool m_unplugNow = false;
  // Line pacing (--line-baud): received bytes wait for their line time, and so do sent ones.
  int64_t m_byteNs = 0;
  std::deque<std::pair<int64_t, Bytes>> m_arriving;  // by the time their last byte is in
  int64_t m_rxLineFree = 0;
  /// Bytes the simulated receiver takes ahead of the line (a UART's receive FIFO).
  static constexpr size_t kRxFifo = 64;
  /// Bytes the receiver may read now without running ahead of the line; unlimited without
  /// a line rate.
  size_t receiveRoom(int64_t now) const;
  int64_t m_txLineFree = 0;
  int64_t m_txDue = 0;  // the head of the output may be written then (0: not yet timed)
  size_t m_txSlice = 0;
};

}  // namespace orv::sim
