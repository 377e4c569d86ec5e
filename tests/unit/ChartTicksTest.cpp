/*
 * Checks that niceTicks picks a 1, 2 or 5 × 10ⁿ step, the decimals needed to print it, and the
 * first and last ticks inside the range, with no more than maxTicks + 1 values; empty, reversed or
 * infinite ranges give no ticks.
 */
#include <gtest/gtest.h>

#include "ChartTicks.h"

using orv::niceTicks;

// Example from the first case: 0..1500 with 10 ticks needs at least 150 per step, which rounds up
// to 200, so the ticks run 0, 200, …, 1400, since 1600 lies past the range.
TEST(ChartTicks, StepsAreOneTwoOrFiveTimesAPowerOfTen) {
  struct Case {
    double min, max;
    int maxTicks;
    double step;
    int decimals;
    double first, last;
  } cases[] = {
      {0, 1500, 10, 200, 0, 0, 1400},   {100, 1600, 10, 200, 0, 200, 1600},
      {-3.3, 7.1, 8, 2, 0, -2, 6},      {0.001, 0.0042, 5, 0.001, 3, 0.001, 0.004},
      {-1, 1, 4, 0.5, 1, -1, 1},        {1e6, 2e7, 6, 5e6, 0, 5e6, 2e7},
      {980, 1000, 10, 2, 0, 980, 1000}, {-0.25, 0.25, 5, 0.1, 1, -0.2, 0.2},
  };
  for (const Case& c : cases) {
    auto t = niceTicks(c.min, c.max, c.maxTicks);
    std::string what = std::to_string(c.min) + ".." + std::to_string(c.max);
    EXPECT_DOUBLE_EQ(c.step, t.step) << what;
    EXPECT_EQ(c.decimals, t.decimals) << what;
    ASSERT_FALSE(t.values.empty()) << what;
    // Ticks are compared with a tolerance, because multiples such as 0.001 × 4 need not be exact
    // in binary.
    EXPECT_NEAR(c.first, t.values.front(), 1e-12) << what;
    EXPECT_NEAR(c.last, t.values.back(), 1e-12) << what;
    // The count may exceed maxTicks by one, since both ends of a range such as −1..1 in steps of
    // 0.5 can fall on a tick.
    EXPECT_LE(static_cast<int>(t.values.size()), c.maxTicks + 1) << what;
  }
}

// A zero-width range (5..5), a reversed one (5..1) and an infinite maximum each give an empty list
// rather than a loop or a division by zero.
TEST(ChartTicks, EmptyOrBrokenRangeGivesNoTicks) {
  EXPECT_TRUE(niceTicks(5, 5, 10).values.empty());
  EXPECT_TRUE(niceTicks(5, 1, 10).values.empty());
  EXPECT_TRUE(niceTicks(0, 1.0 / 0.0, 10).values.empty());
}
