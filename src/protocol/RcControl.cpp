#include "RcControl.h"

#include "HexText.h"

namespace orv {

int axisChannel(int raw, bool reverse) {
  int v = DeadZoneLimit(raw, JOY_RANGE, -JOY_RANGE, JOY_DEADZONE);
  if (reverse) v = -v;
  return RC_MID + v;
}

int buttonStep(int position) {
  if (position < RC_STEP_LOW) return RC_MID;
  if (position < RC_STEP_HIGH) return RC_MAX;
  return RC_MIN;
}

int scaleJoystickAxis(int16_t raw) {
  // Round to nearest; −32768 has no positive twin and is limited to −500.
  const long scaled = (long(raw) * JOY_RANGE * 2 + (raw >= 0 ? 32767 : -32767)) / (2 * 32767L);
  if (scaled > JOY_RANGE) return JOY_RANGE;
  if (scaled < -JOY_RANGE) return -JOY_RANGE;
  return int(scaled);
}

}  // namespace orv
