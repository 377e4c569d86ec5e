/*
 * Turns numbers into text and back without the C locale, built on std::to_chars and
 * std::from_chars. formatGeneral15 and formatFixed rewrite scientific or long fixed output into
 * the displayed form, the two shortest formatters pass to_chars output through, and the parsers
 * accept a number only when it fills the whole string.
 */
#include "NumberFormat.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace orv {

std::string formatGeneral15(long double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  // Fifteen significant digits first; the exponent of the rounded value picks the form.
  // The conversions here never look at the C locale, so the text is the same in every locale.
  char buf[64];
  // Precision 14 after the point gives 15 significant digits, already rounded, so the exponent is
  // read after rounding: 999999999999999.9 becomes 1.00000000000000e+15 and so takes the exponent
  // form "1E15".
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string s(buf, r.ptr);
  size_t epos = s.find('e');
  int exp10 = 0;
  const char* expBegin = s.c_str() + epos + 1;
  // from_chars does not take a leading '+', so it is stepped over before the exponent is parsed.
  if (*expBegin == '+') ++expBegin;
  std::from_chars(expBegin, s.c_str() + s.size(), exp10);
  std::string mant = s.substr(0, epos);  // [-]d.dddddddddddddd
  bool neg = mant[0] == '-';
  if (neg) mant.erase(0, 1);
  std::string digits;
  for (char c : mant)
    if (c != '.') digits.push_back(c);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  // Exponent form: 1.5e-7 gives digits "15" and exponent -7, so "1.5E-7".
  if (exp10 >= 15 || exp10 < -5) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exp10);
  } else if (exp10 < 0) {
    // Leading zeros for small values: 0.00123 has exponent -3, so "0." + "00" + "123".
    out = "0." + std::string(static_cast<size_t>(-exp10 - 1), '0') + digits;
  } else {
    // 12.34 has exponent 1, so intLen is 2 and the text is "12.34"; 1500 leaves digits "15", which
    // is padded to "1500".
    size_t intLen = static_cast<size_t>(exp10) + 1;
    if (digits.size() <= intLen) {
      out = digits + std::string(intLen - digits.size(), '0');
    } else {
      out = digits.substr(0, intLen) + "." + digits.substr(intLen);
    }
  }
  return neg ? "-" + out : out;
}

std::string formatShortestFloat(float value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string formatShortestDouble(double value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string formatFixed(long double value, int decimals) {
  if (std::isnan(value) || std::isinf(value)) return formatGeneral15(value);
  // Enough digits to see the exact binary value past the rounding position; the buffer grows
  // for huge magnitudes instead of cutting the text short.
  const long double magnitude = value < 0 ? -value : value;
  // 25 digits past the requested decimals show the exact binary value beyond the rounding digit;
  // the buffer doubles while to_chars reports an error.
  std::vector<char> buf(static_cast<size_t>(decimals) + 96);
  std::to_chars_result r{};
  for (;;) {
    r = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::fixed,
                      decimals + 25);
    if (r.ec == std::errc()) break;
    buf.resize(buf.size() * 2);
  }
  std::string s(buf.data(), r.ptr);
  const size_t dot = s.find('.');
  // The integer part followed by the first `decimals` fraction digits; the digit after them, which
  // always exists, decides the rounding.
  std::string digits = s.substr(0, dot) + s.substr(dot + 1, static_cast<size_t>(decimals));
  // Printing the magnitude makes halves round away from zero: 12.25 with one decimal gives digits
  // "122" and next digit '5', so "123", then "12.3".
  const bool roundUp = s[dot + 1 + static_cast<size_t>(decimals)] >= '5';
  if (roundUp) {
    // The carry turns trailing 9s into 0 and adds a leading 1 if all were 9: 9.96 with one decimal
    // goes "99" → "100" → "10.0".
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
    if (i < 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[static_cast<size_t>(i)];
  }
  const size_t intLen = digits.size() - static_cast<size_t>(decimals);
  std::string out = digits.substr(0, intLen);
  if (decimals > 0) out += "." + digits.substr(intLen);
  // A negative value that rounds to all zeros, such as -0.04 with one decimal, comes out "0.0"
  // without a minus.
  bool zero = out.find_first_not_of("0.") == std::string::npos;
  return (value < 0 && !zero) ? "-" + out : out;
}

// In the default round-to-nearest mode, nearbyint takes halves to the even neighbour.
long long roundHalfEven(double value) { return static_cast<long long>(std::nearbyint(value)); }

bool parseDouble(const std::string& text, double* out) {
  if (text.empty()) return false;
  const char* b = text.data();
  const char* e = b + text.size();
  // One sign is allowed; from_chars itself takes only the minus.
  if (*b == '+' && e - b > 1 && b[1] != '-') ++b;
  double v = 0;
  const auto r = std::from_chars(b, e, v);
  // from_chars also fails when the value is out of the double range; r.ptr != e rejects trailing
  // text such as blanks.
  if (r.ec != std::errc() || r.ptr != e) return false;
  *out = v;
  return true;
}

std::string withDecimalSeparator(std::string text, char separator) {
  if (separator != '.')
    for (char& c : text)
      if (c == '.') c = separator;
  return text;
}

bool parseInt(const std::string& text, int* out) {
  if (text.empty()) return false;
  int v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, v);
  // A value outside the int range makes from_chars report an error, so the parse fails and *out is
  // left unchanged.
  if (r.ec != std::errc() || r.ptr != e) return false;
  *out = v;
  return true;
}

}  // namespace orv
