/*
 * Builds the tables of the protocol workbook. Downlink rows take names and payload lengths from
 * the receive parser's downlinkName and downlinkPayloadNeeded. Uplink rows take their lengths from
 * the frame builders: a sample frame is built and the frame overhead subtracted. Field and remark
 * texts come from the fixed strings here, and the second-sheet lists are literal tables.
 */
#include "ProtocolSheet.h"

#include "Envelope.h"
#include "FrameParser.h"
#include "Uplink.h"

namespace orv {

namespace {

// Field layouts by downlink function; 0x10 … 0x15 share one PID text, and any other function gets
// "".
const char* downlinkData(uint8_t fn) {
  switch (fn) {
    case 0x01:
      return "int16 ROL*100, int16 PIT*100, int16 YAW*100, int16 ALT_CSB*1000(m), "
             "int32 ALT_PRS*100, uint8 ARMED(A0锁定/A1解锁)";
    case 0x02:
      return "int16 ACC_X, ACC_Y, ACC_Z, GYRO_X, GYRO_Y, GYRO_Z, MAG_X, MAG_Y, MAG_Z";
    case 0x03:
      return "uint16 THR, YAW, ROL, PIT, AUX1, AUX2, AUX3, AUX4, AUX5, AUX6";
    case 0x04:
      return "int32 纬度*10000000, int32 经度*10000000, float 高度, float 速度, "
             "int16 HAC*100, int16 VAC*100, uint8 定位状态, uint8 卫星数";
    case 0x05:
      return "uint16 电压*100(V), uint16 电流*100(A)";
    case 0x06:
      return "int16 PWM1, PWM2, PWM3, PWM4, PWM5, PWM6, PWM7, PWM8";
    case 0xF0:
      return "uint8 BA, uint16 校验值";
    default:
      if (fn >= 0x10 && fn <= 0x15)
        return "int16 P, I, D (第3n+1行), P, I, D (第3n+2行), P, I, D (第3n+3行)";
      return "";
  }
}

// Only a few functions carry a remark; the rest get "".
const char* downlinkRemark(uint8_t fn) {
  switch (fn) {
    case 0x01:
      return "姿态、高度、解锁状态";
    case 0x04:
      return "GPS";
    case 0x06:
      return "电机输出0~1000";
    case 0x10:
      return "读取请求的回复: PID1~PID6依次发送; 所有的PD,扩大100倍,I扩大1000倍进行传输";
    default:
      return "";
  }
}

}  // namespace

// 0x10 … 0x15 are PID1 … PID6; a function with no name here gives "", which leaves its workbook
// name cell empty.
const char* uplinkName(uint8_t fn) {
  switch (fn) {
    case kFnCommand:
      return "CONMAND";
    case kFnReadRequest:
      return "ACK";
    case kFnRcData:
      return "RCDATA";
    case 0x10:
      return "PID1";
    case 0x11:
      return "PID2";
    case 0x12:
      return "PID3";
    case 0x13:
      return "PID4";
    case 0x14:
      return "PID5";
    case 0x15:
      return "PID6";
    default:
      return "";
  }
}

std::vector<SheetFrameRow> downlinkSheetRows() {
  std::vector<SheetFrameRow> rows;
  // One row per function 0x01 … 0x1C, 28 in all, unused ones included; where downlinkName gives ""
  // the length stays -1 and the other cells stay blank.
  for (int fn = 0x01; fn <= 0x1C; ++fn) {
    SheetFrameRow r;
    r.fn = static_cast<uint8_t>(fn);
    r.header = "AAAA";
    r.frame = downlinkName(r.fn);
    if (!r.frame.empty()) {
      r.length = downlinkPayloadNeeded(r.fn);
      r.data = downlinkData(r.fn);
      r.sum = "SUM";
      r.remark = downlinkRemark(r.fn);
    }
    rows.push_back(r);
  }
  // The reply frame lies outside the numbered range but every acknowledged upload needs it.
  SheetFrameRow reply;
  reply.fn = 0xF0;
  reply.header = "AAAA";
  reply.frame = downlinkName(0xF0);
  // Three payload bytes: one uint8 and one uint16, as the data text lists.
  reply.length = 3;
  reply.data = downlinkData(0xF0);
  reply.sum = "SUM";
  reply.remark = "确认: 校验值为所确认帧的和校验字节(高字节00)";
  rows.push_back(reply);
  return rows;
}

std::vector<SheetFrameRow> uplinkSheetRows() {
  std::vector<SheetFrameRow> rows;
  // 32 rows, 0x01 … 0x20; a function with no sample frame keeps length -1 and no sum or remark.
  for (int fn = 0x01; fn <= 0x20; ++fn) {
    SheetFrameRow r;
    r.fn = static_cast<uint8_t>(fn);
    r.header = "AAAF";
    r.frame = uplinkName(r.fn);
    std::vector<uint8_t> sample;
    if (fn == kFnCommand) {
      // Only the sample's size is used; the command in it fills no cell.
      sample = buildCommandFrame(kCmdCalAcc);
      r.data = "uint8 命令: 01加速度计校准, 02陀螺仪校准, 04罗盘校准, 05气压计校准";
    } else if (fn == kFnReadRequest) {
      sample = buildReadRequest(kReadPidSet);
      r.data = "uint8 请求: 01读取PID";
    } else if (fn == kFnRcData) {
      sample = buildRcDataFrame(RcChannels{});
      r.data = "uint16 THR, YAW, ROL, PIT, AUX1, AUX2, AUX3, AUX4, AUX5, AUX6";
    } else if (fn >= 0x10 && fn <= 0x15) {
      // fn - 0x0F turns 0x10 … 0x15 into PID frame numbers 1 … 6.
      sample = buildPidFrame(fn - 0x0F, PidFrameValues{});
      r.data = "uint16 P, I, D (第3n-2行), P, I, D (第3n-1行), P, I, D (第3n行)";
    }
    if (!sample.empty()) {
      // Payload length is the built frame's size minus the fixed frame overhead.
      r.length = static_cast<int>(sample.size()) - kFrameOverhead;
      r.sum = "SUM";
      // Only the PID frames are marked as acknowledged.
      r.remark = (fn >= 0x10 && fn <= 0x15) ? "YES" : "NO";
    }
    rows.push_back(r);
  }
  return rows;
}

std::vector<SheetFieldRow> waypointFields() {
  // Each entry is field, type, length in bytes (as text) and unit.
  return {{"序号", "uint16", "2", ""},           {"纬度", "int32", "4", "度*10000000"},
          {"经度", "int32", "4", "度*10000000"}, {"高度", "float", "4", "m"},
          {"速度", "float", "4", "m/s"},         {"停留时间", "uint16", "2", "s"}};
}

std::vector<SheetFieldRow> positionFields() {
  return {{"纬度", "int32", "4", "度*10000000"}, {"经度", "int32", "4", "度*10000000"},
          {"高度", "float", "4", "m"},           {"速度", "float", "4", "m/s"},
          {"水平精度", "int16", "2", "m*100"},   {"垂直精度", "int16", "2", "m*100"},
          {"定位状态", "uint8", "1", ""},        {"卫星数", "uint8", "1", "颗"}};
}

std::vector<std::pair<std::string, std::string>> flightModes() {
  // Route mode (航线) has no code, so its code is "".
  return {{"无", "00"}, {"姿态", "01"}, {"定高", "02"}, {"定点", "03"},
          {"航线", ""}, {"降落", "20"}, {"返航", "21"}};
}

}  // namespace orv
