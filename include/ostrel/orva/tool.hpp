#pragma once

// Tool record.

#include <array>

namespace ostrel {
namespace orva {

/** Parameters of one tool. */
struct ToolParams {
  /** Mass [kg]. */
  double mass = 0.0;
  /** Centre of mass (x, y, z) in the flange frame [m]. */
  std::array<double, 3> com = {};
  /** Inertia about the centre of mass: Ixx, Iyy, Izz, Ixy, Ixz, Iyz [kg m^2]. */
  std::array<double, 6> inertia = {};
  /** TCP pose in the flange frame: position [m], then quaternion (w, x, y, z). */
  std::array<double, 7> tcp_location = {};
};

}  // namespace orva
}  // namespace ostrel
