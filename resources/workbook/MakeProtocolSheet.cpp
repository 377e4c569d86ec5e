// Writes the protocol workbook "ORV_XIEYI.xlsx" from the program's own frame tables, so the
// sheet that the program carries always describes the frames that it really sends and reads.
// Usage: orvgs-sheetgen OUTPUT
#include <xlsxwriter.h>

#include <cstdio>
#include <string>

#include "ProtocolSheet.h"

namespace {

// Formats a byte as two uppercase hex digits with no prefix, so 0x0F gives "0F" and 0xAF gives
// "AF"; the buffer holds the two digits and the terminator with room to spare.
std::string hexByte(uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

// Cell formats shared by every table in the workbook; they are made once by makeFormats and are
// owned by the workbook, not by this struct.
struct Formats {
  lxw_format* title;
  lxw_format* heading;
  lxw_format* head;
  lxw_format* cell;
  lxw_format* wrap;
};

// Each format is registered with wb, which frees them at workbook_close, so they must be made
// before any write uses them and must not be used after the close.
Formats makeFormats(lxw_workbook* wb) {
  Formats f{};
  f.title = workbook_add_format(wb);
  format_set_bold(f.title);
  format_set_font_size(f.title, 14);
  f.heading = workbook_add_format(wb);
  format_set_bold(f.heading);
  format_set_align(f.heading, LXW_ALIGN_CENTER);
  format_set_bg_color(f.heading, 0xDDEBF7);
  format_set_border(f.heading, LXW_BORDER_THIN);
  f.head = workbook_add_format(wb);
  format_set_bold(f.head);
  format_set_border(f.head, LXW_BORDER_THIN);
  f.cell = workbook_add_format(wb);
  format_set_border(f.cell, LXW_BORDER_THIN);
  f.wrap = workbook_add_format(wb);
  format_set_border(f.wrap, LXW_BORDER_THIN);
  format_set_text_wrap(f.wrap);
  return f;
}

// Fills seven columns from col: a merged heading on row 1, the column heads on row 2, and one row
// per frame from row 3 down. main puts the two tables at columns 0 and 8, so they take columns 0
// to 6 and 8 to 14 with column 7 left empty between them.
void frameTable(lxw_worksheet* ws, const Formats& f, lxw_col_t col, const char* heading,
                const char* lastHead, const std::vector<orv::SheetFrameRow>& rows) {
  worksheet_merge_range(ws, 1, col, 1, col + 6, heading, f.heading);
  const char* heads[] = {"帧", "帧头", "功能字", "长度", "数据", "校验", lastHead};
  for (lxw_col_t c = 0; c < 7; ++c) worksheet_write_string(ws, 2, col + c, heads[c], f.head);
  lxw_row_t r = 3;
  for (const orv::SheetFrameRow& row : rows) {
    worksheet_write_string(ws, r, col, row.frame.c_str(), f.cell);
    worksheet_write_string(ws, r, col + 1, row.header.c_str(), f.cell);
    worksheet_write_string(ws, r, col + 2, hexByte(row.fn).c_str(), f.cell);
    // A negative length marks a frame with no fixed length; the cell is written blank but keeps
    // its border so the grid has no gap.
    if (row.length >= 0)
      worksheet_write_number(ws, r, col + 3, row.length, f.cell);
    else
      worksheet_write_blank(ws, r, col + 3, f.cell);
    // Data and remark use the wrapping format so long text breaks inside the 48- and 24-character
    // columns set below instead of spilling over.
    worksheet_write_string(ws, r, col + 4, row.data.c_str(), f.wrap);
    worksheet_write_string(ws, r, col + 5, row.sum.c_str(), f.cell);
    worksheet_write_string(ws, r, col + 6, row.remark.c_str(), f.wrap);
    ++r;
  }
  worksheet_set_column(ws, col, col, 10, nullptr);
  worksheet_set_column(ws, col + 1, col + 3, 7, nullptr);
  worksheet_set_column(ws, col + 4, col + 4, 48, nullptr);
  worksheet_set_column(ws, col + 5, col + 5, 6, nullptr);
  worksheet_set_column(ws, col + 6, col + 6, 24, nullptr);
}

// Stacks a four-column table down from row r and returns the row where the next table may start.
// For example, r = 0 with three rows puts the heading on 0, the column heads on 1 and data on 2 to
// 4, and returns 6.
lxw_row_t fieldTable(lxw_worksheet* ws, const Formats& f, lxw_row_t r, const char* heading,
                     const std::vector<orv::SheetFieldRow>& rows) {
  worksheet_merge_range(ws, r, 0, r, 3, heading, f.heading);
  ++r;
  const char* heads[] = {"数据", "类型", "长度", "单位"};
  for (lxw_col_t c = 0; c < 4; ++c) worksheet_write_string(ws, r, c, heads[c], f.head);
  ++r;
  for (const orv::SheetFieldRow& row : rows) {
    worksheet_write_string(ws, r, 0, row.field.c_str(), f.cell);
    worksheet_write_string(ws, r, 1, row.type.c_str(), f.cell);
    worksheet_write_string(ws, r, 2, row.length.c_str(), f.cell);
    worksheet_write_string(ws, r, 3, row.unit.c_str(), f.cell);
    ++r;
  }
  // The extra row leaves one blank line between stacked tables.
  return r + 1;
}

}  // namespace

// Exit status is 2 for a wrong argument count and 1 when the workbook cannot be created or
// written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvgs-sheetgen OUTPUT\n");
    return 2;
  }
  // workbook_new only sets up the workbook; the file itself is written by workbook_close, so a
  // write failure shows up there.
  lxw_workbook* wb = workbook_new(argv[1]);
  if (!wb) {
    std::fprintf(stderr, "orvgs-sheetgen: cannot create %s\n", argv[1]);
    return 1;
  }
  // A fixed date keeps the file the same from build to build.
  static char title[] = "ORVEX地面站通信协议";
  lxw_doc_properties props{};
  props.title = title;
  props.created = 1577836800;  // 2020-01-01
  workbook_set_properties(wb, &props);
  const Formats f = makeFormats(wb);

  lxw_worksheet* frames = workbook_add_worksheet(wb, "通信协议");
  // The title is merged across columns 0 to 14 so it spans both frame tables.
  worksheet_merge_range(frames, 0, 0, 0, 14, orv::kSheetTitle, f.title);
  frameTable(frames, f, 0, orv::kDownlinkHeading, "备注", orv::downlinkSheetRows());
  // The uplink table's last column holds the acknowledgement the flight controller sends back,
  // instead of a remark.
  frameTable(frames, f, 8, orv::kUplinkHeading, "返回确认", orv::uplinkSheetRows());
  // Freezing at row 3 keeps the title, the table headings and the column heads in view while the
  // frame rows scroll.
  worksheet_freeze_panes(frames, 3, 0);

  lxw_worksheet* extra = workbook_add_worksheet(wb, "航点与模式");
  // r is threaded through each call so the position table, then the flight-mode table, start below
  // what came before.
  lxw_row_t r = fieldTable(extra, f, 0, "航点信息", orv::waypointFields());
  r = fieldTable(extra, f, r, "当前位置信息", orv::positionFields());
  worksheet_merge_range(extra, r, 0, r, 1, "飞行模式", f.heading);
  ++r;
  worksheet_write_string(extra, r, 0, "模式", f.head);
  worksheet_write_string(extra, r, 1, "代码", f.head);
  ++r;
  // Each entry pairs a mode name (first) with its code (second), written as text.
  for (const auto& mode : orv::flightModes()) {
    worksheet_write_string(extra, r, 0, mode.first.c_str(), f.cell);
    worksheet_write_string(extra, r, 1, mode.second.c_str(), f.cell);
    ++r;
  }
  worksheet_set_column(extra, 0, 0, 14, nullptr);
  worksheet_set_column(extra, 1, 3, 12, nullptr);

  // workbook_close writes the file and frees the workbook and its formats; wb is not touched after
  // it.
  const lxw_error err = workbook_close(wb);
  if (err != LXW_NO_ERROR) {
    std::fprintf(stderr, "orvgs-sheetgen: %s\n", lxw_strerror(err));
    return 1;
  }
  return 0;
}
