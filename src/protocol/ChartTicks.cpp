/*
 * Picks round tick steps for an axis range and lists the tick values inside it. A reversed, empty
 * or non-finite range returns the default step with no values.
 */
#include "ChartTicks.h"

#include <algorithm>
#include <cmath>

namespace orv {

AxisTicks niceTicks(double min, double max, int maxTicks) {
  AxisTicks t;
  if (!std::isfinite(min) || !std::isfinite(max) || !(max > min)) return t;
  maxTicks = std::max(1, maxTicks);
  const double raw = (max - min) / maxTicks;
  double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / mag;
  // For example, with min 0, max 7 and 5 ticks, raw is 1.4, so the factor is 2 and the ticks are
  // 0, 2, 4, 6 with 0 decimals.
  double factor = norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10;
  // log10 rounding can leave the step a hair short of covering the range in maxTicks.
  if (std::floor(max / (factor * mag)) - std::ceil(min / (factor * mag)) > maxTicks) {
    factor = factor == 1 ? 2 : factor == 2 ? 5 : 10;
  }
  t.step = factor * mag;
  t.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(t.step) + 1e-9)));
  // The 1e-9 margin keeps a bound lying on a tick from being lost to floating-point error in the
  // division.
  const double first = std::ceil(min / t.step - 1e-9);
  const double last = std::floor(max / t.step + 1e-9);
  for (double i = first; i <= last && t.values.size() < 1000; i += 1) {
    double v = i * t.step;
    if (std::fabs(v) < t.step * 1e-9) v = 0;  // no "-0"
    t.values.push_back(v);
  }
  return t;
}

}  // namespace orv
