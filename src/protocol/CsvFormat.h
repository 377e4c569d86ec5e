#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "TelemetryFields.h"

namespace orv {

// Lines of the spreadsheet recording's comma-separated files. Every field is followed by a
// comma, so a header or row line always ends with one (and is empty with no column ticked).

/// The user values, then the fields the 2-D page lists, in that order.
constexpr int kCsvColumnCount = kUserValueCount + kValueFieldCount;
using CsvColumns = std::array<bool, kCsvColumnCount>;

/// Header text of column c: "USER_DATA1" … "USER_DATA20", then the fields' headers.
const char* csvColumnHeader(int c);
/// Header text of the optional first column with the milliseconds since the start.
constexpr const char* kCsvTimeHeader = "Time_ms";

/// The header line without its line end.
std::string csvHeaderLine(const CsvColumns& ticked, bool timeColumn);

/// A single-precision value in the 15-digit general form with the given decimal separator.
/// Under a comma separator the field is quoted, so that it stays one column.
std::string csvRealField(float value, char decimalSeparator);

/// One row of the ticked columns' current values, without its line end.
std::string csvRowLine(const Telemetry& t, const CsvColumns& ticked, char decimalSeparator,
                       bool timeColumn, int64_t elapsedMs);

/// Rows that a recording at `rate` rows per second has due `elapsedMs` after its start:
/// row n (counted from 1) falls due at n × 1000 / rate ms.
int64_t csvRowsDue(int64_t elapsedMs, int rate);
/// Milliseconds after the start at which row n falls due (rounded up to a whole millisecond).
int64_t csvRowDeadline(int64_t n, int rate);

}  // namespace orv
