#pragma once

#include <Eigen/Core>
#include <array>

namespace ostrel::base {

// A rigid transform with its Euler angles kept beside the matrix.
class Transform {
 public:
  // The identity, all angles 0.
  Transform();
  virtual ~Transform();
  Transform(const Transform&) = default;
  Transform& operator=(const Transform&) = default;
  Transform(Transform&&) = default;
  Transform& operator=(Transform&&) = default;

  // Position (x, y, z) in m, then the quaternion (w, x, y, z), used as given: a quaternion that
  // is not of unit length gives a matrix that is not a rotation.
  void SetPose(const std::array<double, 7>& pose);

  // The inverse transform, its angles worked out from the inverse rotation.
  Transform Inverse() const;

  // R * point + p.
  Eigen::Vector3d Apply(const Eigen::Vector3d& point) const {
    return matrix_.topLeftCorner<3, 3>() * point + matrix_.topRightCorner<3, 1>();
  }

  // Homogeneous matrix: rotation upper left, position in the last column.
  const Eigen::Matrix4d& matrix() const { return matrix_; }
  Eigen::Matrix3d rotation() const { return matrix_.topLeftCorner<3, 3>(); }
  Eigen::Vector3d translation() const { return matrix_.topRightCorner<3, 1>(); }

  // Degrees (about Z, about Y, about X) with R = Rz(first) Ry(second) Rx(third); the first lies
  // in [0, 180].
  const std::array<double, 3>& angles() const { return angles_; }

 private:
  void UpdateAngles();

  Eigen::Matrix4d matrix_;
  std::array<double, 3> angles_;
};

}  // namespace ostrel::base
