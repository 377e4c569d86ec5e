#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace orv {

// Texts of the advanced receive page's frame view for the events that the parser reports.

/// A byte at which no frame starts: "11-*-" (no line break, so noise runs stay on one line).
std::string skippedByteText(uint8_t b);
/// A frame rejected by the sum check, named by its first byte: "AA-S-\r\n".
std::string sumErrorText(uint8_t first);
/// A checked function frame: header, function and length, a space, then payload and sum:
/// "AAAA0504 04B0000C1D\r\n".
std::string checkedFrameText(const uint8_t* frame, size_t len);

}  // namespace orv
