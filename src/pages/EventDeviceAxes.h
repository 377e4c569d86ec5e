#pragma once
#include <optional>
#include <string>
#include <vector>

#include "JoystickAxes.h"

/// The absolute axes of a Linux event device (/dev/input/eventN), read from its capability bits
/// and axis limits; nothing when the path is no event device (a hidraw or js node, another
/// system) or cannot be opened. Never blocks.
std::optional<std::vector<orv::DeviceAxis>> readEventDeviceAxes(const std::string& path);
