/*
 * Turns a SimState into the byte payloads of the telemetry, PID, acknowledgement and boot-loader
 * frames, and fills the MAVLink optical-flow structs from the same state. Each frame function
 * appends its fields most significant byte first into a fresh payload and hands it, with its
 * function code, to orv::buildDownlink. Physical values are scaled to fixed-point integers and
 * saturate at the field's limits rather than wrapping. The helpers keep no state, so frames can be
 * built in any order.
 */
#include "SimFrames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Envelope.h"

namespace orv::sim {

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// Clamping before rounding makes out-of-range values saturate: a roll of 400° × 100 = 40000 is
// sent as 32767. The cast through int16_t keeps the two's-complement bits, so −1 goes out as FF
// FF.
void putI16(Bytes& out, double v) {
  const long r = std::lround(std::clamp(v, -32768.0, 32767.0));
  orv::putBe16(out, static_cast<uint16_t>(static_cast<int16_t>(r)));
}

// Most significant byte first: 0x12345678 is sent as 12 34 56 78.
void putU32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Saturates like putI16; a latitude of 22.5431° × 1e7 = 225431000 fits without clamping.
void putI32(Bytes& out, double v) {
  const long long r = std::llround(std::clamp(v, -2147483648.0, 2147483647.0));
  putU32(out, static_cast<uint32_t>(static_cast<int32_t>(r)));
}

// memcpy copies the float's bit pattern without breaking aliasing rules, so it goes out in the
// same byte order as the integers.
void putF32(Bytes& out, float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  putU32(out, u);
}

// Below 0.3 m the quality is a fixed 30; above that it falls from 243 at 0.3 m to 195 at 1.5 m,
// with a floor of 80 from about 4.4 m.
uint8_t flowQuality(const SimState& s) {
  // The sensor sees texture well at hover height and poorly when sitting on the ground.
  return s.altSonar < 0.3 ? 30
                          : static_cast<uint8_t>(std::clamp(255 - 40 * s.altSonar, 80.0, 255.0));
}

}  // namespace

PidTable defaultPidTable() {
  return {150, 20, 300, 150, 20, 300, 200, 0, 100,  // rate loops: roll, pitch, yaw
          350, 0,  0,   350, 0,  0,   300, 0, 0,    // angle loops
          120, 10, 50,  80,  5,  0,   0,   0, 0,    // altitude
          100, 0,  20,  100, 0,  20,  0,   0, 0,    // position
          0,   0,  0,   0,   0,  0,   0,   0, 0,    //
          0,   0,  0,   0,   0,  0,   0,   0, 0};
}

// Angles go in hundredths of a degree, sonar height in millimetres, and barometric height in
// centimetres as 32 bits, because sea-level heights overflow 16 bits.
Bytes statusFrame(const SimState& s) {
  Bytes p;
  putI16(p, s.roll * 100);
  putI16(p, s.pitch * 100);
  putI16(p, s.yaw * 100);
  putI16(p, s.altSonar * 1000);
  putI32(p, s.altBaro * 100);
  p.push_back(s.armed ? 0xA1 : 0xA0);
  return orv::buildDownlink(0x01, p);
}

Bytes senserFrame(const SimState& s) {
  Bytes p;
  for (const auto* v : {&s.acc, &s.gyro, &s.mag}) {
    for (int16_t x : *v) putI16(p, x);
  }
  return orv::buildDownlink(0x02, p);
}

Bytes rcDataFrame(const SimState& s) {
  Bytes p;
  for (uint16_t ch : s.rc) orv::putBe16(p, ch);
  return orv::buildDownlink(0x03, p);
}

// Latitude and longitude go in 1e-7 degrees; the accuracies go in centimetres.
Bytes gpsFrame(const SimState& s) {
  Bytes p;
  putI32(p, s.latitude * 1e7);
  putI32(p, s.longitude * 1e7);
  putF32(p, static_cast<float>(s.altBaro));
  putF32(p, static_cast<float>(s.groundSpeed));
  putI16(p, s.hac * 100);
  putI16(p, s.vac * 100);
  p.push_back(s.fixState);
  p.push_back(s.satellites);
  return orv::buildDownlink(0x04, p);
}

Bytes powerFrame(const SimState& s) {
  Bytes p;
  // Hundredths of a volt and of an amp: 12.6 V is sent as 1260.
  orv::putBe16(p, static_cast<uint16_t>(std::lround(s.voltage * 100)));
  orv::putBe16(p, static_cast<uint16_t>(std::lround(s.current * 100)));
  return orv::buildDownlink(0x05, p);
}

Bytes motoFrame(const SimState& s) {
  Bytes p;
  for (int16_t m : s.motor) putI16(p, m);
  return orv::buildDownlink(0x06, p);
}

Bytes pidFrame(int n, const PidTable& table) {
  Bytes p;
  // For n = 2 this sends entries 18 … 26 under function 0x12.
  for (int k = 0; k < 9; ++k) orv::putBe16(p, table[static_cast<size_t>(9 * n + k)]);
  return orv::buildDownlink(static_cast<uint8_t>(0x10 + n), p);
}

Bytes ackFrame(uint16_t value) {
  Bytes p{0xBA};
  orv::putBe16(p, value);
  return orv::buildDownlink(0xF0, p);
}

// Concatenates three 0xF0 frames into one buffer: a bare AA 00, then AA 01 with the hardware text
// and AA 02 with the boot-loader text.
Bytes bootAnswer(const std::string& hardware, const std::string& bootloader) {
  Bytes out = orv::buildDownlink(0xF0, {0xAA, 0x00});
  auto text = [&out](uint8_t kind, const std::string& s, size_t width) {
    Bytes p{0xAA, kind};
    // Short texts are padded with spaces and long ones cut: "ABC" at width 10 becomes ABC followed
    // by seven spaces.
    for (size_t i = 0; i < width; ++i) p.push_back(i < s.size() ? uint8_t(s[i]) : uint8_t(' '));
    const Bytes f = orv::buildDownlink(0xF0, p);
    out.insert(out.end(), f.begin(), f.end());
  };
  text(0x01, hardware, 12);
  text(0x02, bootloader, 10);
  return out;
}

orv::T_mavlink_heartbeat heartbeatOf(const SimState& s) {
  orv::T_mavlink_heartbeat m;
  m.type = 2;       // quadrotor
  m.autopilot = 0;  // generic
  m.base_mode = s.armed ? 0x80 : 0x00;
  m.system_status = s.armed ? 4 : 3;  // active : standby
  m.mavlink_version = 3;
  return m;
}

orv::T_mavlink_optical_flow opticalFlowOf(const SimState& s) {
  orv::T_mavlink_optical_flow m;
  m.time_usec = static_cast<uint64_t>(s.t * 1e6);
  m.flow_comp_m_x = static_cast<float>(s.velForward);
  m.flow_comp_m_y = static_cast<float>(s.velRight);
  m.ground_distance = static_cast<float>(s.altSonar);
  // The height is floored at 0.1 m so that the 0.04 m ground height does not inflate the flow; 0.6
  // m/s at 1.5 m gives flow_x 40.
  const double h = std::max(s.altSonar, 0.1);
  m.flow_x =
      static_cast<int16_t>(std::lround(std::clamp(s.velForward / h * 100, -32768.0, 32767.0)));
  m.flow_y = static_cast<int16_t>(std::lround(std::clamp(s.velRight / h * 100, -32768.0, 32767.0)));
  m.sensor_id = 0;
  m.quality = flowQuality(s);
  return m;
}

orv::T_mavlink_optical_flow_rad opticalFlowRadOf(const SimState& s, double rateHz) {
  orv::T_mavlink_optical_flow_rad m;
  // Each message covers one send interval: at 20 Hz dt is 0.05 s and integration_time_us is 50000.
  const double dt = 1.0 / rateHz;
  const double h = std::max(s.altSonar, 0.1);
  m.time_usec = static_cast<uint64_t>(s.t * 1e6);
  m.integration_time_us = static_cast<uint32_t>(dt * 1e6);
  m.integrated_xgyro = static_cast<float>(s.rollRate * kDegToRad * dt);
  m.integrated_ygyro = static_cast<float>(s.pitchRate * kDegToRad * dt);
  m.integrated_zgyro = static_cast<float>(s.yawRate * kDegToRad * dt);
  // Seen flow is the translation over the height plus the body's own rotation.
  m.integrated_x = static_cast<float>(s.velRight / h * dt) + m.integrated_xgyro;
  // Forward motion appears as negative flow on this axis.
  m.integrated_y = static_cast<float>(-s.velForward / h * dt) + m.integrated_ygyro;
  m.time_delta_distance_us = m.integration_time_us;
  m.distance = static_cast<float>(s.altSonar);
  // Drifts slowly between 3130 and 3170, one cycle about every 377 s.
  m.temperature = static_cast<int16_t>(3150 + std::lround(20 * std::sin(s.t / 60)));
  m.sensor_id = 0;
  m.quality = flowQuality(s);
  return m;
}

}  // namespace orv::sim
