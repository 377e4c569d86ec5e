// Stick and button arithmetic of the flight-control channels.
#include <gtest/gtest.h>

#include "RcControl.h"

namespace {

// A raw value of -500..500 maps to 1500 plus raw, clamped to 1000..2000, and reverse mirrors it
// about 1500. Magnitude 1 sits in the dead zone, yet 2 already gives 1502, so the zone does not
// shift the rest of the scale.
TEST(RcControl, AxisToChannelLimitsDeadZoneAndReverse) {
  struct Case {
    int raw;
    bool reverse;
    int channel;
  } cases[] = {
      {500, false, 2000}, {-500, false, 1000}, {500, true, 1000},  {-500, true, 2000},
      {1, false, 1500},   {-1, false, 1500},   {1, true, 1500},    {2, false, 1502},
      {-2, true, 1502},   {700, false, 2000},  {700, true, 1000},  {-700, false, 1000},
      {0, true, 1500},    {250, false, 1750},  {-250, true, 1750},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(orv::axisChannel(c.raw, c.reverse), c.channel)
        << "raw " << c.raw << (c.reverse ? " reversed" : "");
  }
}

// Below 1250 steps to 1500, 1250 to 1749 steps to 2000, and 1750 or more wraps to 1000.
TEST(RcControl, ButtonStepsCycleThroughThreeBands) {
  struct Case {
    int from, to;
  } cases[] = {
      {1000, 1500}, {1249, 1500}, {1250, 2000}, {1300, 2000},
      {1500, 2000}, {1749, 2000}, {1750, 1000}, {2000, 1000},
  };
  for (const Case& c : cases) EXPECT_EQ(orv::buttonStep(c.from), c.to) << "from " << c.from;
  // From the sliders' start: 1000 → 1500 → 2000 → 1000.
  int v = orv::RC_MIN;
  const int expected[] = {1500, 2000, 1000, 1500};
  for (int e : expected) EXPECT_EQ(v = orv::buttonStep(v), e);
}

// The result is rounded to nearest, so 33 reads 1 and 32 reads 0, and -32768 still reads -500.
TEST(RcControl, JoystickAxisFullDeflectionReadsFiveHundred) {
  struct Case {
    int16_t raw;
    int scaled;
  } cases[] = {
      {32767, 500},   {-32768, -500}, {-32767, -500}, {0, 0},  {16384, 250},
      {-16384, -250}, {65, 1},        {33, 1},        {32, 0}, {-66, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(orv::scaleJoystickAxis(c.raw), c.scaled) << c.raw;
}

}  // namespace
