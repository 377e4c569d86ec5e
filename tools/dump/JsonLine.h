#pragma once
#include <string>
#include <string_view>

namespace dump {

/// Builds one JSON object member by member. Floating-point members print the shortest decimal
/// that reads back to the same value of their stored type; values that are not finite print as
/// the strings "NaN", "Infinity" and "-Infinity", which plain JSON cannot hold as numbers.
class JsonObject {
 public:
  JsonObject& addInt(std::string_view key, long long v);
  JsonObject& addFloat(std::string_view key, float v);
  JsonObject& addDouble(std::string_view key, double v);
  JsonObject& addBool(std::string_view key, bool v);
  JsonObject& addString(std::string_view key, std::string_view v);
  /// A member whose value is already JSON text (a nested object or an array).
  JsonObject& addRaw(std::string_view key, std::string_view json);

  bool empty() const { return m_body.empty(); }
  std::string str() const { return "{" + m_body + "}"; }

 private:
  void key(std::string_view k);
  std::string m_body;
};

std::string jsonFloat(float v);
std::string jsonDouble(double v);
std::string jsonString(std::string_view s);

}  // namespace dump
