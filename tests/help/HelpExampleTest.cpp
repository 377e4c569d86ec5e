// The flight-controller example code of the help page, compiled as C, against the program's
// own frame builders: what it sends must be byte for byte what the simulator's builders make,
// and what it parses must be what the ground station's uplink builders send.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "SimFrames.h"
#include "Uplink.h"

extern "C" {
void Send_Status(float angle_rol, float angle_pit, float angle_yaw, float alt_csb, float alt_prs,
                 uint8_t armed);
void Send_Senser(int16_t a_x, int16_t a_y, int16_t a_z, int16_t g_x, int16_t g_y, int16_t g_z,
                 int16_t m_x, int16_t m_y, int16_t m_z);
void Send_RCData(const uint16_t rc[10]);
void Send_Power(float votage, float current);
void Send_MotoPWM(const int16_t pwm[8]);
void Send_PID(uint8_t group, const uint16_t pid[9]);
void Send_Check(uint16_t check);
void Data_Receive_Prepare(uint8_t data);
extern uint8_t cmd_calibrate;
extern uint8_t read_request;
extern uint16_t rc_uplink[10];
extern uint16_t pid_rows[18][3];

// The board's serial output, here a record of what the example sent.
std::vector<uint8_t> g_sent;
void Uart_Send(const uint8_t* data, uint8_t n) { g_sent.insert(g_sent.end(), data, data + n); }
}

namespace {

using Bytes = std::vector<uint8_t>;

Bytes sentBy(const std::function<void()>& send) {
  g_sent.clear();
  send();
  return g_sent;
}

void receive(const Bytes& bytes) {
  for (uint8_t b : bytes) Data_Receive_Prepare(b);
}

TEST(HelpExampleCode, DownlinkFramesEqualTheProgramsBuilders) {
  orv::sim::SimState s;
  s.roll = 12.34;
  s.pitch = -5.0;
  s.yaw = 180.0;
  s.altSonar = 1.5;
  s.altBaro = 123.45;
  s.armed = true;
  s.acc = {100, -200, 4096};
  s.gyro = {1, -1, 0};
  s.mag = {300, -300, 500};
  s.rc = {1000, 1500, 2000, 1234, 1000, 1100, 1200, 1300, 1400, 65535};
  s.voltage = 12.0;
  s.current = 0.12;
  s.motor = {0, 1000, -1, 250, 500, 750, 999, 1};
  orv::sim::SimState locked = s;
  locked.armed = false;
  locked.roll = -0.01;
  locked.altBaro = -20.5;
  orv::sim::PidTable pid = orv::sim::defaultPidTable();
  pid[9 * 5 + 8] = 65535;  // the last value of PID6

  auto status = [](const orv::sim::SimState& x) {
    return [x] {
      Send_Status(float(x.roll), float(x.pitch), float(x.yaw), float(x.altSonar), float(x.altBaro),
                  x.armed);
    };
  };
  struct Case {
    const char* name;
    std::function<void()> send;
    Bytes expected;
  } cases[] = {
      {"STATUS", status(s), orv::sim::statusFrame(s)},
      {"STATUS locked, negative", status(locked), orv::sim::statusFrame(locked)},
      {"SENSER", [&] { Send_Senser(100, -200, 4096, 1, -1, 0, 300, -300, 500); },
       orv::sim::senserFrame(s)},
      {"RCDATA", [&] { Send_RCData(s.rc.data()); }, orv::sim::rcDataFrame(s)},
      {"POWER", [&] { Send_Power(12.0f, 0.12f); }, orv::sim::powerFrame(s)},
      {"MOTO", [&] { Send_MotoPWM(s.motor.data()); }, orv::sim::motoFrame(s)},
      {"PID1", [&] { Send_PID(1, &pid[0]); }, orv::sim::pidFrame(0, pid)},
      {"PID6", [&] { Send_PID(6, &pid[45]); }, orv::sim::pidFrame(5, pid)},
      {"acknowledgement", [] { Send_Check(0x5C); }, orv::sim::ackFrame(0x5C)},
  };
  for (const Case& c : cases) EXPECT_EQ(sentBy(c.send), c.expected) << c.name;
  // The worked STATUS example of the protocol.
  EXPECT_EQ(orv::sim::statusFrame(s),
            (Bytes{0xAA, 0xAA, 0x01, 0x0D, 0x04, 0xD2, 0xFE, 0x0C, 0x46, 0x50, 0x05, 0xDC, 0x00,
                   0x00, 0x30, 0x39, 0xA1, 0xC3}));
}

TEST(HelpExampleCode, ParsesTheGroundStationsUplinkFrames) {
  receive(orv::buildCommandFrame(orv::kCmdCalMag));
  EXPECT_EQ(cmd_calibrate, orv::kCmdCalMag);
  receive(orv::buildReadRequest(orv::kReadPidSet));
  EXPECT_EQ(read_request, orv::kReadPidSet);

  const orv::RcChannels rc = {1000, 1500, 2000, 1234, 1000, 1100, 1200, 1300, 1400, 1999};
  // Noise and a false start before the frame: the parser finds its way back.
  receive({0x00, 0xAA, 0x12, 0xAA, 0xAA});
  receive(orv::buildRcDataFrame(rc));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(rc_uplink[i], rc[size_t(i)]) << i;

  const orv::PidFrameValues values = {150, 20, 300, 65535, 0, 1, 32768, 1000, 7};
  const Bytes frame = orv::buildPidFrame(3, values);
  // A PID frame is answered with the acknowledgement the upload waits for.
  const Bytes answer = sentBy([&] { receive(frame); });
  EXPECT_EQ(answer, orv::sim::ackFrame(orv::expectedAck(frame)));
  for (int k = 0; k < 9; ++k)
    EXPECT_EQ(pid_rows[6 + k / 3][k % 3], uint16_t(values[size_t(k)])) << k;

  // A frame with a wrong sum changes nothing and is not acknowledged.
  Bytes bad = orv::buildPidFrame(1, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  bad.back() ^= 0x01;
  EXPECT_TRUE(sentBy([&] { receive(bad); }).empty());
  EXPECT_EQ(pid_rows[0][0], 0);
}

}  // namespace
