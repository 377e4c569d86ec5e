#pragma once
#include <cstdint>

namespace orv {

// Channel positions of the remote-control sliders.
constexpr int RC_MIN = 1000;
constexpr int RC_MID = 1500;
constexpr int RC_MAX = 2000;
constexpr int RC_STEP_LOW = 1250;   // lowest position of the middle band
constexpr int RC_STEP_HIGH = 1750;  // lowest position of the top band
constexpr int JOY_RANGE = 500;      // axis readings are limited to −500 … +500
constexpr int JOY_DEADZONE = 1;     // readings of magnitude 1 or less count as 0

/// A joystick reading (any int) as a channel position: dead zone, limit, optional reverse,
/// centred on 1500.
int axisChannel(int raw, bool reverse);

/// The position a button press steps a channel to: below 1250 → 1500, below 1750 → 2000,
/// otherwise → 1000.
int buttonStep(int position);

/// A raw joystick axis (−32768 … 32767) scaled so that full deflection reads ±500.
int scaleJoystickAxis(int16_t raw);

}  // namespace orv
