#pragma once
#include <string>

namespace orv {

/// General format with up to 15 significant digits and no trailing zeros; exponent form
/// (1E20, 1.5E-7) for magnitudes below 0.00001 or with more than 15 integer digits.
/// A single-precision 12.34 widened gives 12.3400001525879.
std::string formatGeneral15(long double value);

/// Shortest decimal text that reads back to the same single-precision value ("1", "0.25").
std::string formatShortestFloat(float value);
/// Shortest decimal text that reads back to the same double value.
std::string formatShortestDouble(double value);

/// Fixed-point text with the given decimals, halves rounded away from zero on the exact binary
/// value (12.25 → "12.3" with one decimal, as the classic "%.1f" format does).
std::string formatFixed(long double value, int decimals);

/// Round to the nearest integer, halves to the even neighbour (2.5 → 2, 3.5 → 4).
long long roundHalfEven(double value);

// Every function here is independent of the C locale: stored and parsed numbers always use
// the point. Text for the user's eyes goes through withDecimalSeparator().

/// The same number text with the decimal point replaced by the user's separator.
std::string withDecimalSeparator(std::string text, char separator);

/// Strict decimal parse (leading/trailing blanks not allowed); false when not a number.
bool parseDouble(const std::string& text, double* out);
/// Strict integer parse; false when not an integer or out of the 32-bit range.
bool parseInt(const std::string& text, int* out);

}  // namespace orv
