/*
 * Plays the flight controller's receiving side by buffering the ground station's bytes in feed and
 * letting step decide, byte by byte, whether they start an AA AF uplink frame, belong to an AA
 * handshake burst, or form a run of BB handshake replies. uplink sorts complete frames by the
 * function byte: firmware packets carry a big-endian index and length plus a trailing CRC, boot
 * commands carry their command byte twice, and all other frames are checked against their sum byte
 * before frame() acts on them. m_boot is the state they share: a handshake burst turns it on, the
 * end command turns it off, and while it is set only boot commands and firmware packets are acted
 * on. Every acknowledgement passes through ack, where the AckFaults drop, corrupt or delay it,
 * while BootFaults spoil packets before their CRC is checked. FirmwareImage keeps the accepted
 * packets by index until an erase and turns them into a flash image.
 */
#include "SimProtocol.h"

#include <algorithm>
#include <cstdio>

#include "Crc16.h"
#include "Envelope.h"
#include "Uplink.h"

namespace orv::sim {

namespace {

// The function byte at offset 2 selects a firmware packet or a boot command; the boot command
// values arrive as the two bytes after a length byte of 2.
constexpr uint8_t kFnBoot = 0xF0;
constexpr uint8_t kFnPacket = 0xFA;
constexpr uint8_t kBootSync = 0x88;
constexpr uint8_t kBootErase = 0xA0;
constexpr uint8_t kBootEnd = 0xAA;
constexpr uint16_t kEraseAck = 0xA0A0;
constexpr size_t kMaxUplinkPayload = 64;  // longer "frames" are noise: skip the byte instead
// A firmware packet is header (0-1), function (2), big-endian index (3-4) and big-endian data
// length (5-6), then the data and a two-byte big-endian CRC.
constexpr size_t kMaxPacketData = 4096;
constexpr size_t kPacketHeader = 7;

// Masking to the low byte keeps the text at "0x" plus two digits, which fits the 8-byte buffer
// with its terminator.
std::string hex2(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", v & 0xFF);
  return b;
}

std::string hex4(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%04X", v & 0xFFFF);
  return b;
}

// nullptr marks a code without a name, which frame() logs as an unknown command.
const char* calibrationName(uint8_t code) {
  switch (code) {
    case 0x01:
      return "accelerometer";
    case 0x02:
      return "gyroscope";
    case 0x04:
      return "compass";
    case 0x05:
      return "barometer";
    default:
      return nullptr;
  }
}

}  // namespace

const char SimResponder::kHardwareText[] = "ORVEX-FC-407";
const char SimResponder::kBootloaderText[] = "BOOT-V1.20";

// The data is copied, so the caller's buffer may go; a second packet with the same index replaces
// the first.
void FirmwareImage::store(uint16_t index, const uint8_t* data, size_t n) {
  m_packets[index] = Bytes(data, data + n);
}

// The map iterates in index order, so the image only ever grows; for example packet 0 with 1024
// bytes and packet 2 with 100 bytes give 2148 bytes, with 1024-2047 left as 0xFF.
Bytes FirmwareImage::assemble() const {
  Bytes image;
  for (const auto& [index, data] : m_packets) {
    const size_t at = size_t(index) * kPacketSize;
    if (image.size() < at + data.size()) image.resize(at + data.size(), 0xFF);
    std::copy(data.begin(), data.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return image;
}

// Walks the indices in order against a counter from 0; for example indices 0, 1 and 3 report
// "packet 2 missing", and a short packet before the last one is reported by its index.
std::string FirmwareImage::problem() const {
  if (m_packets.empty()) return "no packet received";
  size_t expected = 0;
  for (const auto& [index, data] : m_packets) {
    if (index != expected) return "packet " + std::to_string(expected) + " missing";
    const bool last = index == m_packets.rbegin()->first;
    if (!last && data.size() != kPacketSize) {
      return "packet " + std::to_string(index) + " has " + std::to_string(data.size()) +
             " bytes, not " + std::to_string(kPacketSize);
    }
    if (last && (data.empty() || data.size() > kPacketSize)) {
      return "last packet has " + std::to_string(data.size()) + " bytes";
    }
    ++expected;
  }
  return "";
}

SimResponder::SimResponder(const AckFaults& faults, uint32_t seed, Listener& listener,
                           BootFaults boot)
    : m_faults(faults), m_bootFaults(std::move(boot)), m_rng(seed), m_listener(listener) {}

// Clears the stored channels, so each RC frame is handed out at most once.
std::optional<std::array<uint16_t, 10>> SimResponder::takeRcUpdate() {
  auto rc = m_rc;
  m_rc.reset();
  return rc;
}

// With p <= 0 the generator is not drawn from at all; with p >= 1 the draw from [0, 1) always
// succeeds.
bool SimResponder::chance(double p) {
  return p > 0 && std::uniform_real_distribution<double>(0.0, 1.0)(m_rng) < p;
}

// step returns the bytes it consumed or 0 for an incomplete tail; the consumed prefix is erased
// and the tail waits for the next call, so frames may be split across chunks at any byte.
void SimResponder::feed(const uint8_t* data, size_t n, std::vector<SimReply>& out) {
  m_buf.insert(m_buf.end(), data, data + n);
  size_t i = 0;
  while (i < m_buf.size()) {
    const size_t used = step(m_buf.data() + i, m_buf.size() - i, out);
    if (used == 0) break;  // the rest is the start of something not yet complete
    i += used;
  }
  m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(i));
}

size_t SimResponder::step(const uint8_t* p, size_t avail, std::vector<SimReply>& out) {
  // Ten BB bytes in a row count as the host's reply to the handshake; any other byte breaks the
  // run, and outside the boot loader the run is counted but not logged.
  if (p[0] == 0xBB) {
    m_aaRun = 0;
    if (++m_bbRun == kReplyLength) {
      m_bbRun = 0;
      if (m_boot) m_listener.log("boot loader: the host answered the handshake");
    }
    return 1;
  }
  m_bbRun = 0;
  // A byte that is neither BB nor a header is skipped one at a time, which also ends any AA run.
  if (p[0] != orv::kHeader) {
    m_aaRun = 0;
    return 1;
  }
  if (avail >= 2 && p[1] == orv::kUplinkHeader2) {
    m_aaRun = 0;
    return uplink(p, avail, out);
  }
  // An AA not followed by AF belongs to a handshake burst. The burst's last byte may be the
  // last byte read so far: take it at once so that a single burst gets its answer.
  if (avail < 2 && m_aaRun != kBurstLength - 1) return 0;
  // For example twenty AA bytes in a row answer once on the twentieth; an AA AF in the middle
  // resets the run and the count starts again.
  if (++m_aaRun == kBurstLength) {
    m_aaRun = 0;
    handshake(out);
  }
  return 1;
}

// Four bytes are needed before the function byte and the length byte at offset 3 can be judged;
// each branch returns 0 until its whole frame is buffered.
size_t SimResponder::uplink(const uint8_t* p, size_t avail, std::vector<SimReply>& out) {
  if (avail < 4) return 0;
  const uint8_t fn = p[2];
  if (fn == kFnPacket) {
    if (avail < kPacketHeader) return 0;
    const size_t n = orv::beU16(p + 5);
    // An impossible length means this AA AF was not a real packet start, so one byte is skipped
    // and scanning continues.
    if (n > kMaxPacketData) return 1;
    if (avail < kPacketHeader + n + 2) return 0;
    firmwarePacket(p, n, out);
    return kPacketHeader + n + 2;
  }
  // A boot command has no sum byte; its check is that both command copies match, done in
  // bootCommand.
  if (fn == kFnBoot && p[3] == 2) {
    if (avail < 6) return 0;
    bootCommand(p[4], p[5], out);
    return 6;
  }
  const size_t len = p[3];
  if (len > kMaxUplinkPayload) return 1;
  if (avail < len + orv::kFrameOverhead) return 0;
  // The sum covers header, function, length and payload, and sits directly after the payload.
  if (orv::frameSum(p, 4 + len) != p[4 + len]) {
    m_listener.log("uplink frame " + hex2(fn) + ": wrong sum, ignored");
    return 1;  // a real frame may start inside it
  }
  frame(fn, p + 4, len, p[4 + len], out);
  return len + orv::kFrameOverhead;
}

// Every complete burst is answered, also while already in the boot loader, so a host that repeats
// bursts gets one answer each; only the first is logged.
void SimResponder::handshake(std::vector<SimReply>& out) {
  if (!m_boot) m_listener.log("boot loader: handshake burst, entering the boot loader");
  m_boot = true;
  out.push_back({bootAnswer(kHardwareText, kBootloaderText), 0});
}

void SimResponder::bootCommand(uint8_t c1, uint8_t c2, std::vector<SimReply>& out) {
  if (!m_boot) {
    m_listener.log("boot command " + hex2(c1) + " ignored: not in the boot loader");
    return;
  }
  if (c1 != c2) {
    m_listener.log("boot loader: malformed command " + hex2(c1) + " " + hex2(c2));
    return;
  }
  switch (c1) {
    case kBootSync:
      m_listener.log("boot loader: sync");
      break;
    case kBootErase:
      m_listener.log("boot loader: erase");
      // Clearing the sending counts restarts BootFaults sending numbers at 1 for the next image.
      m_image.clear();
      m_sendings.clear();
      // The erase answer goes through ack, so drop, corrupt and lateness faults apply to it too.
      ack(kEraseAck, out);
      break;
    case kBootEnd:
      m_listener.log("boot loader: end, starting the application");
      // The image is not cleared here, so a later end without an erase reports the same packets
      // again.
      m_listener.imageEnded(m_image);
      m_boot = false;
      break;
    default:
      m_listener.log("boot loader: unknown command " + hex2(c1));
      break;
  }
}

void SimResponder::firmwarePacket(const uint8_t* p, size_t n, std::vector<SimReply>& out) {
  const uint16_t index = orv::beU16(p + 3);
  if (!m_boot) {
    m_listener.log("firmware packet " + std::to_string(index) + " ignored: not in the boot loader");
    return;
  }
  // The unplug fault fires before the sending is counted or stored, so that packet never reaches
  // the image.
  if (m_bootFaults.unplugAtPacket == int(index)) {
    m_listener.log("boot loader: packet " + std::to_string(index) + " arrived, pulling the line");
    m_listener.unplugNow();
    return;
  }
  // Counts sendings of this index since the last erase; the first sending is 1, matching the
  // numbers in BootFaults.
  const int sending = ++m_sendings[index];
  Bytes packet(p, p + kPacketHeader + n + 2);
  const auto spoilt = m_bootFaults.corrupt.find(index);
  if (n > 0 && spoilt != m_bootFaults.corrupt.end() &&
      std::find(spoilt->second.begin(), spoilt->second.end(), sending) != spoilt->second.end()) {
    // The CRC bytes still carry the original value, so the check below fails for this sending.
    packet[kPacketHeader] ^= 0x5A;  // a line error in the first image byte
    m_listener.log("boot loader: packet " + std::to_string(index) + " sending " +
                   std::to_string(sending) + " arrives spoilt");
  }
  const uint16_t crc = orv::crc16Arc(packet.data(), kPacketHeader + n);
  const uint16_t sent = orv::beU16(packet.data() + kPacketHeader + n);
  // Only with lateOnly set is lateness chosen per sending; for example lateOnly {3: [2]} delays
  // just the second sending of packet 3 by lateMs and answers all others at once.
  int lateMs = -1;  // the general lateness
  if (!m_bootFaults.lateOnly.empty()) {
    const auto late = m_bootFaults.lateOnly.find(index);
    const bool chosen =
        late != m_bootFaults.lateOnly.end() &&
        std::find(late->second.begin(), late->second.end(), sending) != late->second.end();
    lateMs = chosen ? m_faults.lateMs : 0;
  }
  if (crc != sent) {
    if (m_bootFaults.replyComputed) {
      // This boot loader writes what it got and leaves the judgement to the host.
      m_image.store(index, packet.data() + kPacketHeader, n);
      m_listener.log("boot loader: packet " + std::to_string(index) + " CRC " + hex4(sent) +
                     " does not match " + hex4(crc) + ", written, answered with " + hex4(crc));
      ack(crc, out, lateMs);
      return;
    }
    // A real boot loader stays silent here; the host times out and sends the packet again.
    m_listener.log("boot loader: packet " + std::to_string(index) + " CRC " + hex4(sent) +
                   " does not match " + hex4(crc) + ", not acknowledged");
    return;
  }
  m_image.store(index, packet.data() + kPacketHeader, n);
  m_listener.log("boot loader: packet " + std::to_string(index) + ", " + std::to_string(n) +
                 " bytes, CRC " + hex4(crc));
  ack(crc, out, lateMs);
}

// In the boot loader every checksummed frame is ignored; otherwise the function byte and a minimum
// payload length choose the action, and frames that are too short fall through to the last branch.
void SimResponder::frame(uint8_t fn, const uint8_t* payload, size_t len, uint8_t sum,
                         std::vector<SimReply>& out) {
  if (m_boot) {
    m_listener.log("uplink frame " + hex2(fn) + " ignored by the boot loader");
    return;
  }
  if (fn == kFnCommand && len >= 1) {
    const char* name = calibrationName(payload[0]);
    m_listener.log(name ? std::string("calibration: ") + name + " (" + hex2(payload[0]) + ")"
                        : "unknown command " + hex2(payload[0]));
  } else if (fn == kFnReadRequest && len >= 1) {
    if (payload[0] != 0x01) {
      m_listener.log("unknown request " + hex2(payload[0]));
      return;
    }
    m_listener.log("read request: sending the PID table");
    SimReply r;
    // The six PID frames are sent together as one reply, without delay and without the
    // acknowledgement faults.
    for (int n = 0; n < 6; ++n) {
      const Bytes f = pidFrame(n, m_pid);
      r.bytes.insert(r.bytes.end(), f.begin(), f.end());
    }
    out.push_back(r);
  } else if (fn == kFnRcData && len >= 20) {
    std::array<uint16_t, 10> ch;
    for (size_t k = 0; k < ch.size(); ++k) ch[k] = orv::beU16(payload + 2 * k);
    m_rc = ch;
  } else if (fn >= 0x10 && fn <= 0x15 && len >= 18) {
    const size_t n = fn - 0x10;
    for (size_t k = 0; k < 9; ++k) m_pid[9 * n + k] = orv::beU16(payload + 2 * k);
    m_listener.log("PID frame " + std::to_string(n + 1) + " stored, rows " +
                   std::to_string(3 * n + 1) + "-" + std::to_string(3 * n + 3));
    // The acknowledgement echoes the frame's own sum byte.
    ack(sum, out);
  } else {
    m_listener.log("uplink frame " + hex2(fn) + " with " + std::to_string(len) + " bytes ignored");
  }
}

// Dropping is tried before corrupting, so a dropped answer is never also corrupted; the corrupted
// value wraps, 0xFFFF becoming 0.
void SimResponder::ack(uint16_t value, std::vector<SimReply>& out, int lateMs) {
  if (chance(m_faults.drop)) {
    m_listener.log("acknowledgement " + hex4(value) + " dropped");
    return;
  }
  if (chance(m_faults.corrupt)) {
    m_listener.log("acknowledgement " + hex4(value) + " corrupted");
    value = static_cast<uint16_t>(value + 1);
  }
  // A lateMs of -1 means the general lateness; 0 or more, as firmwarePacket passes when lateOnly
  // is set, is used as given.
  out.push_back({ackFrame(value), lateMs >= 0 ? lateMs : m_faults.lateMs});
}

}  // namespace orv::sim
