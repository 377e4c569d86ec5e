/*
 * Writes JSON text. jsonString quotes a string and escapes the double quote, the backslash and
 * every byte below 0x20; other bytes, UTF-8 included, pass through unchanged. JsonObject collects
 * "key":value members in m_body, and str wraps them in braces.
 */
#include "JsonLine.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace dump {
namespace {

template <typename T>
std::string shortest(T v) {
  // Plain JSON has no NaN or infinity, so these print as quoted strings. to_chars without a
  // precision gives the shortest text that reads back to the same float or double.
  if (std::isnan(v)) return "\"NaN\"";
  if (std::isinf(v)) return v < 0 ? "\"-Infinity\"" : "\"Infinity\"";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string jsonFloat(float v) { return shortest(v); }
std::string jsonDouble(double v) { return shortest(v); }

std::string jsonString(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      out += esc;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

void JsonObject::key(std::string_view k) {
  // A comma goes before every member except the first, so the body never starts or ends with one.
  if (!m_body.empty()) m_body += ',';
  m_body += jsonString(k);
  m_body += ':';
}

JsonObject& JsonObject::addInt(std::string_view k, long long v) {
  key(k);
  m_body += std::to_string(v);
  return *this;
}

JsonObject& JsonObject::addFloat(std::string_view k, float v) {
  key(k);
  m_body += jsonFloat(v);
  return *this;
}

JsonObject& JsonObject::addDouble(std::string_view k, double v) {
  key(k);
  m_body += jsonDouble(v);
  return *this;
}

JsonObject& JsonObject::addBool(std::string_view k, bool v) {
  key(k);
  m_body += v ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::addString(std::string_view k, std::string_view v) {
  key(k);
  m_body += jsonString(v);
  return *this;
}

JsonObject& JsonObject::addRaw(std::string_view k, std::string_view json) {
  key(k);
  m_body += json;
  return *this;
}

}  // namespace dump
