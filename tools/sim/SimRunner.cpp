/*
 * Runs the simulator in a single thread that emits telemetry streams on their schedules, feeds the
 * ground station's bytes to a SimResponder and writes queued output to a SimPort, sleeping in
 * ppoll between deadlines. It is also the responder's Listener, logging its lines, writing
 * finished firmware images and pulling the line when a fault asks for it. Outgoing bytes collect
 * in m_out through enqueue, which both frames and replies use, and flushOutput writes them;
 * replies with a delay wait in m_delayed first. With a line rate set, each direction is paced at
 * ten bit times per byte in 64-byte slices: received slices wait in m_arriving until the line
 * would have carried them, and sent slices wait for m_txDue. A hang-up clears the queue and
 * schedules a retry, and run returns when stopped, at the end of the duration or when unplugged.
 */
#include "SimRunner.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "SimFrames.h"
#include "UserFrames.h"

namespace orv::sim {

namespace {

// All times are nanoseconds on the monotonic clock.
constexpr int64_t kMs = 1000000;
constexpr int64_t kSecond = 1000000000;
constexpr size_t kMaxQueued = 64 * 1024;  // unsent bytes beyond this are dropped, not queued
constexpr int64_t kStaleCheckEvery = 100 * kMs;
constexpr int64_t kPtyRetry = 100 * kMs;
constexpr int64_t kSerialRetry = 1000 * kMs;
// With a total rate above this, the loop sleeps at least a millisecond and sends several due
// frames per wake instead of waking for each one.
constexpr double kBusyRate = 1000;  // frames per second above which wake-ups are batched

int64_t nowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * kSecond + ts.tv_nsec;
}

// A telemetry stream's rate before rateScale and the function that builds its frame from the model
// state.
struct BaseStream {
  double hz;
  Bytes (*build)(const SimState&);
};

// These add up to 230 Hz, so for example a rateScale of 5 gives 1150 Hz, above kBusyRate, even
// before user or MAVLink streams are counted.
constexpr BaseStream kTelemetry[] = {
    {50, statusFrame}, {100, senserFrame}, {20, rcDataFrame},
    {5, gpsFrame},     {5, powerFrame},    {50, motoFrame},
};
constexpr double kHeartbeatHz = 1;
constexpr double kFlowHz = 20;

}  // namespace

// Separate seeds keep the model, the acknowledgement faults and the line faults on separate random
// sequences.
SimRunner::SimRunner(const SimOptions& opt, SimPort& port, uint32_t seed)
    : m_opt(opt),
      m_port(port),
      m_model(seed, opt.armed, opt.gpsFixAt),
      m_responder(opt.ack, seed + 1, *this, opt.boot),
      m_faultRng(seed + 2) {
  m_responder.setBootMode(opt.bootloader);
  // Ten bit times per byte (start, eight data, stop); at 115200 baud this is 10e9 / 115200 = 86805
  // ns per byte after integer division.
  if (opt.lineBaud > 0) m_byteNs = 10 * kSecond / opt.lineBaud;
}

void SimRunner::log(const std::string& line) {
  std::fprintf(stderr, "orvgs-sim: %s\n", line.c_str());
}

// The file is written even when the image is incomplete; the summary then names the first problem,
// and it is flushed so that a program reading stdout sees it at once.
void SimRunner::imageEnded(const FirmwareImage& image) {
  const Bytes data = image.assemble();
  std::ofstream out(m_opt.imageOut, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.close();
  if (!out) {
    log("cannot write the image to " + m_opt.imageOut);
    return;
  }
  const std::string problem = image.problem();
  std::printf("orvgs-sim: image of %zu bytes in %zu packets written to %s (%s)\n", data.size(),
              image.packetCount(), m_opt.imageOut.c_str(),
              problem.empty() ? "complete" : ("incomplete: " + problem).c_str());
  std::fflush(stdout);
}

bool SimRunner::chance(double p) {
  return p > 0 && std::uniform_real_distribution<double>(0.0, 1.0)(m_faultRng) < p;
}

// Every stream gets its own schedule at its scaled rate from start, and m_totalRate collects the
// scaled sum that run compares with kBusyRate.
void SimRunner::addStreams(int64_t start) {
  const double k = m_opt.rateScale;
  auto add = [&](double hz, std::function<void()> emit) {
    m_streams.push_back({RateSchedule(hz * k, start), std::move(emit)});
    m_totalRate += hz * k;
  };
  for (const BaseStream& b : kTelemetry) {
    add(b.hz, [this, build = b.build] { emitEnvelope(build(m_model.state())); });
  }
  for (const UserFrameLayout& layout : m_opt.userFrames) {
    // Each user frame keeps its own counter, which rises by one with every frame it emits.
    add(layout.rateHz, [this, &layout, counter = uint32_t(0)]() mutable {
      emitEnvelope(userFrame(layout, m_model.state(), counter++));
    });
  }
  if (m_opt.mavlink) {
    add(kHeartbeatHz, [this] {
      // The sequence number is read when the message is encoded, before emitMavlink increments it.
      emitMavlink(mavlinkEncode(heartbeatOf(m_model.state()), {m_mavSeq, 1, 1}));
    });
    add(kFlowHz, [this] {
      emitMavlink(mavlinkEncode(opticalFlowOf(m_model.state()), {m_mavSeq, 1, 1}));
    });
    // The third stream is given its own scaled rate.
    add(kFlowHz, [this, hz = kFlowHz * k] {
      emitMavlink(mavlinkEncode(opticalFlowRadOf(m_model.state(), hz), {m_mavSeq, 1, 1}));
    });
  }
}

// Noise is 1 to 8 random bytes, redrawn until none is 0xAA or the MAVLink start byte, and queued
// ahead of the frame it accompanies.
void SimRunner::maybeNoise() {
  if (!chance(m_opt.noise)) return;
  // Never a header byte: noise alone shows up as skipped bytes, not as false frames.
  const int n = std::uniform_int_distribution<int>(1, 8)(m_faultRng);
  Bytes junk;
  while (static_cast<int>(junk.size()) < n) {
    const auto b = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(m_faultRng));
    if (b != 0xAA && b != kMavlinkV1Start) junk.push_back(b);
  }
  enqueue(junk);
}

void SimRunner::emitEnvelope(Bytes frame) {
  maybeNoise();
  // The last byte of the envelope frame is flipped, so that frame arrives with a bad sum byte.
  if (chance(m_opt.badSum)) frame.back() = static_cast<uint8_t>(frame.back() ^ 0x5A);
  enqueue(frame);
}

void SimRunner::emitMavlink(const Bytes& message) {
  // A lost message still used its sequence number, which is how the receiver counts losses.
  ++m_mavSeq;
  if (chance(m_opt.mavlinkLoss)) return;
  maybeNoise();
  enqueue(message);
}

// Only unsent bytes count against the limit; a chunk that would pass it is dropped whole so that
// no frame goes out cut off.
void SimRunner::enqueue(const Bytes& bytes) {
  if (m_out.size() - m_outPos + bytes.size() > kMaxQueued) {
    ++m_dropped;
    return;
  }
  m_out.insert(m_out.end(), bytes.begin(), bytes.end());
}

// Without pacing, writes as much as the port takes; with pacing, a slice of up to 64 bytes becomes
// due once the line would have carried it, for example 64 × 86805 ns, about 5.6 ms, after the line
// frees at 115200 baud.
void SimRunner::flushOutput(int64_t now) {
  while (m_outPos < m_out.size() && !m_lineDown) {
    size_t n = m_out.size() - m_outPos;
    if (m_byteNs > 0) {
      // A slice goes out once the line would have carried its last byte.
      if (m_txDue == 0) {
        m_txSlice = std::min<size_t>(n, 64);
        m_txDue = std::max(now, m_txLineFree) + int64_t(m_txSlice) * m_byteNs;
      }
      if (now < m_txDue) break;
      n = m_txSlice;
    }
    const ssize_t put = m_port.write(m_out.data() + m_outPos, n);
    if (put < 0) {
      hungUp(now);
      break;
    }
    if (put == 0) break;  // the line is full; ppoll says when it drains
    m_outPos += static_cast<size_t>(put);
    if (m_byteNs > 0) {
      // A partial write shrinks the slice; only once the whole slice is out does the line become
      // free at its due time.
      m_txSlice -= static_cast<size_t>(put);
      if (m_txSlice == 0) {
        m_txLineFree = m_txDue;
        m_txDue = 0;
      }
    }
  }
  // Sent bytes are erased only when all are out or more than kMaxQueued have piled up, so the
  // buffer is not shifted on every write.
  if (m_outPos == m_out.size()) {
    m_out.clear();
    m_outPos = 0;
  } else if (m_outPos > kMaxQueued) {
    m_out.erase(m_out.begin(), m_out.begin() + static_cast<std::ptrdiff_t>(m_outPos));
    m_outPos = 0;
  }
}

// Logs once per outage; a pseudo-terminal is retried after 100 ms and a serial device after a
// second, and unsent output is discarded.
void SimRunner::hungUp(int64_t now) {
  if (!m_lineDown) log(m_opt.port.empty() ? "line hung up, waiting" : "serial port lost, retrying");
  m_lineDown = true;
  m_retryAt = now + (m_opt.port.empty() ? kPtyRetry : kSerialRetry);
  m_out.clear();
  m_outPos = 0;
}

// Bytes that may be read now: kRxFifo when the line is idle, and for example kRxFifo minus 3 when
// the line is still busy for three byte times.
size_t SimRunner::receiveRoom(int64_t now) const {
  if (m_byteNs == 0) return SIZE_MAX;
  // Like a UART with a small receive FIFO: bytes come off the line no faster than it carries
  // them, and the rest waits in the sender's driver, where its output queue shows them.
  const int64_t busyUntil = std::max(now, m_rxLineFree);
  const int64_t room = (now + int64_t(kRxFifo) * m_byteNs - busyUntil) / m_byteNs;
  return room > 0 ? size_t(room) : 0;
}

void SimRunner::readInput(int64_t now) {
  uint8_t buf[4096];
  std::vector<SimReply> replies;
  // At most 16 reads per call, so a flood of input cannot keep the loop from its other work.
  for (int round = 0; round < 16; ++round) {
    const size_t room = std::min(sizeof buf, receiveRoom(now));
    if (room == 0) break;
    const ssize_t got = m_port.read(buf, room);
    if (got < 0) {
      hungUp(now);
      break;
    }
    if (got == 0) break;
    if (m_byteNs > 0) {
      // Each slice is in once the line would have carried it.
      for (ssize_t at = 0; at < got; at += 64) {
        const ssize_t k = std::min<ssize_t>(64, got - at);
        m_rxLineFree = std::max(now, m_rxLineFree) + k * m_byteNs;
        m_arriving.emplace_back(m_rxLineFree, Bytes(buf + at, buf + at + k));
      }
      continue;
    }
    m_responder.feed(buf, static_cast<size_t>(got), replies);
  }
  answer(now, replies);
}

void SimRunner::feedArrived(int64_t now) {
  std::vector<SimReply> replies;
  while (!m_arriving.empty() && m_arriving.front().first <= now) {
    const Bytes& b = m_arriving.front().second;
    m_responder.feed(b.data(), b.size(), replies);
    m_arriving.pop_front();
  }
  answer(now, replies);
}

// A reply with a delay waits in m_delayed until its due time; the others are queued at once,
// subject to the queue limit.
void SimRunner::answer(int64_t now, std::vector<SimReply>& replies) {
  for (SimReply& r : replies) {
    if (r.delayMs > 0) {
      m_delayed.emplace_back(now + r.delayMs * kMs, std::move(r.bytes));
    } else {
      enqueue(r.bytes);
    }
  }
}

// Each pass checks the timers, retries a lost line, advances the model and due streams outside the
// boot loader, feeds arrived input, releases delayed replies, writes output and checks for a stale
// pseudo-terminal, then sleeps in ppoll until the next deadline; waitMask is the signal mask in
// force during that wait.
int SimRunner::run(const volatile sig_atomic_t* stop, const sigset_t* waitMask) {
  m_start = nowNs();
  addStreams(m_start);
  // A duration or unplug time of 0 leaves the deadline at INT64_MAX, which never comes.
  const int64_t end = m_opt.duration > 0 ? m_start + int64_t(m_opt.duration * kSecond) : INT64_MAX;
  const int64_t unplugAt =
      m_opt.unplugAfter > 0 ? m_start + int64_t(m_opt.unplugAfter * kSecond) : INT64_MAX;
  const int64_t minSleep = m_totalRate > kBusyRate ? kMs : 0;
  int64_t nextStaleCheck = m_start + kStaleCheckEvery;
  bool wasBoot = m_responder.bootMode();
  if (wasBoot) log("in the boot loader");

  while (!*stop) {
    const int64_t now = nowNs();
    if (now >= end) break;
    if (now >= unplugAt) {
      log("unplugged");
      m_port.close();
      return 0;
    }
    // A pseudo-terminal's master is still open, so clearing the flag is enough; a serial device
    // must reopen, and a failed attempt is retried a second later.
    if (m_lineDown && now >= m_retryAt) {
      if (m_opt.port.empty() || m_port.reopenSerial()) {
        m_lineDown = false;
        if (!m_opt.port.empty()) log("serial port back");
      } else {
        m_retryAt = now + kSerialRetry;
      }
    }

    const bool boot = m_responder.bootMode();
    if (boot != wasBoot) {
      if (!boot) {
        // Back from the boot loader: the streams start afresh instead of catching up.
        for (Stream& s : m_streams) s.schedule.restart(now);
      }
      wasBoot = boot;
    }
    // The model follows elapsed time, and a stream that is due several times since the last pass
    // emits that many frames.
    if (!boot) {
      m_model.advanceTo(double(now - m_start) / kSecond);
      if (auto rc = m_responder.takeRcUpdate()) m_model.setRcOverride(*rc, m_model.state().t);
      for (Stream& s : m_streams) {
        for (int64_t n = s.schedule.takeDue(now); n > 0; --n) s.emit();
      }
    }
    feedArrived(now);
    // The responder may ask for an unplug while the arrived input is fed.
    if (m_unplugNow) {
      log("unplugged");
      m_port.close();
      return 0;
    }
    while (!m_delayed.empty() && m_delayed.front().first <= now) {
      enqueue(m_delayed.front().second);
      m_delayed.pop_front();
    }
    flushOutput(now);
    if (now >= nextStaleCheck) {
      // When the port discarded unread output, the queue is discarded too, so that the next reader
      // starts with fresh frames.
      if (m_port.dropStaleOutput()) {
        m_out.clear();
        m_outPos = 0;
      }
      nextStaleCheck = now + kStaleCheckEvery;
    }

    // Sleeps until the earliest deadline that is in play: streams only outside the boot loader,
    // retries only while the line is down.
    int64_t wake = std::min({end, unplugAt, nextStaleCheck});
    if (!boot) {
      for (const Stream& s : m_streams) wake = std::min(wake, s.schedule.nextDeadline());
    }
    if (!m_delayed.empty()) wake = std::min(wake, m_delayed.front().first);
    if (!m_arriving.empty()) wake = std::min(wake, m_arriving.front().first);
    if (m_txDue > 0) wake = std::min(wake, m_txDue);
    if (m_lineDown) wake = std::min(wake, m_retryAt);

    // While the simulated line is busy, what the program sends waits in its driver; look
    // again once the line has room (a hang-up still shows without asking for input).
    const bool lineRoom = receiveRoom(now) > 0;
    // This is the first time at which receiveRoom gives one byte of room.
    if (!lineRoom) wake = std::min(wake, m_rxLineFree - int64_t(kRxFifo - 1) * m_byteNs);
    const int64_t sleep = std::max(wake - now, minSleep);
    // POLLIN is asked for only while there is room, so unread bytes stay in the peer's driver;
    // POLLOUT only while output waits and no paced slice is pending.
    pollfd pfd{m_port.fd(), short(lineRoom ? POLLIN : 0), 0};
    if (m_outPos < m_out.size() && (m_byteNs == 0 || m_txDue == 0)) pfd.events |= POLLOUT;
    const bool watch = m_port.isOpen() && !m_lineDown;
    timespec ts{static_cast<time_t>(sleep / kSecond), static_cast<long>(sleep % kSecond)};
    // With the line down or the port closed no descriptor is watched, and ppoll only sleeps.
    const int ready = ppoll(watch ? &pfd : nullptr, watch ? 1 : 0, &ts, waitMask);
    if (ready > 0 && (pfd.revents & (POLLIN | POLLHUP | POLLERR))) {
      // Without room a read would take nothing, so a hang-up reported then is handled directly.
      if (!lineRoom && (pfd.revents & (POLLHUP | POLLERR))) {
        hungUp(nowNs());
      } else {
        readInput(nowNs());
      }
    }
    if (m_unplugNow) {
      log("unplugged");
      m_port.close();
      return 0;
    }
  }
  // m_dropped counts chunks enqueue refused, frames and replies alike.
  if (m_dropped > 0) log(std::to_string(m_dropped) + " frames dropped while nobody read");
  m_port.close();
  return 0;
}

}  // namespace orv::sim
