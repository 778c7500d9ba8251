/*
 * Tests how an external wrench is turned from TCP frame to world frame, with force and moment each
 * rotated by the tcp_pose quaternion in entries 3 to 6, read as w, x, y, z.
 */
#include "client/world_wrench.hpp"

#include <cmath>

#include <gtest/gtest.h>
#include <ostrel/orva/data.hpp>

namespace ostrel::orva_impl {
namespace {

using Pose = std::array<double, 7>;
using Wrench = std::array<double, 6>;

void ExpectNear(const Wrench& actual, const Wrench& expected) {
  // A tolerance of 1e-12 absorbs the rounding from the cos and sin of 45 degrees.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << "entry " << i;
}

TEST(WrenchToWorld, RotatesForceAndMomentByTheTcpOrientation) {
  // With w = c and z = s the quaternion turns 90 degrees about z, so force (1,0,0) becomes (0,1,0)
  // and the z moment stays 2.
  const double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4);
  const struct {
    const char* name;
    Pose pose;
    Wrench in_tcp;
    Wrench in_world;
  } cases[] = {
      {"all-zero quaternion leaves it unrotated",
       {1, 2, 3, 0, 0, 0, 0},
       {1, 2, 3, 4, 5, 6},
       {1, 2, 3, 4, 5, 6}},
      {"identity", {0, 0, 0, 1, 0, 0, 0}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {"90 degrees about z", {0, 0, 0, c, 0, 0, s}, {1, 0, 0, 0, 0, 2}, {0, 1, 0, 0, 0, 2}},
      {"twice that quaternion",
       {0, 0, 0, 2 * c, 0, 0, 2 * s},
       {1, 0, 0, 0, 0, 2},
       {0, 1, 0, 0, 0, 2}},
      {"180 degrees about x", {0, 0, 0, 0, 1, 0, 0}, {0, 1, 1, 1, 1, 0}, {0, -1, -1, 1, -1, 0}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    ExpectNear(WrenchToWorld(t.pose, t.in_tcp), t.in_world);
  }
}

TEST(FillWorldWrenches, FillsBothWrenchesAndKeepsThePose) {
  orva::RobotStates states;
  const double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4);
  // The doubled quaternion still acts as the 90-degree turn: force (1,0,0) goes to (0,1,0) and raw
  // (0,2,0) goes to (-2,0,0).
  states.tcp_pose = {0, 0, 0, 2 * c, 0, 0, 2 * s};
  states.ext_wrench_in_tcp = {1, 0, 0, 0, 0, 0};
  states.ext_wrench_in_tcp_raw = {0, 2, 0, 0, 0, 0};
  FillWorldWrenches(states);
  ExpectNear(states.ext_wrench_in_world, {0, 1, 0, 0, 0, 0});
  ExpectNear(states.ext_wrench_in_world_raw, {-2, 0, 0, 0, 0, 0});
  EXPECT_EQ(states.tcp_pose[3], 2 * c);  // not normalised in place
}

}  // namespace
}  // namespace ostrel::orva_impl
