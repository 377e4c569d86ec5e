/*
 * Implements the parser hooks by appending one JSON line per event to the shared output string.
 * Skipped bytes and sum errors print their byte in hex. A checked frame prints its function, name
 * and length, plus the fields its decoder wrote, read back from the telemetry through the field
 * table. User frames take their fields from the extensions instead. PID values reported by
 * pidFrame wait for the next checked frame, which shows them only if it is the matching PID frame,
 * and then the wait is cleared. printState writes the closing line from the telemetry, the
 * acknowledgement channel and each extension.
 */
#include "DumpPrinter.h"

#include <algorithm>

#include "HexText.h"
#include "TelemetryFields.h"

namespace dump {

using orv::Telemetry;

namespace {

// Reads the field from the telemetry as a long double, then adds it under its own kind: both
// integer kinds are cast to long long, and Bool is true for any nonzero value. A kind not listed
// here adds no member.
void addField(JsonObject& o, const orv::TelemetryField& f, const Telemetry& t) {
  const long double v = f.read(t);
  switch (f.kind) {
    case orv::FieldKind::Int32:
    case orv::FieldKind::UInt32:
      o.addInt(f.name, static_cast<long long>(v));
      break;
    case orv::FieldKind::Float:
      o.addFloat(f.name, static_cast<float>(v));
      break;
    case orv::FieldKind::Double:
      o.addDouble(f.name, static_cast<double>(v));
      break;
    case orv::FieldKind::Bool:
      o.addBool(f.name, v != 0);
      break;
  }
}

// The table sorted by where the state keeps each field: the order of its declaration.
const std::vector<const orv::TelemetryField*>& inStateOrder() {
  // Built once, on the first call, from pointers into the field table, then sorted by ascending
  // offset.
  static const std::vector<const orv::TelemetryField*> order = [] {
    std::vector<const orv::TelemetryField*> v;
    for (const orv::TelemetryField& f : orv::kTelemetryFields) v.push_back(&f);
    std::sort(v.begin(), v.end(),
              [](const auto* a, const auto* b) { return a->offset < b->offset; });
    return v;
  }();
  return order;
}

}  // namespace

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

// n is the PID frame's index, so function 0x10 + n. fieldsOf reads these values back only while
// m_pidFrame still holds n.
void DumpPrinter::pidFrame(int n, const int16_t (&values)[9]) {
  for (int k = 0; k < 9; ++k) m_pid[k] = values[k];
  m_pidFrame = n;
}

void DumpPrinter::checkedFrame(const uint8_t* frame, size_t len) {
  // The layout is frame[2] function, frame[3] payload length, and the payload from frame + 4. The
  // decoder has already stored the payload, so fieldsOf reads telemetry rather than raw bytes.
  frameLine(frame, fieldsOf(frame[2], frame + 4, frame[3]));
  // Cleared after the line so held PID values never attach to a later frame.
  m_pidFrame = -1;
  // The hook runs after the frame's line has been appended.
  if (onFrame) onFrame(frame, len);
}

bool DumpPrinter::userFrameEnabled(int k) {
  for (const auto& e : m_ext)
    if (e->decodesUserFrame(k)) return true;
  return false;
}

void DumpPrinter::userFrame(const uint8_t* frame, size_t len) {
  JsonObject fields;
  // User frames start at 0xF1, so function 0xF3 gives k = 2. Every extension that decodes k writes
  // into the same fields object.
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
  // When the function has no known layout (needed is 0), or the payload is shorter than its layout
  // (needed 6, len 4), the result is an empty object.
  const int needed = orv::downlinkPayloadNeeded(fn);
  if (needed == 0 || len < needed) return f;
  const Telemetry& t = m_t;
  bool any = false;
  // Lists every table field tagged with this function, in table order. Only when none match does
  // the switch below handle the frame.
  for (const orv::TelemetryField& field : orv::kTelemetryFields) {
    if (field.frame != fn) continue;
    addField(f, field, t);
    any = true;
  }
  if (any) return f;
  switch (fn) {
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x15: {
      // Functions 0x10 to 0x15 carry PID indices 0 to 5. Rows are shown only if pidFrame reported
      // that index since the last checked frame. For 0x12 the index is 2, nine values print as
      // three rows of three, and first_row is 3 * 2 + 1 = 7.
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
  // The twenty USER_DATA floats go first, as one array.
  for (int k = 0; k < 20; ++k) {
    if (k) user += ',';
    user += jsonFloat(t.USER_DATA[k]);
  }
  user += "]";
  JsonObject s;
  s.addString("t", "state").addRaw("USER_DATA", user);
  // Every field in the order the state keeps them; the GPS record as one nested object.
  bool gpsDone = false;
  // A field outside the GPS record is added in place. At the first GPS field, every GPS field is
  // gathered into one nested object, so the record appears once, at the position of its first
  // field.
  for (const orv::TelemetryField* field : inStateOrder()) {
    if (!field->inGpsRecord()) {
      addField(s, *field, t);
    } else if (!gpsDone) {
      JsonObject gps;
      for (const orv::TelemetryField* g : inStateOrder())
        if (g->inGpsRecord()) addField(gps, *g, t);
      s.addRaw("Gps_Data", gps.str());
      gpsDone = true;
    }
  }
  // The acknowledgement value comes after the telemetry fields. Then each extension adds its
  // members, in extension order, and the error flag and byte count close the line.
  s.addInt("Data_Check_Get", m_ack.Data_Check_Get.load());
  for (const auto& e : m_ext) e->addState(s);
  s.addBool("DATA_ERROR", dataError).addInt("RX_BYTES", static_cast<long long>(rxBytes));
  m_out += s.str();
  m_out += '\n';
}

}  // namespace dump
