#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "Telemetry.h"
#include "WaveFeed.h"

namespace orv {

// Every telemetry field once: where its frame carries it, where the state keeps it and under
// which names the pages and the dump list it. The decoder, the dump's JSON lines, the
// waveform pages, the 2-D page and the spreadsheet recording all read this table, so a new
// field is one new row. The user values (USER_DATA) come from user frames, not from here.

/// How a field is kept in the telemetry state.
enum class FieldKind : uint8_t { Int32, UInt32, Float, Double, Bool };

/// How a field is sent in its frame's payload (most significant byte first).
enum class Wire : uint8_t {
  None,     // no frame carries it
  I16,      // int16
  U16,      // uint16
  I32,      // int32
  U8,       // uint8
  F32,      // IEEE single
  ArmFlag,  // A0 disarmed, A1 armed, anything else leaves the state as it was
};

template <typename T>
constexpr FieldKind fieldKindOf() {
  static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
                    std::is_same_v<T, float> || std::is_same_v<T, double> ||
                    std::is_same_v<T, bool>,
                "a telemetry field of a type the table cannot hold");
  if constexpr (std::is_same_v<T, int32_t>) return FieldKind::Int32;
  if constexpr (std::is_same_v<T, uint32_t>) return FieldKind::UInt32;
  if constexpr (std::is_same_v<T, float>) return FieldKind::Float;
  if constexpr (std::is_same_v<T, double>) return FieldKind::Double;
  return FieldKind::Bool;
}

struct TelemetryField {
  const char* name;  // as the dump prints it
  const char* unit;  // "" for raw counts and codes
  FieldKind kind;    // follows from the member's type
  size_t offset;     // where the value lives in Telemetry
  uint8_t frame;     // downlink function whose decoder fills it; 0: none does
  Wire wire;
  uint8_t at;        // payload offset in that frame
  uint32_t divisor;  // the stored value is raw / divisor, in extended precision
  int8_t curve;      // flight-data curve of the data waveform page; -1: none
  const char* curveTitle;
  const char* sourceName;  // timed waveform page's source list; nullptr: not listed
  const char* valueName;   // 2-D page and spreadsheet trigger lists; nullptr: not listed
  const char* csvHeader;   // spreadsheet column (listed where valueName is)
  const char* csvKey;      // that column's check box and settings key

  /// The stored value, exactly (every kind fits a long double).
  inline long double read(const Telemetry& t) const;
  /// Whether the state keeps it inside the GPS record (the dump nests those).
  bool inGpsRecord() const {
    return offset >= offsetof(Telemetry, Gps_Data) &&
           offset < offsetof(Telemetry, Gps_Data) + sizeof(T_Gps_Data);
  }
};

#define ORV_TELE(m) fieldKindOf<decltype(std::declval<Telemetry&>().m)>(), offsetof(Telemetry, m)
#define ORV_GPS(m)                                        \
  fieldKindOf<decltype(std::declval<T_Gps_Data&>().m)>(), \
      offsetof(Telemetry, Gps_Data) + offsetof(T_Gps_Data, m)

// The rows run in the order the pages list them (sensors, angles, receiver, motors) and, per
// frame, in the order of the dump's frame lines; the dump's state line follows the struct.
// clang-format off
inline constexpr TelemetryField kTelemetryFields[] = {
//  name             unit   kind, offset               frame wire        at divisor     curve title      source         value        csv header   csv key
  {"ACC_X",          "",    ORV_TELE(ACC_X),           0x02, Wire::I16,   0, 1,          0, "ACC_X",   "Acc.x",      "ACC-X",     "ACC_X",     "sCheckBox_accx"},
  {"ACC_Y",          "",    ORV_TELE(ACC_Y),           0x02, Wire::I16,   2, 1,          1, "ACC_Y",   "Acc.y",      "ACC-Y",     "ACC_Y",     "sCheckBox_accy"},
  {"ACC_Z",          "",    ORV_TELE(ACC_Z),           0x02, Wire::I16,   4, 1,          2, "ACC_Z",   "Acc.z",      "ACC-Z",     "ACC_Z",     "sCheckBox_accz"},
  {"GYRO_X",         "",    ORV_TELE(GYRO_X),          0x02, Wire::I16,   6, 1,          3, "GYRO_X",  "Gyr.x",      "GYR-X",     "GYR_X",     "sCheckBox_gyrx"},
  {"GYRO_Y",         "",    ORV_TELE(GYRO_Y),          0x02, Wire::I16,   8, 1,          4, "GYRO_Y",  "Gyr.y",      "GYR-Y",     "GYR_Y",     "sCheckBox_gyry"},
  {"GYRO_Z",         "",    ORV_TELE(GYRO_Z),          0x02, Wire::I16,  10, 1,          5, "GYRO_Z",  "Gyr.z",      "GYR-Z",     "GYR_Z",     "sCheckBox_gyrz"},
  {"MAG_X",          "",    ORV_TELE(MAG_X),           0x02, Wire::I16,  12, 1,          6, "MAG_X",   "Mag.x",      "MAG-X",     "MAG_X",     "sCheckBox_magx"},
  {"MAG_Y",          "",    ORV_TELE(MAG_Y),           0x02, Wire::I16,  14, 1,          7, "MAG_Y",   "Mag.y",      "MAG-Y",     "MAG_Y",     "sCheckBox_magy"},
  {"MAG_Z",          "",    ORV_TELE(MAG_Z),           0x02, Wire::I16,  16, 1,          8, "MAG_Z",   "Mag.z",      "MAG-Z",     "MAG_Z",     "sCheckBox_magz"},
  {"ANGLE_X",        "°",   ORV_TELE(ANGLE_X),         0x01, Wire::I16,   0, 100,        9, "ROL",     "Ang.rol",    "Angle-ROL", "Angle_ROL", "sCheckBox_anglerol"},
  {"ANGLE_Y",        "°",   ORV_TELE(ANGLE_Y),         0x01, Wire::I16,   2, 100,       10, "PIT",     "Ang.pit",    "Angle-PIT", "Angle_PIT", "sCheckBox_anglepit"},
  {"ANGLE_Z",        "°",   ORV_TELE(ANGLE_Z),         0x01, Wire::I16,   4, 100,       11, "YAW",     "Ang.yaw",    "Angle-YAW", "Angle_YAW", "sCheckBox_angleyaw"},
  {"RC_THROT",       "",    ORV_TELE(RC_THROT),        0x03, Wire::U16,   0, 1,         -1, nullptr,   "Rc_in.thr",  nullptr,     nullptr,     nullptr},
  {"RC_YAW",         "",    ORV_TELE(RC_YAW),          0x03, Wire::U16,   2, 1,         -1, nullptr,   "Rc_in.yaw",  nullptr,     nullptr,     nullptr},
  {"RC_ROLL",        "",    ORV_TELE(RC_ROLL),         0x03, Wire::U16,   4, 1,         -1, nullptr,   "Rc_in.rol",  nullptr,     nullptr,     nullptr},
  {"RC_PITCH",       "",    ORV_TELE(RC_PITCH),        0x03, Wire::U16,   6, 1,         -1, nullptr,   "Rc_in.pit",  nullptr,     nullptr,     nullptr},
  {"RC_AUX1",        "",    ORV_TELE(RC_AUX1),         0x03, Wire::U16,   8, 1,         -1, nullptr,   "Rc_in.aux1", nullptr,     nullptr,     nullptr},
  {"RC_AUX2",        "",    ORV_TELE(RC_AUX2),         0x03, Wire::U16,  10, 1,         -1, nullptr,   "Rc_in.aux2", nullptr,     nullptr,     nullptr},
  {"RC_AUX3",        "",    ORV_TELE(RC_AUX3),         0x03, Wire::U16,  12, 1,         -1, nullptr,   "Rc_in.aux3", nullptr,     nullptr,     nullptr},
  {"RC_AUX4",        "",    ORV_TELE(RC_AUX4),         0x03, Wire::U16,  14, 1,         -1, nullptr,   "Rc_in.aux4", nullptr,     nullptr,     nullptr},
  {"RC_AUX5",        "",    ORV_TELE(RC_AUX5),         0x03, Wire::U16,  16, 1,         -1, nullptr,   "Rc_in.aux5", nullptr,     nullptr,     nullptr},
  {"RC_AUX6",        "",    ORV_TELE(RC_AUX6),         0x03, Wire::U16,  18, 1,         -1, nullptr,   "Rc_in.aux6", nullptr,     nullptr,     nullptr},
  {"MOTO_PWM_1",     "",    ORV_TELE(MOTO_PWM_1),      0x06, Wire::I16,   0, 1,         16, "MOTO1",   "Pwm_out.1",  nullptr,     nullptr,     nullptr},
  {"MOTO_PWM_2",     "",    ORV_TELE(MOTO_PWM_2),      0x06, Wire::I16,   2, 1,         17, "MOTO2",   "Pwm_out.2",  nullptr,     nullptr,     nullptr},
  {"MOTO_PWM_3",     "",    ORV_TELE(MOTO_PWM_3),      0x06, Wire::I16,   4, 1,         18, "MOTO3",   "Pwm_out.3",  nullptr,     nullptr,     nullptr},
  {"MOTO_PWM_4",     "",    ORV_TELE(MOTO_PWM_4),      0x06, Wire::I16,   6, 1,         19, "MOTO4",   "Pwm_out.4",  nullptr,     nullptr,     nullptr},
  {"MOTO_PWM_5",     "",    ORV_TELE(MOTO_PWM_5),      0x06, Wire::I16,   8, 1,         -1, nullptr,   "Pwm_out.5",  nullptr,     nullptr,     nullptr},
  {"MOTO_PWM_6",     "",    ORV_TELE(MOTO_PWM_6),      0x06, Wire::I16,  10, 1,         -1, nullptr,   "Pwm_out.6",  nullptr,     nullptr,     nullptr},
  {"MOTO_PWM_7",     "",    ORV_TELE(MOTO_PWM_7),      0x06, Wire::I16,  12, 1,         -1, nullptr,   "Pwm_out.7",  nullptr,     nullptr,     nullptr},
  {"MOTO_PWM_8",     "",    ORV_TELE(MOTO_PWM_8),      0x06, Wire::I16,  14, 1,         -1, nullptr,   "Pwm_out.8",  nullptr,     nullptr,     nullptr},
  {"ALT_CSB",        "m",   ORV_TELE(ALT_CSB),         0x01, Wire::I16,   6, 1000,      12, "ALT_CSB", nullptr,      nullptr,     nullptr,     nullptr},
  {"ALT_PRS",        "m",   ORV_TELE(ALT_PRS),         0x01, Wire::I32,   8, 100,       13, "ALT_PRS", nullptr,      nullptr,     nullptr,     nullptr},
  {"FLY_ARMED",      "",    ORV_TELE(FLY_ARMED),       0x01, Wire::ArmFlag, 12, 1,      -1, nullptr,   nullptr,      nullptr,     nullptr,     nullptr},
  {"PLANE_VOTAGE",   "V",   ORV_TELE(PLANE_VOTAGE),    0x05, Wire::U16,   0, 100,       -1, nullptr,   nullptr,      nullptr,     nullptr,     nullptr},
  {"PLANE_CURRENT",  "A",   ORV_TELE(PLANE_CURRENT),   0x05, Wire::U16,   2, 100,       -1, nullptr,   nullptr,      nullptr,     nullptr,     nullptr},
  {"Latitude",       "°",   ORV_GPS(Latitude),         0x04, Wire::I32,   0, 10000000,  14, "LAT",     nullptr,      nullptr,     nullptr,     nullptr},
  {"Longitude",      "°",   ORV_GPS(Longitude),        0x04, Wire::I32,   4, 10000000,  15, "LNG",     nullptr,      nullptr,     nullptr,     nullptr},
  {"Alt",            "",    ORV_GPS(Alt),              0x04, Wire::F32,   8, 1,         -1, nullptr,   nullptr,      nullptr,     nullptr,     nullptr},
  {"Spd",            "",    ORV_GPS(Spd),              0x04, Wire::F32,  12, 1,         -1, nullptr,   nullptr,      nullptr,     nullptr,     nullptr},
  {"Svn",            "",    ORV_GPS(Svn),              0x04, Wire::U8,   21, 1,         -1, nullptr,   nullptr,      nullptr,     nullptr,     nullptr},
  {"Sta",            "",    ORV_GPS(Sta),              0x04, Wire::U8,   20, 1,         -1, nullptr,   nullptr,      nullptr,     nullptr,     nullptr},
  {"Hac",            "",    ORV_GPS(Hac),              0x04, Wire::I16,  16, 100,       -1, nullptr,   nullptr,      nullptr,     nullptr,     nullptr},
  {"Vac",            "",    ORV_GPS(Vac),              0x04, Wire::I16,  18, 100,       -1, nullptr,   nullptr,      nullptr,     nullptr,     nullptr},
  {"FLY_MODEL",      "",    ORV_TELE(FLY_MODEL),       0,    Wire::None,  0, 1,         -1, nullptr,   nullptr,      nullptr,     nullptr,     nullptr},
  {"ANGLE_ZERO_ROL", "°",   ORV_TELE(ANGLE_ZERO_ROL),  0,    Wire::None,  0, 1,         -1, nullptr,   nullptr,      nullptr,     nullptr,     nullptr},
  {"ANGLE_ZERO_PIT", "°",   ORV_TELE(ANGLE_ZERO_PIT),  0,    Wire::None,  0, 1,         -1, nullptr,   nullptr,      nullptr,     nullptr,     nullptr},
  {"PLANE_SPEED_HOR", "",   ORV_TELE(PLANE_SPEED_HOR), 0,    Wire::None,  0, 1,         -1, nullptr,   nullptr,      nullptr,     nullptr,     nullptr},
  {"PLANE_SPEED_VER", "",   ORV_TELE(PLANE_SPEED_VER), 0,    Wire::None,  0, 1,         -1, nullptr,   nullptr,      nullptr,     nullptr,     nullptr},
  {"PLANE_SPEED_X",  "",    ORV_TELE(PLANE_SPEED_X),   0,    Wire::None,  0, 1,         -1, nullptr,   nullptr,      nullptr,     nullptr,     nullptr},
  {"PLANE_SPEED_Y",  "",    ORV_TELE(PLANE_SPEED_Y),   0,    Wire::None,  0, 1,         -1, nullptr,   nullptr,      nullptr,     nullptr,     nullptr},
  {"PLANE_SPEED_Z",  "",    ORV_TELE(PLANE_SPEED_Z),   0,    Wire::None,  0, 1,         -1, nullptr,   nullptr,      nullptr,     nullptr,     nullptr},
};
// clang-format on

#undef ORV_TELE
#undef ORV_GPS

inline constexpr int kTelemetryFieldCount =
    static_cast<int>(sizeof kTelemetryFields / sizeof kTelemetryFields[0]);

/// The user values that precede the table's values in the 2-D and spreadsheet lists.
inline constexpr int kUserValueCount = 20;

constexpr int countValueFields() {
  int n = 0;
  for (const TelemetryField& f : kTelemetryFields)
    if (f.valueName) ++n;
  return n;
}
/// Fields in the 2-D page's and the spreadsheet's lists (after the user values).
inline constexpr int kValueFieldCount = countValueFields();

/// The i-th field listed by the 2-D page and the spreadsheet (0 … kValueFieldCount − 1).
const TelemetryField* valueField(int i);
/// The i-th source of the timed waveform page, "Null" not counted; nullptr past the end.
const TelemetryField* sourceField(int i);
int sourceFieldCount();
/// The field that feeds flight-data curve k; nullptr when none does.
const TelemetryField* curveField(int k);

/// Stores what a frame of function fn carries (its payload long enough for its layout);
/// false when the table has no field for fn.
bool storeTelemetryFrame(uint8_t fn, const uint8_t* payload, Telemetry& t);
/// Queues the stored values of frame fn's fields that feed flight-data curves; false when
/// none does.
bool queueFlightCurves(uint8_t fn, const Telemetry& t, WaveFeed& wave);

namespace detail {
template <typename T>
T& member(Telemetry& t, size_t offset) {
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(&t) + offset);
}
template <typename T>
const T& member(const Telemetry& t, size_t offset) {
  return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(&t) + offset);
}
}  // namespace detail

long double TelemetryField::read(const Telemetry& t) const {
  switch (kind) {
    case FieldKind::Int32:
      return detail::member<int32_t>(t, offset);
    case FieldKind::UInt32:
      return detail::member<uint32_t>(t, offset);
    case FieldKind::Float:
      return detail::member<float>(t, offset);
    case FieldKind::Double:
      return detail::member<double>(t, offset);
    case FieldKind::Bool:
      return detail::member<bool>(t, offset) ? 1 : 0;
  }
  return 0;
}

}  // namespace orv
