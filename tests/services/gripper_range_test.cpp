// The gripper's input rule: refuse outside the range, send 0.0001 inside it.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "services/gripper_range.hpp"

namespace ostrel::orva_impl::services {
namespace {

TEST(GripperRangeTest, AcceptsTheClosedRangeAndPullsInside) {
  struct Case {
    double x, lo, hi;
    bool accepted;
    double sent;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases{
      {0.05, 0.0, 0.1, true, 0.05},         // well inside: unchanged
      {0.0, 0.0, 0.1, true, 0.0001},        // at the lower bound
      {0.1, 0.0, 0.1, true, 0.1 - 0.0001},  // at the upper bound
      {0.00005, 0.0, 0.1, true, 0.0001},    // 0.00005 inside is moved to 0.0001 inside
      {0.09995, 0.0, 0.1, true, 0.1 - 0.0001},
      {20.0, 20.0, 20.0, true, 20.0 - 0.0001},  // empty range: the cap wins
      {1.0, 1.0, 1.00015, true, 1.00015 - 0.0001},
      {-0.0001, 0.0, 0.1, false, 0},
      {0.1000001, 0.0, 0.1, false, 0},
      {nan, 0.0, 0.1, false, 0},
      {std::numeric_limits<double>::infinity(), 0.0, 0.1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " in [" << c.lo << ", " << c.hi << "]");
    EXPECT_EQ(InGripperRange(c.x, c.lo, c.hi), c.accepted);
    if (c.accepted) {
      EXPECT_DOUBLE_EQ(PullInsideGripperRange(c.x, c.lo, c.hi), c.sent);
    }
  }
}

}  // namespace
}  // namespace ostrel::orva_impl::services
