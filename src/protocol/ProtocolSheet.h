#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

/// One row of the protocol workbook's frame tables.
struct SheetFrameRow {
  std::string frame;   // name; "" for a function byte the program does not use
  std::string header;  // "AAAA" or "AAAF"
  uint8_t fn = 0;
  int length = -1;     // payload bytes; -1 when the function is unused
  std::string data;    // fields with types and scale
  std::string sum;     // "SUM" for a used function
  std::string remark;  // downlink: remarks; uplink: "YES"/"NO" (acknowledged)
};

/// Flight controller → ground station, one row per function byte 0x01 … 0x1C and the reply
/// frame 0xF0. Names and lengths are the ones the receive parser uses.
std::vector<SheetFrameRow> downlinkSheetRows();
/// Ground station → flight controller, one row per function byte 0x01 … 0x20. Lengths are
/// those of the frames the frame builders make.
std::vector<SheetFrameRow> uplinkSheetRows();

/// Name of an uplink function as the workbook gives it ("" when the program sends none).
const char* uplinkName(uint8_t fn);

/// A line of the second sheet: field, type, length in bytes, unit.
struct SheetFieldRow {
  std::string field, type, length, unit;
};
std::vector<SheetFieldRow> waypointFields();
std::vector<SheetFieldRow> positionFields();
/// Flight modes with their codes ("" where the mode has no code).
std::vector<std::pair<std::string, std::string>> flightModes();

/// Texts of the workbook: its title and the tables' headings.
constexpr const char* kSheetTitle = "版本：V4.0";
constexpr const char* kDownlinkHeading = "飞控->上位机";
constexpr const char* kUplinkHeading = "上位机->飞控";

}  // namespace orv
