#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>  // cross products

namespace ostrel::orva_impl::rigid {

// Placement of a child frame in its parent: x_parent = rotation * x_child + translation.
struct Pose {
  Eigen::Matrix3d rotation = Eigen::Matrix3d::Identity();
  Eigen::Vector3d translation = Eigen::Vector3d::Zero();
};

// Mass properties of a body in its own frame. The rotational inertia is taken about the centre
// of mass and expressed in the body's axes.
struct Inertia {
  double mass = 0.0;
  Eigen::Vector3d com = Eigen::Vector3d::Zero();
  Eigen::Matrix3d rotational = Eigen::Matrix3d::Zero();

  bool IsZero() const { return mass == 0.0 && rotational.isZero(0.0); }
};

// A continuous joint is a revolute one without limits; limits play no part in the dynamics.
enum class JointType { kFixed, kRevolute, kPrismatic };

// Rotation of the URDF roll-pitch-yaw angles: Rz(yaw) * Ry(pitch) * Rx(roll).
Eigen::Matrix3d RotationFromRpy(const Eigen::Vector3d& rpy);

}  // namespace ostrel::orva_impl::rigid
