/*
 * Works out the axis numbering SDL gives a Linux event device and maps the page's six axis letters
 * onto it, either by axis identity or by plain position; absName labels axis codes for display.
 */
#include "JoystickAxes.h"

#include <algorithm>
#include <cstdio>

namespace orv {
namespace {

const DeviceAxis* find(const std::vector<DeviceAxis>& axes, int code) {
  for (const DeviceAxis& a : axes)
    if (a.code == code) return &a;
  return nullptr;
}

bool looksDigital(const DeviceAxis* x, const DeviceAxis* y) {
  if (!x && !y) return false;
  // A missing half counts as matching, so a hat with only X at −1 … +1 still looks digital.
  auto unitRange = [](const DeviceAxis* a) { return !a || (a->minimum == -1 && a->maximum == 1); };
  if (unitRange(x) && unitRange(y)) return true;
  auto bare = [](const DeviceAxis* a) { return !a || (!a->fuzz && !a->flat && !a->resolution); };
  return bare(x) && bare(y);
}

int positionOf(const std::vector<int>& order, int code) {
  const auto it = std::find(order.begin(), order.end(), code);
  // −1 marks a code absent from the order.
  return it == order.end() ? -1 : int(it - order.begin());
}

}  // namespace

std::vector<int> joystickAxisOrder(const std::vector<DeviceAxis>& axes) {
  std::vector<int> order;
  for (int code = 0; code < kAbsMax; ++code) {
    if (!find(axes, code)) continue;
    if (code >= kAbsHat0X && code <= kAbsHat3Y) {
      // Rounds down to the pair's X code: 0x13 gives 0x12, so both halves of a pair are judged
      // together.
      const int first = code - (code - kAbsHat0X) % 2;
      if (looksDigital(find(axes, first), find(axes, first + 1))) continue;
    }
    order.push_back(code);
  }
  return order;
}

std::array<int, kAxisLetters> lettersByIdentity(const std::vector<int>& order) {
  std::array<int, kAxisLetters> at{};
  at[0] = positionOf(order, kAbsX);
  at[1] = positionOf(order, kAbsY);
  at[2] = positionOf(order, kAbsZ);
  if (at[2] < 0) at[2] = positionOf(order, kAbsThrottle);
  if (at[2] < 0) at[2] = positionOf(order, kAbsRudder);
  at[3] = positionOf(order, kAbsRx);
  at[4] = positionOf(order, kAbsRy);
  at[5] = positionOf(order, kAbsRz);
  if (at[5] < 0) {
    const int rudder = positionOf(order, kAbsRudder);
    // The rudder goes to V only when Z did not already take it, so one axis never feeds two
    // letters; a missing rudder leaves −1 either way.
    if (rudder != at[2]) at[5] = rudder;
  }
  return at;
}

std::array<int, kAxisLetters> lettersByPosition(int axisCount) {
  std::array<int, kAxisLetters> at{};
  for (int i = 0; i < kAxisLetters; ++i) at[i] = i < axisCount ? i : -1;
  return at;
}

std::string absName(int code) {
  static const char* const kNames[] = {"X",        "Y",      "Z",     "RX",  "RY",   "RZ",
                                       "THROTTLE", "RUDDER", "WHEEL", "GAS", "BRAKE"};
  if (code >= 0 && code < int(sizeof kNames / sizeof *kNames)) return kNames[code];
  if (code >= kAbsHat0X && code <= kAbsHat3Y) {
    char buf[16];
    // Two codes per hat: 0x13 gives "HAT1Y".
    std::snprintf(buf, sizeof buf, "HAT%d%c", (code - kAbsHat0X) / 2, "XY"[(code - kAbsHat0X) % 2]);
    return buf;
  }
  char buf[16];
  // Any other code, such as 0x28, shows as "ABS 0x28".
  std::snprintf(buf, sizeof buf, "ABS 0x%02X", unsigned(code));
  return buf;
}

}  // namespace orv
