#include "CsvFormat.h"

#include "NumberFormat.h"

namespace orv {

namespace {
const char* const kHeaders[kCsvColumnCount] = {
    "USER_DATA1",  "USER_DATA2",  "USER_DATA3",  "USER_DATA4",  "USER_DATA5",  "USER_DATA6",
    "USER_DATA7",  "USER_DATA8",  "USER_DATA9",  "USER_DATA10", "USER_DATA11", "USER_DATA12",
    "USER_DATA13", "USER_DATA14", "USER_DATA15", "USER_DATA16", "USER_DATA17", "USER_DATA18",
    "USER_DATA19", "USER_DATA20", "ACC_X",       "ACC_Y",       "ACC_Z",       "GYR_X",
    "GYR_Y",       "GYR_Z",       "MAG_X",       "MAG_Y",       "MAG_Z",       "Angle_ROL",
    "Angle_PIT",   "Angle_YAW"};
}  // namespace

const char* csvColumnHeader(int c) { return c >= 0 && c < kCsvColumnCount ? kHeaders[c] : ""; }

std::string csvHeaderLine(const CsvColumns& ticked, bool timeColumn) {
  std::string line;
  if (timeColumn) {
    line += kCsvTimeHeader;
    line += ',';
  }
  for (int c = 0; c < kCsvColumnCount; ++c) {
    if (!ticked[static_cast<size_t>(c)]) continue;
    line += kHeaders[c];
    line += ',';
  }
  return line;
}

std::string csvRealField(float value, char decimalSeparator) {
  std::string s = formatGeneral15(static_cast<long double>(value));
  if (decimalSeparator == '.') return s;
  for (char& ch : s)
    if (ch == '.') ch = decimalSeparator;
  // A comma inside the number would split it into two columns.
  if (decimalSeparator == ',') return '"' + s + '"';
  return s;
}

std::string csvRowLine(const Telemetry& t, const CsvColumns& ticked, char decimalSeparator,
                       bool timeColumn, int64_t elapsedMs) {
  const int32_t ints[9] = {t.ACC_X,  t.ACC_Y, t.ACC_Z, t.GYRO_X, t.GYRO_Y,
                           t.GYRO_Z, t.MAG_X, t.MAG_Y, t.MAG_Z};
  const float angles[3] = {t.ANGLE_X, t.ANGLE_Y, t.ANGLE_Z};
  std::string line;
  line.reserve(256);
  if (timeColumn) {
    line += std::to_string(elapsedMs);
    line += ',';
  }
  for (int c = 0; c < kCsvColumnCount; ++c) {
    if (!ticked[static_cast<size_t>(c)]) continue;
    if (c < 20)
      line += csvRealField(t.USER_DATA[c], decimalSeparator);
    else if (c < 29)
      line += std::to_string(ints[c - 20]);
    else
      line += csvRealField(angles[c - 29], decimalSeparator);
    line += ',';
  }
  return line;
}

int64_t csvRowsDue(int64_t elapsedMs, int rate) {
  if (elapsedMs <= 0 || rate <= 0) return 0;
  return elapsedMs * rate / 1000;
}

int64_t csvRowDeadline(int64_t n, int rate) {
  if (rate <= 0) return 0;
  return (n * 1000 + rate - 1) / rate;
}

}  // namespace orv
