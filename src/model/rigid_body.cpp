/*
 * Builds the URDF roll-pitch-yaw rotation as angle-axis turns about z, y, then x, so roll applies
 * first to a vector.
 */
#include "model/rigid_body.hpp"

#include <Eigen/Geometry>

namespace ostrel::orva_impl::rigid {

Eigen::Matrix3d RotationFromRpy(const Eigen::Vector3d& rpy) {
  return (Eigen::AngleAxisd(rpy.z(), Eigen::Vector3d::UnitZ()) *
          Eigen::AngleAxisd(rpy.y(), Eigen::Vector3d::UnitY()) *
          Eigen::AngleAxisd(rpy.x(), Eigen::Vector3d::UnitX()))
      .toRotationMatrix();
}

}  // namespace ostrel::orva_impl::rigid
