/*
 * Checks how the CSV logger builds a header and data rows from ticked columns, how real numbers
 * are written under different decimal separators, and when rows fall due at a given rate. Header
 * and row are built from the same column order, always in column index order whatever order the
 * ticks were given, with a comma after every field and an optional time column first.
 */
#include <gtest/gtest.h>

#include "CsvFormat.h"

namespace {

// Builds a column selection with only the listed indices ticked; all other entries stay false
// because of the value initialisation.
orv::CsvColumns columns(std::initializer_list<int> ticked) {
  orv::CsvColumns c{};
  for (int i : ticked) c[static_cast<size_t>(i)] = true;
  return c;
}

// Column 0 is USER_DATA1, 19 is USER_DATA20, 20 is ACC_X, 28 is MAG_Z and 30 is Angle_PIT; ticking
// {30, 28, 19} still gives 19, 28, 30.
TEST(CsvFormat, HeaderAndRowFollowTheColumnOrderWithACommaAfterEachField) {
  orv::Telemetry t;
  // Reals are printed with 15 significant digits of the float widened to double, so 12.34f appears
  // as 12.3400001525879.
  t.USER_DATA[0] = 3.5f;
  t.USER_DATA[19] = 12.34f;
  t.ACC_X = -12;
  t.MAG_Z = 7;
  t.ANGLE_Y = 0.1f;
  const struct {
    orv::CsvColumns ticked;
    bool time;
    const char* header;
    const char* row;
  } cases[] = {
      {columns({0, 20}), false, "USER_DATA1,ACC_X,", "3.5,-12,"},
      {columns({30, 28, 19}), false, "USER_DATA20,MAG_Z,Angle_PIT,",
       "12.3400001525879,7,0.100000001490116,"},
      {columns({}), false, "", ""},
      {columns({}), true, "Time_ms,", "1234,"},
      {columns({0}), true, "Time_ms,USER_DATA1,", "1234,3.5,"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(orv::csvHeaderLine(c.ticked, c.time), c.header);
    EXPECT_EQ(orv::csvRowLine(t, c.ticked, '.', c.time, 1234), c.row) << c.header;
  }
}

// The separator replaces the point in real fields; only under a comma is the field quoted, so it
// does not split the CSV row, while an apostrophe stays bare.
TEST(CsvFormat, RealFieldsTakeTheSeparatorAndAreQuotedOnlyUnderAComma) {
  const struct {
    float value;
    char sep;
    const char* text;
  } cases[] = {
      {12.34f, '.', "12.3400001525879"},
      {12.34f, ',', "\"12,3400001525879\""},
      {100.0f, ',', "\"100\""},  // every real field of a comma file is quoted alike
      {1e-7f, '.', "1.0000000116861E-7"},
      {1e-7f, ',', "\"1,0000000116861E-7\""},
      {-2.5f, '\'', "-2'5"},
  };
  for (const auto& c : cases) EXPECT_EQ(orv::csvRealField(c.value, c.sep), c.text) << c.text;
  // Integers never carry a separator, so they stay bare in a comma file.
  orv::Telemetry t;
  // Integer fields such as ACC_X are written bare even in a comma file, while ANGLE_X, a real, is
  // quoted.
  t.ACC_X = -12;
  t.ANGLE_X = 12.34f;
  EXPECT_EQ(orv::csvRowLine(t, columns({20, 29}), ',', false, 0), "-12,\"12,3400001525879\",");
}

// Rows due equals elapsed milliseconds × rate ÷ 1000, rounded down and never negative: at 3 rows
// per second, 333 ms gives 999 ÷ 1000 = 0 and 334 ms gives 1002 ÷ 1000 = 1.
TEST(CsvFormat, RowsFallDueOnAbsoluteDeadlines) {
  const struct {
    int rate;
    int64_t elapsed;
    int64_t due;
  } cases[] = {
      {100, 0, 0}, {100, 9, 0},  {100, 10, 1},      {100, 1000, 100},      {500, 1000, 500},
      {500, 1, 0}, {500, 2, 1},  {1, 999, 0},       {1, 1000, 1},          {3, 333, 0},
      {3, 334, 1}, {3, 1000, 3}, {3, 600000, 1800}, {500, 600000, 300000}, {100, -5, 0},
  };
  // Counting from the start time, rather than adding an interval per row, keeps the long runs
  // exact: 600000 ms at 3 per second gives 1800 rows with no drift.
  for (const auto& c : cases)
    EXPECT_EQ(orv::csvRowsDue(c.elapsed, c.rate), c.due) << c.rate << " @" << c.elapsed;
  // Each deadline is the first millisecond at which its row is due.
  for (int rate : {1, 3, 7, 100, 333, 500}) {
    // For every rate, the deadline of row n must be the first millisecond where n rows are due;
    // one millisecond earlier, only n − 1 are.
    for (int64_t n = 1; n <= 2000; ++n) {
      const int64_t d = orv::csvRowDeadline(n, rate);
      ASSERT_EQ(orv::csvRowsDue(d, rate), n) << rate << " row " << n;
      ASSERT_EQ(orv::csvRowsDue(d - 1, rate), n - 1) << rate << " row " << n;
    }
  }
}

}  // namespace
