/*
 * Expresses the external wrench, measured in the TCP frame, in the world frame. WrenchToWorld
 * turns the pose's normalised quaternion into a rotation matrix and applies that matrix separately
 * to the force and to the moment. FillWorldWrenches applies this to both the plain and the raw TCP
 * wrench of one states record, so tcp_pose must be filled in before it is called.
 */
#include "client/world_wrench.hpp"

#include <cmath>

#include <ostrel/orva/data.hpp>

namespace ostrel {
namespace orva_impl {

std::array<double, 6> WrenchToWorld(const std::array<double, 7>& tcp_pose,
                                    const std::array<double, 6>& wrench_in_tcp) {
  double w = tcp_pose[3], x = tcp_pose[4], y = tcp_pose[5], z = tcp_pose[6];
  const double n = w * w + x * x + y * y + z * z;
  // When n is zero, the quaternion stays all zero and every off-diagonal term of r is 0 while the
  // diagonal is 1. r is then the identity.
  if (n > 0) {
    const double s = std::sqrt(n);
    w /= s, x /= s, y /= s, z /= s;
  }
  const double r[3][3] = {
      {1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
      {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
      {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)},
  };
  std::array<double, 6> out{};
  // Pass 0 rotates the force (indices 0 to 2) and pass 1 the moment (indices 3 to 5). No lever-arm
  // term is added. Example: w = z = 0.7071 is a 90° turn about z, and it maps force (1, 0, 0) to
  // (0, 1, 0).
  for (int half = 0; half < 2; ++half) {
    for (int row = 0; row < 3; ++row) {
      double sum = 0;
      for (int col = 0; col < 3; ++col) sum += r[row][col] * wrench_in_tcp[3 * half + col];
      out[3 * half + row] = sum;
    }
  }
  return out;
}

void FillWorldWrenches(orva::RobotStates& states) {
  states.ext_wrench_in_world = WrenchToWorld(states.tcp_pose, states.ext_wrench_in_tcp);
  states.ext_wrench_in_world_raw = WrenchToWorld(states.tcp_pose, states.ext_wrench_in_tcp_raw);
}

}  // namespace orva_impl
}  // namespace ostrel
