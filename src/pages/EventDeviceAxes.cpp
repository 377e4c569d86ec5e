/*
 * Opens a Linux input event device and lists its absolute axes with their limits, fuzz, flat and
 * resolution. On other platforms it returns nothing.
 */
#include "EventDeviceAxes.h"

#if defined(__linux__)
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>

std::optional<std::vector<orv::DeviceAxis>> readEventDeviceAxes(const std::string& path) {
  static_assert(ABS_X == orv::kAbsX && ABS_RZ == orv::kAbsRz && ABS_THROTTLE == orv::kAbsThrottle &&
                    ABS_RUDDER == orv::kAbsRudder && ABS_HAT0X == orv::kAbsHat0X &&
                    ABS_HAT3Y == orv::kAbsHat3Y && ABS_MAX == orv::kAbsMax,
                "axis codes as the kernel numbers them");
  if (path.empty()) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  constexpr int kBitsPerWord = int(sizeof(unsigned long) * CHAR_BIT);
  // One bit per axis code, rounded up to whole words, so every code up to ABS_MAX fits.
  unsigned long bits[ABS_MAX / kBitsPerWord + 1] = {};
  std::optional<std::vector<orv::DeviceAxis>> out;
  // If the bitmap ioctl fails the result stays nullopt; a device that has no axes gives an empty
  // vector instead.
  if (::ioctl(fd, EVIOCGBIT(EV_ABS, sizeof bits), bits) >= 0) {
    out.emplace();
    // A code is read only when its bit is set in the bitmap.
    for (int code = 0; code < ABS_MAX; ++code) {
      if (!((bits[code / kBitsPerWord] >> (code % kBitsPerWord)) & 1UL)) continue;
      input_absinfo info{};
      // An axis whose limits cannot be read is no axis to SDL either.
      if (::ioctl(fd, EVIOCGABS(code), &info) < 0) continue;
      out->push_back({code, info.minimum, info.maximum, info.fuzz, info.flat, info.resolution});
    }
  }
  ::close(fd);
  return out;
}

#else

// Builds without Linux input headers report that no axis list is available.
std::optional<std::vector<orv::DeviceAxis>> readEventDeviceAxes(const std::string&) {
  return std::nullopt;
}

#endif
