#pragma once

#include <array>

namespace ostrel {
namespace orva {
struct RobotStates;
}
namespace orva_impl {

// Rotates a TCP-frame wrench (force, moment) into the world frame with the orientation of a
// pose [x, y, z, qw, qx, qy, qz]. The quaternion is normalised first; an all-zero one leaves
// the wrench as it is.
std::array<double, 6> WrenchToWorld(const std::array<double, 7>& tcp_pose,
                                    const std::array<double, 6>& wrench_in_tcp);

// Derives both world-frame wrenches of a states record from its TCP-frame ones.
void FillWorldWrenches(orva::RobotStates& states);

}  // namespace orva_impl
}  // namespace ostrel
