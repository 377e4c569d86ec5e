#include "DumpPrinter.h"

#include "HexText.h"

namespace dump {

using orv::Telemetry;

DumpPrinter::DumpPrinter(const Telemetry& telemetry, const orv::AckChannel& ack,
                         const std::vector<std::unique_ptr<DumpExtension>>& extensions,
                         std::string& out)
    : m_t(telemetry), m_ack(ack), m_ext(extensions), m_out(out) {}

void DumpPrinter::skippedByte(uint8_t b) {
  m_out += "{\"t\":\"skip\",\"byte\":\"" + orv::bytesToHex(&b, 1) + "\"}\n";
}

void DumpPrinter::sumError(uint8_t first) {
  m_out += "{\"t\":\"sumerr\",\"byte\":\"" + orv::bytesToHex(&first, 1) + "\"}\n";
}

void DumpPrinter::pidFrame(int n, const int16_t (&values)[9]) {
  for (int k = 0; k < 9; ++k) m_pid[k] = values[k];
  m_pidFrame = n;
}

void DumpPrinter::checkedFrame(const uint8_t* frame, size_t len) {
  frameLine(frame, fieldsOf(frame[2], frame + 4, frame[3]));
  m_pidFrame = -1;
  if (onFrame) onFrame(frame, len);
}

bool DumpPrinter::userFrameEnabled(int k) {
  for (const auto& e : m_ext)
    if (e->decodesUserFrame(k)) return true;
  return false;
}

void DumpPrinter::userFrame(const uint8_t* frame, size_t len) {
  JsonObject fields;
  const int k = frame[2] - 0xF1;
  for (const auto& e : m_ext)
    if (e->decodesUserFrame(k)) e->userFrameFields(frame, len, fields);
  frameLine(frame, fields);
}

void DumpPrinter::frameLine(const uint8_t* frame, const JsonObject& fields) {
  JsonObject line;
  line.addString("t", "frame")
      .addInt("fn", frame[2])
      .addString("name", orv::downlinkName(frame[2]))
      .addInt("len", frame[3])
      .addRaw("fields", fields.str());
  m_out += line.str();
  m_out += '\n';
}

// The fields a frame's decoder wrote, read back from the telemetry as stored. A frame too
// short for its layout changed nothing and shows no fields.
JsonObject DumpPrinter::fieldsOf(uint8_t fn, const uint8_t* p, int len) {
  JsonObject f;
  const int needed = orv::downlinkPayloadNeeded(fn);
  if (needed == 0 || len < needed) return f;
  const Telemetry& t = m_t;
  switch (fn) {
    case 0x01:
      f.addFloat("ANGLE_X", t.ANGLE_X)
          .addFloat("ANGLE_Y", t.ANGLE_Y)
          .addFloat("ANGLE_Z", t.ANGLE_Z)
          .addFloat("ALT_CSB", t.ALT_CSB)
          .addFloat("ALT_PRS", t.ALT_PRS)
          .addBool("FLY_ARMED", t.FLY_ARMED);
      break;
    case 0x02:
      f.addInt("ACC_X", t.ACC_X)
          .addInt("ACC_Y", t.ACC_Y)
          .addInt("ACC_Z", t.ACC_Z)
          .addInt("GYRO_X", t.GYRO_X)
          .addInt("GYRO_Y", t.GYRO_Y)
          .addInt("GYRO_Z", t.GYRO_Z)
          .addInt("MAG_X", t.MAG_X)
          .addInt("MAG_Y", t.MAG_Y)
          .addInt("MAG_Z", t.MAG_Z);
      break;
    case 0x03:
      f.addInt("RC_THROT", t.RC_THROT)
          .addInt("RC_YAW", t.RC_YAW)
          .addInt("RC_ROLL", t.RC_ROLL)
          .addInt("RC_PITCH", t.RC_PITCH)
          .addInt("RC_AUX1", t.RC_AUX1)
          .addInt("RC_AUX2", t.RC_AUX2)
          .addInt("RC_AUX3", t.RC_AUX3)
          .addInt("RC_AUX4", t.RC_AUX4)
          .addInt("RC_AUX5", t.RC_AUX5)
          .addInt("RC_AUX6", t.RC_AUX6);
      break;
    case 0x04: {
      const orv::T_Gps_Data& g = t.Gps_Data;
      f.addDouble("Latitude", g.Latitude)
          .addDouble("Longitude", g.Longitude)
          .addDouble("Alt", g.Alt)
          .addDouble("Spd", g.Spd)
          .addInt("Svn", g.Svn)
          .addInt("Sta", g.Sta)
          .addDouble("Hac", g.Hac)
          .addDouble("Vac", g.Vac);
      break;
    }
    case 0x05:
      f.addFloat("PLANE_VOTAGE", t.PLANE_VOTAGE).addFloat("PLANE_CURRENT", t.PLANE_CURRENT);
      break;
    case 0x06:
      f.addInt("MOTO_PWM_1", t.MOTO_PWM_1)
          .addInt("MOTO_PWM_2", t.MOTO_PWM_2)
          .addInt("MOTO_PWM_3", t.MOTO_PWM_3)
          .addInt("MOTO_PWM_4", t.MOTO_PWM_4)
          .addInt("MOTO_PWM_5", t.MOTO_PWM_5)
          .addInt("MOTO_PWM_6", t.MOTO_PWM_6)
          .addInt("MOTO_PWM_7", t.MOTO_PWM_7)
          .addInt("MOTO_PWM_8", t.MOTO_PWM_8);
      break;
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x15: {
      if (m_pidFrame != fn - 0x10) break;
      std::string rows = "[";
      for (int r = 0; r < 3; ++r) {
        if (r) rows += ',';
        rows += "[" + std::to_string(m_pid[3 * r]) + "," + std::to_string(m_pid[3 * r + 1]) + "," +
                std::to_string(m_pid[3 * r + 2]) + "]";
      }
      rows += "]";
      f.addRaw("rows", rows).addInt("first_row", 3 * m_pidFrame + 1);
      break;
    }
    case 0xF0:
      // Only the acknowledgement stores a value; boot-loader replies need a linking page.
      if (p[0] == 0xBA && len >= 3) f.addInt("Data_Check_Get", m_ack.Data_Check_Get.load());
      break;
    default:
      break;
  }
  return f;
}

void DumpPrinter::printState(bool dataError, unsigned long long rxBytes) {
  const Telemetry& t = m_t;
  std::string user = "[";
  for (int k = 0; k < 20; ++k) {
    if (k) user += ',';
    user += jsonFloat(t.USER_DATA[k]);
  }
  user += "]";
  const orv::T_Gps_Data& g = t.Gps_Data;
  JsonObject gps;
  gps.addDouble("Latitude", g.Latitude)
      .addDouble("Longitude", g.Longitude)
      .addDouble("Alt", g.Alt)
      .addDouble("Spd", g.Spd)
      .addInt("Svn", g.Svn)
      .addInt("Sta", g.Sta)
      .addDouble("Hac", g.Hac)
      .addDouble("Vac", g.Vac);

  JsonObject s;
  s.addString("t", "state")
      .addRaw("USER_DATA", user)
      .addInt("FLY_MODEL", t.FLY_MODEL)
      .addFloat("ANGLE_X", t.ANGLE_X)
      .addFloat("ANGLE_Y", t.ANGLE_Y)
      .addFloat("ANGLE_Z", t.ANGLE_Z)
      .addFloat("ANGLE_ZERO_ROL", t.ANGLE_ZERO_ROL)
      .addFloat("ANGLE_ZERO_PIT", t.ANGLE_ZERO_PIT)
      .addBool("FLY_ARMED", t.FLY_ARMED)
      .addInt("ACC_X", t.ACC_X)
      .addInt("ACC_Y", t.ACC_Y)
      .addInt("ACC_Z", t.ACC_Z)
      .addInt("GYRO_X", t.GYRO_X)
      .addInt("GYRO_Y", t.GYRO_Y)
      .addInt("GYRO_Z", t.GYRO_Z)
      .addInt("MAG_X", t.MAG_X)
      .addInt("MAG_Y", t.MAG_Y)
      .addInt("MAG_Z", t.MAG_Z)
      .addFloat("ALT_PRS", t.ALT_PRS)
      .addFloat("ALT_CSB", t.ALT_CSB)
      .addInt("RC_THROT", t.RC_THROT)
      .addInt("RC_YAW", t.RC_YAW)
      .addInt("RC_ROLL", t.RC_ROLL)
      .addInt("RC_PITCH", t.RC_PITCH)
      .addInt("RC_AUX1", t.RC_AUX1)
      .addInt("RC_AUX2", t.RC_AUX2)
      .addInt("RC_AUX3", t.RC_AUX3)
      .addInt("RC_AUX4", t.RC_AUX4)
      .addInt("RC_AUX5", t.RC_AUX5)
      .addInt("RC_AUX6", t.RC_AUX6)
      .addFloat("PLANE_VOTAGE", t.PLANE_VOTAGE)
      .addFloat("PLANE_CURRENT", t.PLANE_CURRENT)
      .addFloat("PLANE_SPEED_HOR", t.PLANE_SPEED_HOR)
      .addFloat("PLANE_SPEED_VER", t.PLANE_SPEED_VER)
      .addFloat("PLANE_SPEED_X", t.PLANE_SPEED_X)
      .addFloat("PLANE_SPEED_Y", t.PLANE_SPEED_Y)
      .addFloat("PLANE_SPEED_Z", t.PLANE_SPEED_Z)
      .addInt("MOTO_PWM_1", t.MOTO_PWM_1)
      .addInt("MOTO_PWM_2", t.MOTO_PWM_2)
      .addInt("MOTO_PWM_3", t.MOTO_PWM_3)
      .addInt("MOTO_PWM_4", t.MOTO_PWM_4)
      .addInt("MOTO_PWM_5", t.MOTO_PWM_5)
      .addInt("MOTO_PWM_6", t.MOTO_PWM_6)
      .addInt("MOTO_PWM_7", t.MOTO_PWM_7)
      .addInt("MOTO_PWM_8", t.MOTO_PWM_8)
      .addRaw("Gps_Data", gps.str())
      .addInt("Data_Check_Get", m_ack.Data_Check_Get.load());
  for (const auto& e : m_ext) e->addState(s);
  s.addBool("DATA_ERROR", dataError).addInt("RX_BYTES", static_cast<long long>(rxBytes));
  m_out += s.str();
  m_out += '\n';
}

}  // namespace dump
