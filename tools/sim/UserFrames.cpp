/*
 * Turns a user-frame specification text into layouts, then builds frames from the model state.
 * parseUserFrames splits the text on ';' and rejects repeated function bytes, while parseOne
 * checks each item's function byte, optional rate after '@' and comma-separated field types.
 * userFrame walks a layout's fields in order, takes each value from userFieldValue by field
 * position, encodes it big-endian at the field's width and passes the bytes to buildDownlink.
 */
#include "UserFrames.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <sstream>

#include "Envelope.h"

namespace orv::sim {

namespace {

// Encoded byte count of each field type; 0 is reached only for a value outside the enum.
int widthOf(FieldType t) {
  switch (t) {
    case FieldType::U8:
      return 1;
    case FieldType::I16:
    case FieldType::U16:
      return 2;
    case FieldType::I32:
    case FieldType::F32:
      return 4;
  }
  return 0;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Strips only spaces and tabs; an all-blank string becomes empty, which callers use to skip or
// reject items.
std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool parseType(const std::string& name, FieldType& t) {
  static const struct {
    const char* name;
    FieldType type;
  } kTypes[] = {{"u8", FieldType::U8},
                {"i16", FieldType::I16},
                {"u16", FieldType::U16},
                {"i32", FieldType::I32},
                {"f32", FieldType::F32}};
  for (const auto& k : kTypes) {
    if (name == k.name) {
      t = k.type;
      return true;
    }
  }
  return false;
}

// Parses one 'function:fields[@rate]' item; on failure it sets error and returns false, leaving
// layout partly filled. The rate is cut off at '@' before the fields are split, so 'F1:u8,i16@50'
// gives fields u8, i16 at 50 Hz.
bool parseOne(const std::string& item, UserFrameLayout& layout, std::string& error) {
  const size_t colon = item.find(':');
  if (colon == std::string::npos) {
    error = "user frame '" + item + "' lacks ':' between function and fields";
    return false;
  }
  std::string fn = lower(trim(item.substr(0, colon)));
  // The 0x prefix is dropped after lower-casing, so 'F3', 'f3' and '0xF3' all give 0xF3.
  if (fn.rfind("0x", 0) == 0) fn = fn.substr(2);
  char* end = nullptr;
  const long f = std::strtol(fn.c_str(), &end, 16);
  // end must reach the terminator, so trailing text such as 'F3x' is refused.
  if (fn.empty() || *end != '\0' || f < 0xF1 || f > 0xFA) {
    error = "user frame function must be F1 … FA, not '" + trim(item.substr(0, colon)) + "'";
    return false;
  }
  layout.function = static_cast<uint8_t>(f);

  std::string fields = item.substr(colon + 1);
  const size_t at = fields.find('@');
  if (at != std::string::npos) {
    const std::string rate = trim(fields.substr(at + 1));
    char* rend = nullptr;
    layout.rateHz = std::strtod(rate.c_str(), &rend);
    // !(rateHz > 0) refuses NaN as well as zero and negative rates.
    if (rate.empty() || *rend != '\0' || !(layout.rateHz > 0) || layout.rateHz > 100000) {
      error = "user frame rate '" + rate + "' is not a positive number of Hz";
      return false;
    }
    fields = fields.substr(0, at);
  }
  std::stringstream ss(fields);
  std::string name;
  int bytes = 0;
  // An empty piece between commas trims to '' and fails as an unknown type; a trailing comma adds
  // no piece, because getline yields nothing after it.
  while (std::getline(ss, name, ',')) {
    FieldType t;
    if (!parseType(lower(trim(name)), t)) {
      error = "unknown user frame field type '" + trim(name) + "' (u8 i16 u16 i32 f32)";
      return false;
    }
    layout.fields.push_back(t);
    bytes += widthOf(t);
  }
  if (layout.fields.empty()) {
    error = "user frame " + trim(item.substr(0, colon)) + " has no fields";
    return false;
  }
  if (bytes > orv::kMaxDownlinkPayload) {
    error = "user frame " + trim(item.substr(0, colon)) + " needs " + std::to_string(bytes) +
            " bytes, more than 51";
    return false;
  }
  return true;
}

// Appends the low width bytes of v, most significant first; higher bits are dropped, so 300
// written as u8 gives 0x2C.
void putBe(std::vector<uint8_t>& out, uint32_t v, int width) {
  for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

bool parseUserFrames(const std::string& text, std::vector<UserFrameLayout>& out,
                     std::string& error) {
  // out is cleared first; on failure it still holds the layouts accepted before the bad item.
  out.clear();
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ';')) {
    if (trim(item).empty()) continue;
    UserFrameLayout layout;
    if (!parseOne(item, layout, error)) return false;
    for (const UserFrameLayout& other : out) {
      if (other.function == layout.function) {
        error = "user frame " + trim(item.substr(0, item.find(':'))) + " given twice";
        return false;
      }
    }
    out.push_back(layout);
  }
  if (out.empty()) {
    error = "no user frame in '" + text + "'";
    return false;
  }
  return true;
}

double userFieldValue(int j, const SimState& s, uint32_t counter) {
  // The position cycles every eight fields, so field 8 is the counter again and field 9 is roll.
  switch (j % 8) {
    case 0:
      return counter;
    case 1:
      return s.roll;
    case 2:
      return s.pitch;
    case 3:
      return s.yaw;
    case 4:
      return s.altSonar;
    case 5:
      return s.voltage;
    case 6:
      return s.current;
    default:
      return s.motor[0];
  }
}

std::vector<uint8_t> userFrame(const UserFrameLayout& layout, const SimState& s, uint32_t counter) {
  std::vector<uint8_t> data;
  for (size_t j = 0; j < layout.fields.size(); ++j) {
    const FieldType t = layout.fields[j];
    const int w = widthOf(t);
    const double v = userFieldValue(static_cast<int>(j), s, counter);
    // F32 is tested first, so a float field at position 0, 8, … carries the counter as a float
    // instead of wrapping it.
    if (t == FieldType::F32) {
      const float f = static_cast<float>(v);
      uint32_t u;
      std::memcpy(&u, &f, sizeof u);
      putBe(data, u, 4);
    } else if (j % 8 == 0) {
      putBe(data, counter, w);  // the counter wraps at the field's width
    } else {
      // Clamped, then rounded: roll -40000 in an i16 becomes -32768, cast to 0xFFFF8000, of which
      // putBe keeps 80 00.
      double lo = 0, hi = 255;
      if (t == FieldType::I16) lo = -32768, hi = 32767;
      if (t == FieldType::U16) hi = 65535;
      if (t == FieldType::I32) lo = -2147483648.0, hi = 2147483647.0;
      const long long r = std::llround(std::clamp(v, lo, hi));
      putBe(data, static_cast<uint32_t>(r), w);
    }
  }
  return orv::buildDownlink(layout.function, data);
}

}  // namespace orv::sim
