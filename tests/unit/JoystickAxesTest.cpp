// Which device axis each of the page's letters X, Y, Z, R, U, V reads, for devices of several
// axis sets, and the order in which SDL numbers those axes on Linux.
#include <gtest/gtest.h>

#include "JoystickAxes.h"

namespace {

using orv::DeviceAxis;

DeviceAxis stickAxis(int code) { return {code, 0, 1023, 3, 63, 0}; }
DeviceAxis digitalHat(int code) { return {code, -1, 1, 0, 0, 0}; }
DeviceAxis analogHat(int code) { return {code, -127, 127, 4, 8, 0}; }

struct AxisSet {
  const char* name;
  std::vector<DeviceAxis> axes;
  std::vector<int> sdlOrder;                // codes by SDL axis number
  std::array<int, orv::kAxisLetters> read;  // SDL axis number per letter X, Y, Z, R, U, V
};

void PrintTo(const AxisSet& s, std::ostream* os) { *os << s.name; }

class JoystickAxesTest : public ::testing::TestWithParam<AxisSet> {};

TEST_P(JoystickAxesTest, LettersReadTheirOwnKindOfAxis) {
  const AxisSet& s = GetParam();
  const std::vector<int> order = orv::joystickAxisOrder(s.axes);
  EXPECT_EQ(order, s.sdlOrder);
  EXPECT_EQ(orv::lettersByIdentity(order), s.read);
}

using namespace orv;  // the axis codes

INSTANTIATE_TEST_SUITE_P(
    Devices, JoystickAxesTest,
    ::testing::Values(
        // A pad with two sticks and a digital cross: "Z" and "V" have nothing to read, "R"
        // and "U" read the right stick (by position they would read nothing and the right
        // stick would sit under "Z" and "R").
        AxisSet{"pad",
                {stickAxis(kAbsX), stickAxis(kAbsY), stickAxis(kAbsRx), stickAxis(kAbsRy),
                 digitalHat(kAbsHat0X), digitalHat(kAbsHat0X + 1)},
                {kAbsX, kAbsY, kAbsRx, kAbsRy},
                {0, 1, -1, 2, 3, -1}},
        // A pad whose triggers are Z and RZ.
        AxisSet{"pad with triggers",
                {stickAxis(kAbsX), stickAxis(kAbsY), stickAxis(kAbsZ), stickAxis(kAbsRx),
                 stickAxis(kAbsRy), stickAxis(kAbsRz), digitalHat(kAbsHat0X),
                 digitalHat(kAbsHat0X + 1)},
                {kAbsX, kAbsY, kAbsZ, kAbsRx, kAbsRy, kAbsRz},
                {0, 1, 2, 3, 4, 5}},
        // A flight stick with twist (RZ), a throttle lever and a hat switch: "Z" is the
        // throttle, "V" the twist (by position "Z" would read the twist).
        AxisSet{"stick with throttle",
                {stickAxis(kAbsX), stickAxis(kAbsY), stickAxis(kAbsRz), stickAxis(kAbsThrottle),
                 digitalHat(kAbsHat0X), digitalHat(kAbsHat0X + 1)},
                {kAbsX, kAbsY, kAbsRz, kAbsThrottle},
                {0, 1, 3, -1, -1, 2}},
        // A stick with a rudder rocker and no twist: the rudder stands in for Z.
        AxisSet{"stick with rudder",
                {stickAxis(kAbsX), stickAxis(kAbsY), stickAxis(kAbsRudder)},
                {kAbsX, kAbsY, kAbsRudder},
                {0, 1, 2, -1, -1, -1}},
        // A stick with Z, a rudder and no twist: the rudder is "V".
        AxisSet{"stick with Z and rudder",
                {stickAxis(kAbsX), stickAxis(kAbsY), stickAxis(kAbsZ), stickAxis(kAbsRudder)},
                {kAbsX, kAbsY, kAbsZ, kAbsRudder},
                {0, 1, 2, -1, -1, 3}},
        // An RC transmitter in joystick mode: eight channels on the six axes, a slider
        // (THROTTLE) and a dial (RUDDER).
        AxisSet{
            "RC transmitter",
            {stickAxis(kAbsX), stickAxis(kAbsY), stickAxis(kAbsZ), stickAxis(kAbsRx),
             stickAxis(kAbsRy), stickAxis(kAbsRz), stickAxis(kAbsThrottle), stickAxis(kAbsRudder)},
            {kAbsX, kAbsY, kAbsZ, kAbsRx, kAbsRy, kAbsRz, kAbsThrottle, kAbsRudder},
            {0, 1, 2, 3, 4, 5}},
        // An RC transmitter of four channels reporting sticks as X, Y, RX, RY and a slider.
        AxisSet{"four-channel RC transmitter",
                {stickAxis(kAbsX), stickAxis(kAbsY), stickAxis(kAbsRx), stickAxis(kAbsRy),
                 stickAxis(kAbsThrottle)},
                {kAbsX, kAbsY, kAbsRx, kAbsRy, kAbsThrottle},
                {0, 1, 4, 2, 3, -1}},
        // Analogue hat axes are axes to SDL and come in code order.
        AxisSet{"analogue hat",
                {stickAxis(kAbsX), stickAxis(kAbsY), analogHat(kAbsHat0X), analogHat(kAbsHat0X + 1),
                 stickAxis(0x28)},
                {kAbsX, kAbsY, kAbsHat0X, kAbsHat0X + 1, 0x28},
                {0, 1, -1, -1, -1, -1}},
        AxisSet{"no axes", {}, {}, {-1, -1, -1, -1, -1, -1}}));

TEST(JoystickAxesByPosition, LetterNReadsAxisNWhereTheDeviceHasIt) {
  EXPECT_EQ(orv::lettersByPosition(4), (std::array<int, 6>{0, 1, 2, 3, -1, -1}));
  EXPECT_EQ(orv::lettersByPosition(8), (std::array<int, 6>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(orv::lettersByPosition(0), (std::array<int, 6>{-1, -1, -1, -1, -1, -1}));
}

}  // namespace
