/*
 * Pins three number helpers: a general form rounded to fifteen significant digits, plain from 1E-5
 * up to below 1E15 and exponent form outside, with trailing zeros dropped; shortest text that
 * reads back to the same float or double; and rounding half to even into a long long.
 */
#include <gtest/gtest.h>

#include "NumberFormat.h"

namespace {

// The exponent is written with no plus sign and no leading zeros, as in 1E15 and 1E-6.
TEST(FormatGeneral15, FifteenDigitsThenExponentForm) {
  const struct {
    long double value;
    const char* text;
  } cases[] = {
      {12.34f, "12.3400001525879"},  // a single widened shows its binary tail
      {0.1f, "0.100000001490116"},
      {-0.1f, "-0.100000001490116"},
      {1.5, "1.5"},
      {-2.5, "-2.5"},
      {100, "100"},
      {0, "0"},
      {-18, "-18"},
      {123456789012345.0L, "123456789012345"},  // fifteen integer digits stay plain
      {1e15L, "1E15"},
      {1e20L, "1E20"},
      {-1e20L, "-1E20"},
      {0.00001L, "0.00001"},  // the smallest plain magnitude
      {0.000001L, "1E-6"},
      {1.5e-7L, "1.5E-7"},
      {1e-7f, "1.0000000116861E-7"},  // ...0116860974 rounds up, then loses its zero
      {0.99999999999999999L, "1"},    // rounding to fifteen digits carries into a new digit
      {9.999999999999999e14L, "1E15"},
  };
  for (const auto& c : cases) EXPECT_EQ(orv::formatGeneral15(c.value), c.text) << c.text;
}

TEST(FormatShortest, ReadsBackToTheSameValue) {
  EXPECT_EQ(orv::formatShortestFloat(12.34f), "12.34");
  EXPECT_EQ(orv::formatShortestFloat(0.1f), "0.1");
  EXPECT_EQ(orv::formatShortestFloat(-5.0f), "-5");
  EXPECT_EQ(orv::formatShortestFloat(123.45f), "123.45");
  EXPECT_EQ(orv::formatShortestDouble(31.2345678), "31.2345678");
  // Once widened, the float needs sixteen digits to read back as the same double.
  EXPECT_EQ(orv::formatShortestDouble(static_cast<double>(12.34f)), "12.34000015258789");
}

// 1e15 + 0.5 is still exact in a double, since the spacing there is 0.125, so it is a true half
// and goes to the even 1e15.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const struct {
    double value;
    long long rounded;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0},
               {1.5, 2}, {2.4, 2}, {2.6, 3},   {-0.4, 0},  {1e15 + 0.5, 1000000000000000}};
  for (const auto& c : cases) EXPECT_EQ(orv::roundHalfEven(c.value), c.rounded) << c.value;
}

}  // namespace
