#pragma once
#include <array>
#include <string>
#include <vector>

namespace orv {

/// Absolute axis codes as the Linux event interface numbers them (the values of
/// linux/input-event-codes.h, kept here so that the mapping is plain arithmetic).
enum AbsCode : int {
  kAbsX = 0x00,
  kAbsY = 0x01,
  kAbsZ = 0x02,
  kAbsRx = 0x03,
  kAbsRy = 0x04,
  kAbsRz = 0x05,
  kAbsThrottle = 0x06,
  kAbsRudder = 0x07,
  kAbsWheel = 0x08,
  kAbsGas = 0x09,
  kAbsBrake = 0x0A,
  kAbsHat0X = 0x10,
  kAbsHat3Y = 0x17,
  kAbsMax = 0x3F,
};

/// The page's axis letters in item order: X, Y, Z, then R, U, V for the X, Y, Z rotations.
constexpr int kAxisLetters = 6;

/// One absolute axis of an event device, as its capability bits and limits describe it.
struct DeviceAxis {
  int code = 0;
  int minimum = 0;
  int maximum = 0;
  int fuzz = 0;
  int flat = 0;
  int resolution = 0;
};

/// The device's axes in the order SDL numbers them on Linux: every absolute axis in code order
/// below kAbsMax, except the pairs of a hat that looks digital (SDL makes those a hat: both
/// present halves run −1 … +1, or neither has fuzz, flat or resolution).
std::vector<int> joystickAxisOrder(const std::vector<DeviceAxis>& axes);

/// For each letter X, Y, Z, R, U, V the position (SDL's axis number) of the device axis it
/// reads in `order`, or −1 where the device has no such axis: X→X, Y→Y, R→RX, U→RY; Z→Z, or
/// a throttle, or a rudder where there is no Z; V→RZ, or a rudder that Z did not take.
std::array<int, kAxisLetters> lettersByIdentity(const std::vector<int>& order);

/// Where the platform says nothing about the axes: letter i reads axis number i, if the
/// device has that many axes.
std::array<int, kAxisLetters> lettersByPosition(int axisCount);

/// Short English name of an axis code ("X", "RZ", "THROTTLE", "ABS 0x28").
std::string absName(int code);

}  // namespace orv
