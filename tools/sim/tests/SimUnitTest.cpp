// The simulator's pieces without a process or a device: the uplink answers, the boot loader,
// user frames, pacing, options and the model as the ground station's parser sees it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Crc16.h"
#include "Envelope.h"
#include "FrameParser.h"
#include "RateSchedule.h"
#include "SimFrames.h"
#include "SimModel.h"
#include "SimOptions.h"
#include "SimProtocol.h"
#include "UserFrames.h"

namespace {

using orv::sim::Bytes;
using orv::sim::SimReply;

/// What the ground station's parser saw.
struct Recorder : orv::ParserHooks {
  // Decoded PID tables, keyed by table number, each holding the nine values the parser reported; a
  // repeated table overwrites the earlier one.
  std::map<int, std::vector<int16_t>> pid;
  std::vector<Bytes> frames;
  int sumErrors = 0;
  int skipped = 0;
  void skippedByte(uint8_t) override { ++skipped; }
  void sumError(uint8_t) override { ++sumErrors; }
  // Copies every frame the parser accepted, so tests can count replies of any kind and not only
  // PID tables.
  void checkedFrame(const uint8_t* f, size_t n) override { frames.emplace_back(f, f + n); }
  void pidFrame(int n, const int16_t (&v)[9]) override { pid[n].assign(v, v + 9); }
};

// The members are declared before the parser so that the Telemetry and Recorder it holds by
// reference already exist when it is built.
struct Decoded {
  orv::Telemetry t;
  Recorder rec;
  orv::AckChannel ack;
  orv::FrameParser parser{t, rec};
  // Without the channel, acknowledgement frames would not reach ack and the tests that read
  // Data_Check_Get would see nothing.
  Decoded() { parser.setAckChannel(&ack); }
  void feed(const Bytes& b) { parser.AnalyseFrames(b.data(), b.size()); }
};

/// A listener that keeps the log and the last image.
struct Listener : orv::sim::SimResponder::Listener {
  std::vector<std::string> lines;
  Bytes image;
  // Starts as "never ended" so a test can tell that imageEnded was never called from the case
  // where it was called with no problem, which sets the empty string.
  std::string problem = "never ended";
  void log(const std::string& line) override { lines.push_back(line); }
  void imageEnded(const orv::sim::FirmwareImage& img) override {
    image = img.assemble();
    problem = img.problem();
  }
  // Matches any substring of any logged line. Callers therefore pass a short keyword rather than
  // the whole message.
  bool logged(const std::string& part) const {
    for (const std::string& l : lines) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

Bytes uplink(uint8_t fn, const Bytes& payload) { return orv::buildUplink(fn, payload); }

// Builds a PID write for table n as function 0x10 + n, with nine big-endian values counting up
// from first. For example, n = 2 and first = 1000 give function 0x12 and the values 1000 to 1008.
Bytes pidUplink(int n, uint16_t first) {
  Bytes p;
  for (int k = 0; k < 9; ++k) orv::putBe16(p, static_cast<uint16_t>(first + k));
  return uplink(static_cast<uint8_t>(0x10 + n), p);
}

// Concatenates the reply bytes in order and drops each reply's delayMs, so it can only be used
// where the timing is not under test.
Bytes joined(const std::vector<SimReply>& replies) {
  Bytes all;
  for (const SimReply& r : replies) all.insert(all.end(), r.bytes.begin(), r.bytes.end());
  return all;
}

class ResponderTest : public testing::Test {
 protected:
  // Returns only the replies produced by this one call. The responder keeps partial frames between
  // calls.
  std::vector<SimReply> feed(const Bytes& b) {
    std::vector<SimReply> out;
    responder.feed(b.data(), b.size(), out);
    return out;
  }
  Listener listener;
  orv::sim::AckFaults faults;
  // Declared after listener and faults because it is built from them; the constructor runs in
  // declaration order.
  orv::sim::SimResponder responder{faults, 7, listener};
};

TEST_F(ResponderTest, ReadRequestReturnsTheStoredPidTable) {
  // This fixed request is answered with all six PID tables, which the test then decodes through
  // the ground station parser.
  const Bytes readRequest{0xAA, 0xAF, 0x02, 0x01, 0x01, 0x5D};
  Decoded before;
  before.feed(joined(feed(readRequest)));
  ASSERT_EQ(before.rec.pid.size(), 6u);
  EXPECT_EQ(before.rec.sumErrors, 0);
  const orv::sim::PidTable table = orv::sim::defaultPidTable();
  for (int n = 0; n < 6; ++n) {
    // Table n occupies entries 9n to 9n+8 of the flat default table. For example, table 2, value 4
    // is entry 22.
    for (int k = 0; k < 9; ++k) EXPECT_EQ(before.rec.pid[n][k], table[9 * n + k]) << n << "," << k;
  }

  // A written frame is acknowledged with its own sum and read back afterwards.
  const Bytes frame3 = pidUplink(2, 1000);
  const std::vector<SimReply> ack = feed(frame3);
  ASSERT_EQ(ack.size(), 1u);
  // An ordinary write is acknowledged at once; only AckFaults can add a delay.
  EXPECT_EQ(ack[0].delayMs, 0);
  // The acknowledgement carries the written frame's last byte; the parser checks this against the
  // sum it sent.
  EXPECT_EQ(ack[0].bytes, orv::buildDownlink(0xF0, {0xBA, 0x00, frame3.back()}));
  Decoded after;
  after.feed(joined(feed(readRequest)));
  EXPECT_EQ(after.rec.pid[2],
            (std::vector<int16_t>{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008}));
  // Writing table 2 must leave the neighbouring tables unchanged.
  EXPECT_EQ(after.rec.pid[1], before.rec.pid[1]);
}

TEST_F(ResponderTest, AnswersDoNotDependOnHowTheBytesAreSplit) {
  Bytes stream{0x11, 0x22};  // noise in front is passed over
  for (const Bytes& f :
       {pidUplink(0, 7), Bytes{0xAA, 0xAF, 0x02, 0x01, 0x01, 0x5D}, pidUplink(5, 300)}) {
    stream.insert(stream.end(), f.begin(), f.end());
  }
  // The same stream is fed once whole and once a byte at a time to a second responder with the
  // same arguments. The outputs must match byte for byte, including when the leading noise is
  // skipped.
  const Bytes whole = joined(feed(stream));

  Listener other;
  orv::sim::SimResponder byteWise(faults, 7, other);
  Bytes pieces;
  for (uint8_t b : stream) {
    std::vector<SimReply> out;
    byteWise.feed(&b, 1, out);
    const Bytes j = joined(out);
    pieces.insert(pieces.end(), j.begin(), j.end());
  }
  EXPECT_EQ(pieces, whole);
  Decoded d;
  d.feed(whole);
  EXPECT_EQ(d.rec.pid.size(), 6u);
  EXPECT_EQ(d.rec.frames.size(), 8u);  // two acknowledgements and six PID frames
}

// Every case expects an empty reply and a log line containing the given keyword. The cases share
// one listener, so the log builds up across them.
TEST_F(ResponderTest, FramesThatGetNoAnswer) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* logged;
  } cases[] = {
      {"accelerometer calibration", {0xAA, 0xAF, 0x01, 0x01, 0x01, 0x5C}, "accelerometer"},
      {"gyroscope calibration", {0xAA, 0xAF, 0x01, 0x01, 0x02, 0x5D}, "gyroscope"},
      {"compass calibration", {0xAA, 0xAF, 0x01, 0x01, 0x04, 0x5F}, "compass"},
      {"barometer calibration", {0xAA, 0xAF, 0x01, 0x01, 0x05, 0x60}, "barometer"},
      {"PID frame with a wrong sum",
       [] {
         Bytes f = pidUplink(0, 1);
         // Bumping the last byte breaks the sum while leaving the rest of the frame intact.
         ++f.back();
         return f;
       }(),
       "wrong sum"},
      {"read request for something else", uplink(0x02, {0x07}), "unknown request"},
      {"unknown function", uplink(0x40, {1, 2}), "0x40"},
      {"boot command outside the boot loader", {0xAA, 0xAF, 0xF0, 0x02, 0xA0, 0xA0}, "ignored"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(feed(c.bytes).empty()) << c.name;
    EXPECT_TRUE(listener.logged(c.logged)) << c.name;
  }
  // A boot command received outside the boot loader must not switch the responder into it.
  EXPECT_FALSE(responder.bootMode());
}

TEST_F(ResponderTest, RcDataIsHandedToTheModel) {
  Bytes p;
  for (uint16_t v : {1100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900, 2000}) {
    orv::putBe16(p, v);
  }
  // RC data is not acknowledged. The values are queued for the model instead.
  EXPECT_TRUE(feed(uplink(0x03, p)).empty());
  const auto rc = responder.takeRcUpdate();
  ASSERT_TRUE(rc.has_value());
  EXPECT_EQ((*rc)[0], 1100);
  EXPECT_EQ((*rc)[9], 2000);
  // takeRcUpdate hands the update over once; a second call finds nothing until new RC data
  // arrives.
  EXPECT_FALSE(responder.takeRcUpdate().has_value());

  orv::sim::SimModel model(1, true);
  // With 0.5 passed here, the model reports the override values at 1 s. At 3 s the throttle reads
  // 1540 instead of the 1100 that was sent.
  model.setRcOverride(*rc, 0.5);
  Decoded d;
  d.feed(orv::sim::rcDataFrame(model.advanceTo(1.0)));
  EXPECT_EQ(d.t.RC_THROT, 1100);
  EXPECT_EQ(d.t.RC_AUX6, 2000);
  d.feed(orv::sim::rcDataFrame(model.advanceTo(3.0)));  // the ground station went quiet
  EXPECT_EQ(d.t.RC_THROT, 1540);
}

TEST_F(ResponderTest, AcknowledgementFaults) {
  struct Case {
    const char* name;
    orv::sim::AckFaults faults;
    size_t replies;
    // Added to the frame's last byte: a corrupted acknowledgement arrives one higher than the true
    // sum.
    uint16_t value;  // relative to the frame's sum
    int delayMs;
  } cases[] = {
      {"dropped", {1.0, 0, 0}, 0, 0, 0},
      {"corrupted", {0, 1.0, 0}, 1, 1, 0},
      {"late", {0, 0, 250}, 1, 0, 250},
      {"clean", {0, 0, 0}, 1, 0, 0},
  };
  for (const Case& c : cases) {
    Listener l;
    // A fresh responder for each case, so a fault in one case cannot affect the next.
    orv::sim::SimResponder r(c.faults, 3, l);
    const Bytes frame = pidUplink(1, 42);
    std::vector<SimReply> out;
    r.feed(frame.data(), frame.size(), out);
    ASSERT_EQ(out.size(), c.replies) << c.name;
    if (out.empty()) continue;
    Decoded d;
    d.feed(out[0].bytes);
    EXPECT_EQ(d.ack.Data_Check_Get.load(), frame.back() + c.value) << c.name;
    EXPECT_EQ(out[0].delayMs, c.delayMs) << c.name;
  }
}

TEST_F(ResponderTest, HandshakeBurstsAreAnsweredWithBothTexts) {
  // The expected answer to a handshake burst, sent first in the same reply as the two texts.
  const Bytes expectedAnswer{0xAA, 0xAA, 0xF0, 0x02, 0xAA, 0x00, 0xF0};
  const std::vector<SimReply> out = feed(Bytes(20, 0xAA));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(responder.bootMode());
  const Bytes& a = out[0].bytes;
  // Each text begins six bytes into its own reply: 13 = 7 + 6 for the first and 32 = 26 + 6 for
  // the second.
  ASSERT_EQ(a.size(), 7u + 19u + 17u);  // answer, hardware text, boot loader text in one write
  EXPECT_EQ(Bytes(a.begin(), a.begin() + 7), expectedAnswer);
  EXPECT_EQ(std::string(a.begin() + 13, a.begin() + 25), "ORVEX-FC-407");
  EXPECT_EQ(std::string(a.begin() + 32, a.begin() + 42), "BOOT-V1.20");

  struct Case {
    const char* name;
    std::vector<Bytes> chunks;
    size_t answers;
  } cases[] = {
      {"one burst in two reads", {Bytes(10, 0xAA), Bytes(10, 0xAA)}, 1},
      {"two bursts in one read", {Bytes(40, 0xAA)}, 2},
      {"nineteen then a frame header", {Bytes(19, 0xAA), {0xAA, 0xAF, 0x02, 0x01, 0x01, 0x5D}}, 0},
      {"short run", {Bytes(12, 0xAA), {0x00}}, 0},
  };
  for (const Case& c : cases) {
    Listener l;
    orv::sim::SimResponder r(faults, 1, l);
    size_t answers = 0;
    for (const Bytes& chunk : c.chunks) {
      std::vector<SimReply> o;
      r.feed(chunk.data(), chunk.size(), o);
      // A reply counts as a handshake answer only if it is exactly as long as the full
      // answer-plus-texts reply above.
      for (const SimReply& reply : o) answers += reply.bytes.size() == a.size() ? 1 : 0;
    }
    EXPECT_EQ(answers, c.answers) << c.name;
  }
}

// Packet layout: header, function 0xFA, big-endian index, big-endian length, the image slice, then
// a big-endian CRC-16/ARC over everything before it. The at and n arguments must stay within the
// image.
Bytes firmwarePacket(uint16_t index, const Bytes& image, size_t at, size_t n, bool goodCrc) {
  Bytes p{0xAA, 0xAF, 0xFA};
  orv::putBe16(p, index);
  orv::putBe16(p, static_cast<uint16_t>(n));
  p.insert(p.end(), image.begin() + static_cast<long>(at),
           image.begin() + static_cast<long>(at + n));
  uint16_t crc = orv::crc16Arc(p.data(), p.size());
  // Flipping one bit of the high CRC byte makes the check fail while keeping the packet the same
  // length.
  if (!goodCrc) crc ^= 0x0100;
  orv::putBe16(p, crc);
  return p;
}

TEST_F(ResponderTest, BootLoaderTakesAnImage) {
  // 2500 bytes fill two full 1024-byte packets and leave 452 for the third.
  Bytes image(2500);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
  responder.setBootMode(true);
  // Once in boot mode, a run of 0xBB is logged as a handshake. The command with 0x88 that follows
  // gets no reply.
  feed(Bytes(10, 0xBB));
  EXPECT_TRUE(listener.logged("answered the handshake"));
  EXPECT_TRUE(feed({0xAA, 0xAF, 0xF0, 0x02, 0x88, 0x88}).empty());

  Decoded d;
  d.feed(joined(feed({0xAA, 0xAF, 0xF0, 0x02, 0xA0, 0xA0})));
  // The command with 0xA0 0xA0 is acknowledged by echoing its two bytes as a 16-bit value.
  EXPECT_EQ(d.ack.Data_Check_Get.load(), 0xA0A0);

  // Packet 1 first arrives with a broken CRC: no acknowledgement, so the host repeats it.
  const struct {
    Bytes packet;
    bool acknowledged;
  } sends[] = {{firmwarePacket(0, image, 0, 1024, true), true},
               {firmwarePacket(1, image, 1024, 1024, false), false},
               {firmwarePacket(1, image, 1024, 1024, true), true},
               {firmwarePacket(2, image, 2048, 452, true), true}};
  for (const auto& s : sends) {
    const std::vector<SimReply> out = feed(s.packet);
    ASSERT_EQ(out.size(), s.acknowledged ? 1u : 0u);
    if (out.empty()) continue;
    d.ack.Event_GetCheck.reset();
    d.feed(out[0].bytes);
    EXPECT_TRUE(d.ack.Event_GetCheck.isSet());
    // Each accepted packet is acknowledged with its own trailing CRC, read as a big-endian value.
    EXPECT_EQ(d.ack.Data_Check_Get.load(), orv::beU16(&s.packet[s.packet.size() - 2]));
  }
  // Length 452 is 0x01C4, so byte 5 of the packet is 0x01 and byte 6 is 0xC4. This confirms the
  // length field is big-endian.
  EXPECT_EQ(firmwarePacket(2, image, 2048, 452, true)[6], 0xC4);

  // The end command gets no reply. It hands the image to the listener with no problem and leaves
  // boot mode.
  EXPECT_TRUE(feed({0xAA, 0xAF, 0xF0, 0x02, 0xAA, 0xAA}).empty());
  EXPECT_EQ(listener.image, image);
  EXPECT_EQ(listener.problem, "");
  EXPECT_FALSE(responder.bootMode());
}

TEST(BootFaults, SpoiltSendingsUnplugAndComputedAnswers) {
  Bytes image(2500);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
  struct Case {
    const char* name;
    bool replyComputed;
    // answered[k] tells whether sending k gets an acknowledgement; index 1 is the first copy of
    // packet 1.
    std::vector<bool> answered;  // sendings: packet 0, packet 1 twice, packet 2
    bool secondCopyOfPacket1Spoilt;
  } cases[] = {
      {"silent", false, {true, false, true, true}, false},
      {"computed", true, {true, true, true, true}, true},
  };
  for (const Case& c : cases) {
    Listener listener;
    orv::sim::BootFaults boot;
    // The map is keyed by packet index and lists 1-based sending numbers of that packet, so {1}
    // spoils only the first copy.
    boot.corrupt[1] = {1};  // the first sending of packet 1 arrives spoilt
    boot.replyComputed = c.replyComputed;
    // Default AckFaults, so no acknowledgement fault interferes with the boot-loader faults under
    // test.
    orv::sim::SimResponder responder({}, 7, listener, boot);
    responder.setBootMode(true);
    std::vector<SimReply> out;
    const Bytes erase{0xAA, 0xAF, 0xF0, 0x02, 0xA0, 0xA0};
    responder.feed(erase.data(), erase.size(), out);
    const Bytes sends[] = {
        firmwarePacket(0, image, 0, 1024, true), firmwarePacket(1, image, 1024, 1024, true),
        firmwarePacket(1, image, 1024, 1024, true), firmwarePacket(2, image, 2048, 452, true)};
    for (size_t k = 0; k < 4; ++k) {
      out.clear();
      responder.feed(sends[k].data(), sends[k].size(), out);
      ASSERT_EQ(out.size(), c.answered[k] ? 1u : 0u) << c.name << " sending " << k;
      if (out.empty()) continue;
      Decoded d;
      d.feed(out[0].bytes);
      const uint16_t good = orv::beU16(&sends[k][sends[k].size() - 2]);
      // The spoilt sending is answered with the CRC of what arrived, not the one sent.
      EXPECT_EQ(d.ack.Data_Check_Get.load() == good, k != 1) << c.name << " sending " << k;
    }
    const Bytes end{0xAA, 0xAF, 0xF0, 0x02, 0xAA, 0xAA};
    responder.feed(end.data(), end.size(), out);
    // The spoilt first copy must not remain in the image once the good second copy has been
    // stored.
    EXPECT_EQ(listener.image, image) << c.name << ": the good second copy replaced the first";
    EXPECT_TRUE(listener.logged("sending 1 arrives spoilt")) << c.name;
  }

  // Only the chosen sending's answer is held back.
  {
    Listener quiet;
    orv::sim::AckFaults late;
    late.lateMs = 400;
    orv::sim::BootFaults only;
    // Only the second sending of packet 1 takes the 400 ms delay. The first and third are answered
    // at once, giving delays of 0, 400 and 0.
    only.lateOnly[1] = {2};
    orv::sim::SimResponder r(late, 7, quiet, only);
    r.setBootMode(true);
    const Bytes p1 = firmwarePacket(1, image, 1024, 1024, true);
    std::vector<int> delays;
    for (int k = 0; k < 3; ++k) {
      std::vector<SimReply> o;
      r.feed(p1.data(), p1.size(), o);
      ASSERT_EQ(o.size(), 1u);
      delays.push_back(o[0].delayMs);
    }
    EXPECT_EQ(delays, (std::vector<int>{0, 400, 0}));
  }

  // The line is pulled when the chosen packet arrives; it is not answered.
  struct Unplug : Listener {
    bool pulled = false;
    // Records the pull instead of acting on it, so the test can check that it happens on packet 1
    // and not on packet 0.
    void unplugNow() override { pulled = true; }
  } listener;
  orv::sim::BootFaults boot;
  boot.unplugAtPacket = 1;
  orv::sim::SimResponder responder({}, 7, listener, boot);
  responder.setBootMode(true);
  std::vector<SimReply> out;
  const Bytes p0 = firmwarePacket(0, image, 0, 1024, true);
  responder.feed(p0.data(), p0.size(), out);
  EXPECT_FALSE(listener.pulled);
  out.clear();
  const Bytes p1 = firmwarePacket(1, image, 1024, 1024, true);
  responder.feed(p1.data(), p1.size(), out);
  EXPECT_TRUE(listener.pulled);
  // The packet that triggers the unplug is not acknowledged.
  EXPECT_TRUE(out.empty());
}

TEST(FirmwareImage, Completeness) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint16_t, size_t>> packets;
    std::string problem;
    // The assembled size is the highest index times 1024 plus that packet's length. For example, a
    // gap case of packets 0 and 2 with 10 bytes in packet 2 gives 2 × 1024 + 10 = 2058.
    size_t size;
  } cases[] = {
      {"three packets, short last", {{0, 1024}, {1, 1024}, {2, 452}}, "", 2500},
      {"one exact packet", {{0, 1024}}, "", 1024},
      {"1025 bytes", {{0, 1024}, {1, 1}}, "", 1025},
      {"out of order", {{1, 100}, {0, 1024}}, "", 1124},
      {"nothing", {}, "no packet received", 0},
      {"gap", {{0, 1024}, {2, 10}}, "packet 1 missing", 2058},
      {"no first packet", {{1, 1024}}, "packet 0 missing", 2048},
      {"short packet in the middle",
       {{0, 1000}, {1, 5}},
       "packet 0 has 1000 bytes, not 1024",
       1029},
  };
  for (const Case& c : cases) {
    orv::sim::FirmwareImage img;
    for (auto [index, n] : c.packets) {
      // Each packet is filled with its own index, so the position of every byte shows which packet
      // it came from.
      const Bytes data(n, static_cast<uint8_t>(index));
      img.store(index, data.data(), n);
    }
    EXPECT_EQ(img.problem(), c.problem) << c.name;
    const Bytes flash = img.assemble();
    EXPECT_EQ(flash.size(), c.size) << c.name;
  }
  // A gap stays erased flash.
  orv::sim::FirmwareImage img;
  const Bytes two(10, 2);
  img.store(2, two.data(), two.size());
  // Byte 0 belongs to the absent packet 0 and reads 0xFF. Packet 2 starts at 2 × 1024 = 2048.
  EXPECT_EQ(img.assemble()[0], 0xFF);
  EXPECT_EQ(img.assemble()[2048], 2);
}

TEST(UserFrames, ParsesLayouts) {
  struct Good {
    const char* text;
    size_t frames;
    uint8_t firstFunction;
    size_t firstFields;
    double firstRate;
  } good[] = {
      {"F1:u8,i16,f32@50", 1, 0xF1, 3, 50},
      {"fa:U16", 1, 0xFA, 1, 10},
      {"0xF3: i32 , f32 @ 2.5 ;F4:u8", 2, 0xF3, 2, 2.5},
      {"F2:f32,f32,f32,f32,f32,f32,f32,f32,f32,f32,f32,f32,u16,u8@1000", 1, 0xF2, 14, 1000},
  };
  for (const Good& g : good) {
    std::vector<orv::sim::UserFrameLayout> out;
    std::string error;
    ASSERT_TRUE(orv::sim::parseUserFrames(g.text, out, error)) << g.text << ": " << error;
    ASSERT_EQ(out.size(), g.frames) << g.text;
    EXPECT_EQ(out[0].function, g.firstFunction) << g.text;
    EXPECT_EQ(out[0].fields.size(), g.firstFields) << g.text;
    EXPECT_DOUBLE_EQ(out[0].rateHz, g.firstRate) << g.text;
  }
  // F0 and FB are rejected while F1 to FA pass. Twelve f32 fields with u16 and u8 make 51 bytes
  // and pass, but ending with u16 and u16 makes 52 bytes and fails, so the limit lies between the
  // two.
  const char* bad[] = {"",
                       "F1",
                       "F0:u8",
                       "FB:u8",
                       "F1:",
                       "F1:u64",
                       "F1:u8@0",
                       "F1:u8@fast",
                       "F1:u8;F1:u16",
                       "F1:f32,f32,f32,f32,f32,f32,f32,f32,f32,f32,f32,f32,u16,u16"};
  for (const char* text : bad) {
    std::vector<orv::sim::UserFrameLayout> out;
    std::string error;
    EXPECT_FALSE(orv::sim::parseUserFrames(text, out, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(UserFrames, FieldsCarryModelValuesMostSignificantByteFirst) {
  orv::sim::SimState s;
  s.roll = -2.4;
  s.pitch = 1.5;
  s.yaw = -100.0;
  orv::sim::UserFrameLayout layout;
  // An unset function gives 0xF1 in the expected bytes. The length byte 0x07 is 1 + 2 + 4 for the
  // three fields.
  layout.fields = {orv::sim::FieldType::U8, orv::sim::FieldType::I16, orv::sim::FieldType::F32};
  // The counter 300 wraps to 0x2C in a byte; roll rounds to -2; pitch goes as a float.
  EXPECT_EQ(orv::sim::userFrame(layout, s, 300),
            (Bytes{0xAA, 0xAA, 0xF1, 0x07, 0x2C, 0xFF, 0xFE, 0x3F, 0xC0, 0x00, 0x00, 0x74}));

  layout.function = 0xF5;
  layout.fields = {orv::sim::FieldType::U16, orv::sim::FieldType::U8, orv::sim::FieldType::U8,
                   orv::sim::FieldType::I32};
  // Negative values clamp to 0 in unsigned fields; the yaw goes whole into an int32.
  const Bytes f = orv::sim::userFrame(layout, s, 70000);
  // Compares only from the function byte up to, but not including, the last byte, leaving out the
  // header and the trailing byte.
  EXPECT_EQ(Bytes(f.begin() + 2, f.end() - 1),
            (Bytes{0xF5, 0x08, 0x11, 0x70, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0x9C}));
}

TEST(RateSchedule, HoldsTheRateWhateverTheWakeUps) {
  constexpr int64_t kSec = 1000000000;
  struct Case {
    double hz;
    int64_t stepNs;  // how far apart the wake-ups are
  } cases[] = {{50, 3000000}, {100, 17000000}, {5, 1000000}, {3333, 997000}, {20, 250000000}};
  for (const Case& c : cases) {
    orv::sim::RateSchedule s(c.hz, 0);
    int64_t sent = 0;
    for (int64_t t = 0; t <= 10 * kSec; t += c.stepNs) {
      sent += s.takeDue(t);
      // The next deadline is always after the current time, so a caller sleeping until it never
      // spins.
      EXPECT_GT(s.nextDeadline(), t);
    }
    EXPECT_NEAR(double(sent), c.hz * 10, 1.0) << c.hz;
  }
  // After a long stall the backlog is not replayed.
  orv::sim::RateSchedule s(100, 0);
  EXPECT_EQ(s.takeDue(0), 1);
  // Five seconds late at 100 Hz would owe about 500 frames, but only one is sent.
  EXPECT_EQ(s.takeDue(5 * kSec), 1);
  // The schedule restarts from the stall, so 0.1 s later 100 × 0.1 = 10 frames are due.
  EXPECT_EQ(s.takeDue(5 * kSec + kSec / 10), 10);
}

TEST(SimOptions, ParsesAndRejects) {
  orv::sim::SimOptions opt;
  std::string error;
  // Options take their value either after '=' or as the next argument; argc is 13, the count of
  // this array.
  const char* argv[] = {"orvgs-sim",     "--link=/tmp/x", "--rate-scale", "2.5",    "--disarmed",
                        "--mavlink",     "--ack-late",    "300",          "--seed", "9",
                        "--user-frames", "F2:u8@5",       "--noise=0.1"};
  ASSERT_EQ(orv::sim::parseOptions(13, argv, opt, error), orv::sim::ParseResult::Run) << error;
  EXPECT_EQ(opt.link, "/tmp/x");
  EXPECT_DOUBLE_EQ(opt.rateScale, 2.5);
  EXPECT_FALSE(opt.armed);
  EXPECT_TRUE(opt.mavlink);
  EXPECT_EQ(opt.ack.lateMs, 300);
  EXPECT_EQ(opt.seed, 9u);
  ASSERT_EQ(opt.userFrames.size(), 1u);
  EXPECT_DOUBLE_EQ(opt.noise, 0.1);
  const char* bootArgv[] = {
      "orvgs-sim", "--packet-corrupt", "2,5:3,2:2", "--crc-reply=computed", "--unplug-at-packet",
      "4",         "--line-baud",      "921600",    "--ack-late-at",        "1:2"};
  orv::sim::SimOptions b;
  ASSERT_EQ(orv::sim::parseOptions(10, bootArgv, b, error), orv::sim::ParseResult::Run) << error;
  EXPECT_EQ(b.boot.lateOnly[1], (std::vector<int>{2}));
  EXPECT_EQ(b.boot.corrupt[2], (std::vector<int>{1, 2}));
  EXPECT_EQ(b.boot.corrupt[5], (std::vector<int>{3}));
  EXPECT_TRUE(b.boot.replyComputed);
  EXPECT_EQ(b.boot.unplugAtPacket, 4);
  EXPECT_EQ(b.lineBaud, 921600);

  const std::vector<std::vector<const char*>> bad = {
      {"--bogus"},
      {"--noise", "1.5"},
      {"--rate-scale", "0"},
      {"--ack-drop"},
      {"--baud", "fast"},
      {"--duration", "-1"},
      {"--mavlink=yes"},
      {"stray"},
      {"--seed", "-3"},
      {"--user-frames", "F1"},
      {"--link", ""},
      {"--packet-corrupt", "1:0"},
      {"--packet-corrupt", "x"},
      {"--crc-reply", "loud"},
      {"--unplug-at-packet", "70000"},
      {"--line-baud", "0"},
  };
  for (const auto& args : bad) {
    std::vector<const char*> v{"orvgs-sim"};
    v.insert(v.end(), args.begin(), args.end());
    orv::sim::SimOptions o;
    std::string e;
    EXPECT_EQ(orv::sim::parseOptions(int(v.size()), v.data(), o, e), orv::sim::ParseResult::Error)
        << args[0];
    // Error messages must be a single line.
    EXPECT_EQ(e.find('\n'), std::string::npos) << e;
  }
  const char* help[] = {"orvgs-sim", "--noise", "0.5", "--help"};
  // --help wins even when it comes after valid options.
  EXPECT_EQ(orv::sim::parseOptions(4, help, opt, error), orv::sim::ParseResult::Help);
  for (const char* name : {"--link",         "--port",
                           "--baud",         "--rate-scale",
                           "--armed",        "--disarmed",
                           "--user-frames",  "--mavlink",
                           "--mavlink-loss", "--bootloader",
                           "--image-out",    "--noise",
                           "--bad-sum",      "--ack-drop",
                           "--ack-late",     "--ack-corrupt",
                           "--unplug-after", "--seed",
                           "--duration",     "--packet-corrupt",
                           "--crc-reply",    "--unplug-at-packet",
                           "--line-baud",    "--ack-late-at"}) {
    // Every option listed must appear in the help text.
    EXPECT_NE(orv::sim::helpText().find(name), std::string::npos) << name;
  }
}

// The model as the ground station decodes it: a hover with consistent sensors.
TEST(SimModel, TelemetryIsConsistentWithTheAttitude) {
  // With the model armed, the hover is sampled every 0.5 s for just over two minutes, and all six
  // frames are sent through the parser after each step.
  orv::sim::SimModel model(5, true);
  Decoded d;
  double firstLat = 0, firstYaw = 0;
  for (double t = 0; t <= 121; t += 0.5) {
    const orv::sim::SimState& s = model.advanceTo(t);
    for (const Bytes& f :
         {orv::sim::statusFrame(s), orv::sim::senserFrame(s), orv::sim::gpsFrame(s),
          orv::sim::powerFrame(s), orv::sim::motoFrame(s), orv::sim::rcDataFrame(s)}) {
      d.feed(f);
    }
    if (t == 0) {
      firstLat = d.t.Gps_Data.Latitude;
      firstYaw = d.t.ANGLE_Z;
      EXPECT_NEAR(d.t.PLANE_VOTAGE, 12.4, 0.1);
    }
    SCOPED_TRACE(t);
    ASSERT_TRUE(d.t.FLY_ARMED);
    // Gravity seen by the accelerometer gives back the reported roll and pitch.
    EXPECT_NEAR(std::atan2(d.t.ACC_Y, d.t.ACC_Z) * 180 / M_PI, d.t.ANGLE_X, 0.3);
    EXPECT_NEAR(std::asin(-d.t.ACC_X / 4096.0) * 180 / M_PI, d.t.ANGLE_Y, 0.3);
    EXPECT_NEAR(std::hypot(d.t.ACC_X, d.t.ACC_Y, d.t.ACC_Z), 4096, 10);
    EXPECT_NEAR(d.t.ALT_CSB, 1.5, 0.1);
    // The pressure altitude sits a fixed 52.3 above the other altitude reading.
    EXPECT_NEAR(d.t.ALT_PRS - d.t.ALT_CSB, 52.3, 0.1);
    for (int32_t m : {d.t.MOTO_PWM_1, d.t.MOTO_PWM_2, d.t.MOTO_PWM_3, d.t.MOTO_PWM_4}) {
      EXPECT_GT(m, 400);
      EXPECT_LT(m, 750);
    }
    // The hover uses four motors; the fifth output stays at zero.
    EXPECT_EQ(d.t.MOTO_PWM_5, 0);
    // No fix at first, a 2-D fix from 4 s, the 3-D fix from 8 s on.
    EXPECT_EQ(d.t.Gps_Data.Sta, t < 4 ? 0u : t < 8 ? 2u : 3u);
    if (t >= 8) EXPECT_GE(d.t.Gps_Data.Svn, 11);
  }
  EXPECT_EQ(d.rec.sumErrors, 0);
  EXPECT_NE(d.t.ANGLE_Z, firstYaw);                                      // it turns
  // 111320 metres per degree of latitude turns the drift into metres; it must exceed 10 m.
  EXPECT_GT(std::abs(d.t.Gps_Data.Latitude - firstLat) * 111320, 10.0);  // and drifts
  EXPECT_LT(d.t.PLANE_VOTAGE, 12.4);                                     // the pack drains

  // A disarmed model stays on the ground with its motors at zero.
  orv::sim::SimModel idle(5, false);
  Decoded g;
  g.feed(orv::sim::statusFrame(idle.advanceTo(2)));
  g.feed(orv::sim::motoFrame(idle.state()));
  EXPECT_FALSE(g.t.FLY_ARMED);
  EXPECT_EQ(g.t.MOTO_PWM_1, 0);
  EXPECT_LT(g.t.ALT_CSB, 0.1);
}

// After its 3-D fix the craft flies a closed figure eight through the place of the fix.
TEST(SimModel, FliesAClosedPathThroughHomeAfterTheFix) {
  for (double fixAt : {8.0, 1.0}) {
    SCOPED_TRACE(fixAt);
    // The third argument moves the time of the 3-D fix, so the path is checked both at the default
    // 8 s and at an early 1 s.
    orv::sim::SimModel model(5, true, fixAt);
    const orv::sim::SimState& s0 = model.advanceTo(fixAt);
    ASSERT_EQ(s0.fixState, 3);
    const double homeLat = s0.latitude, homeLon = s0.longitude;
    // Flat-earth distance from home: latitude degrees times 111320, and longitude degrees scaled
    // by the cosine of home latitude.
    auto metres = [&](const orv::sim::SimState& s) {
      return std::hypot((s.latitude - homeLat) * 111320,
                        (s.longitude - homeLon) * 111320 * std::cos(homeLat * M_PI / 180));
    };
    double farthest = 0, lastLat = homeLat, lastLon = homeLon, length = 0;
    // 90 s of flight in 0.2 s steps; the 1e-9 keeps the last step from being lost to rounding in
    // the sum.
    for (double t = fixAt + 0.2; t <= fixAt + 90.0 + 1e-9; t += 0.2) {
      const orv::sim::SimState& s = model.advanceTo(t);
      farthest = std::max(farthest, metres(s));
      length += std::hypot((s.latitude - lastLat) * 111320,
                           (s.longitude - lastLon) * 111320 * std::cos(homeLat * M_PI / 180));
      lastLat = s.latitude;
      lastLon = s.longitude;
      EXPECT_GT(s.groundSpeed, 3.0);
      EXPECT_LT(s.groundSpeed, 12.0);
    }
    EXPECT_NEAR(farthest, 100, 1);          // a few hundred metres around home
    EXPECT_NEAR(length, 524, 10);           // a lemniscate is 5.24 times its half length
    // 524 m in 90 s averages about 5.8 m/s, inside the 3 to 12 m/s band checked above, and the
    // path closes back at home.
    EXPECT_LT(metres(model.state()), 0.5);  // and one round ends at home
  }
}

}  // namespace
