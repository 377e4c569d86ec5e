/*
 * Formats the header line and the data rows of the CSV recording, and converts elapsed time into
 * rows due. Column c is first a user value, then value field c − kUserValueCount. Real numbers
 * follow the chosen decimal separator; integer kinds print as whole numbers.
 */
#include "CsvFormat.h"

#include "NumberFormat.h"

namespace orv {

namespace {
// The order gives the first kUserValueCount column indices.
const char* const kUserHeaders[kUserValueCount] = {
    "USER_DATA1",  "USER_DATA2",  "USER_DATA3",  "USER_DATA4",  "USER_DATA5",
    "USER_DATA6",  "USER_DATA7",  "USER_DATA8",  "USER_DATA9",  "USER_DATA10",
    "USER_DATA11", "USER_DATA12", "USER_DATA13", "USER_DATA14", "USER_DATA15",
    "USER_DATA16", "USER_DATA17", "USER_DATA18", "USER_DATA19", "USER_DATA20"};

std::string realField(long double value, char decimalSeparator) {
  std::string s = formatGeneral15(value);
  // With a '.' separator the general form is returned unchanged.
  if (decimalSeparator == '.') return s;
  for (char& ch : s)
    if (ch == '.') ch = decimalSeparator;
  // A comma inside the number would split it into two columns.
  if (decimalSeparator == ',') return '"' + s + '"';
  return s;
}
}  // namespace

const char* csvColumnHeader(int c) {
  if (c >= 0 && c < kUserValueCount) return kUserHeaders[c];
  // Indices past the user values map onto the value fields; an index with no field gets an empty
  // header.
  const TelemetryField* f = valueField(c - kUserValueCount);
  return f ? f->csvHeader : "";
}

std::string csvHeaderLine(const CsvColumns& ticked, bool timeColumn) {
  std::string line;
  if (timeColumn) {
    line += kCsvTimeHeader;
    line += ',';
  }
  for (int c = 0; c < kCsvColumnCount; ++c) {
    if (!ticked[static_cast<size_t>(c)]) continue;
    line += csvColumnHeader(c);
    line += ',';
  }
  return line;
}

std::string csvRealField(float value, char decimalSeparator) {
  return realField(static_cast<long double>(value), decimalSeparator);
}

std::string csvRowLine(const Telemetry& t, const CsvColumns& ticked, char decimalSeparator,
                       bool timeColumn, int64_t elapsedMs) {
  std::string line;
  line.reserve(256);
  if (timeColumn) {
    line += std::to_string(elapsedMs);
    line += ',';
  }
  for (int c = 0; c < kCsvColumnCount; ++c) {
    if (!ticked[static_cast<size_t>(c)]) continue;
    if (c < kUserValueCount) {
      line += csvRealField(t.USER_DATA[c], decimalSeparator);
    } else {
      const TelemetryField& f = *valueField(c - kUserValueCount);
      const long double v = f.read(t);
      switch (f.kind) {
        case FieldKind::Float:
        case FieldKind::Double:
          line += realField(v, decimalSeparator);
          break;
        default:
          // Non-real kinds are converted to long long, which drops any fraction.
          line += std::to_string(static_cast<long long>(v));
          break;
      }
    }
    line += ',';
  }
  return line;
}

int64_t csvRowsDue(int64_t elapsedMs, int rate) {
  if (elapsedMs <= 0 || rate <= 0) return 0;
  // Truncates toward zero. For example, at 30 rows per second, 50 ms gives 1 row and 1000 ms gives
  // 30.
  return elapsedMs * rate / 1000;
}

int64_t csvRowDeadline(int64_t n, int rate) {
  if (rate <= 0) return 0;
  // Rounds up, so that csvRowsDue at this time already counts row n. For example, row 1 at rate 30
  // is due at 1029 / 30 = 34 ms.
  return (n * 1000 + rate - 1) / rate;
}

}  // namespace orv
