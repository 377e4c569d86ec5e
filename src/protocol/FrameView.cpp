/*
 * Formats parser events as hex text for the frame view.
 */
#include "FrameView.h"

#include <algorithm>

#include "HexText.h"

namespace orv {

std::string skippedByteText(uint8_t b) { return bytesToHex(&b, 1) + "-*-"; }

std::string sumErrorText(uint8_t first) { return bytesToHex(&first, 1) + "-S-\r\n"; }

std::string checkedFrameText(const uint8_t* frame, size_t len) {
  // Up to four bytes form the head; a shorter frame gives an empty tail after the space.
  const size_t head = std::min<size_t>(len, 4);
  std::string s = bytesToHex(frame, head);
  s += ' ';
  s += bytesToHex(frame + head, len - head);
  s += "\r\n";
  return s;
}

}  // namespace orv
