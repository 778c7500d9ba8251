#pragma once

// The gripper's input rule: refused outside [lo, hi] (NaN included), otherwise sent 0.0001 inside
// the range, the cap winning when the range is narrower than 0.0002.

#include <algorithm>

namespace ostrel {
namespace orva_impl {
namespace services {

constexpr double kGripperMargin = 0.0001;

inline bool InGripperRange(double x, double lo, double hi) { return lo <= x && x <= hi; }

inline double PullInsideGripperRange(double x, double lo, double hi) {
  return std::min(std::max(x, lo + kGripperMargin), hi - kGripperMargin);
}

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
