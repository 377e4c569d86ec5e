#pragma once
#include <vector>

namespace orv {

/// Tick marks of an axis: steps of 1, 2 or 5 times a power of ten, the smallest such step that
/// splits [min, max] into at most maxTicks intervals. decimals is how many digits after the point
/// tell the ticks apart.
struct AxisTicks {
  double step = 1;
  int decimals = 0;
  std::vector<double> values;
};

AxisTicks niceTicks(double min, double max, int maxTicks);

}  // namespace orv
