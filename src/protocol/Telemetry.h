#pragma once
#include <cstdint>

namespace orv {

/// GPS solution as the flight controller reports it.
struct T_Gps_Data {
  double Latitude = 0;   // degrees
  double Longitude = 0;  // degrees
  double Alt = 0;
  double Spd = 0;
  int32_t Svn = 0;   // satellites
  uint32_t Sta = 0;  // fix state as sent
  double Hac = 0;
  double Vac = 0;
};

/// The decoded telemetry state: every field the downlink frames fill, zero at start.
struct Telemetry {
  float USER_DATA[20] = {};
  int32_t FLY_MODEL = 0;
  float ANGLE_X = 0, ANGLE_Y = 0, ANGLE_Z = 0;
  float ANGLE_ZERO_ROL = 0, ANGLE_ZERO_PIT = 0;
  bool FLY_ARMED = false;
  int32_t ACC_X = 0, ACC_Y = 0, ACC_Z = 0;
  int32_t GYRO_X = 0, GYRO_Y = 0, GYRO_Z = 0;
  int32_t MAG_X = 0, MAG_Y = 0, MAG_Z = 0;
  float ALT_PRS = 0, ALT_CSB = 0;
  int32_t RC_THROT = 0, RC_YAW = 0, RC_ROLL = 0, RC_PITCH = 0;
  int32_t RC_AUX1 = 0, RC_AUX2 = 0, RC_AUX3 = 0, RC_AUX4 = 0, RC_AUX5 = 0, RC_AUX6 = 0;
  float PLANE_VOTAGE = 0, PLANE_CURRENT = 0;
  float PLANE_SPEED_HOR = 0, PLANE_SPEED_VER = 0;
  float PLANE_SPEED_X = 0, PLANE_SPEED_Y = 0, PLANE_SPEED_Z = 0;
  int32_t MOTO_PWM_1 = 0, MOTO_PWM_2 = 0, MOTO_PWM_3 = 0, MOTO_PWM_4 = 0;
  int32_t MOTO_PWM_5 = 0, MOTO_PWM_6 = 0, MOTO_PWM_7 = 0, MOTO_PWM_8 = 0;
  T_Gps_Data Gps_Data;
};

}  // namespace orv
