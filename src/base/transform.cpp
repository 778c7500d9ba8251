/*
 * Keeps a 4x4 homogeneous matrix and its Z-Y-X Euler angles in degrees in step. SetPose and
 * Inverse each rewrite the matrix first and then call UpdateAngles, which derives all three angles
 * from the rotation block alone.
 */
#include "base/transform.hpp"

#include <cmath>

namespace ostrel::base {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 57.29577951308232;

}  // namespace

Transform::Transform() : matrix_(Eigen::Matrix4d::Identity()), angles_{0.0, 0.0, 0.0} {}

Transform::~Transform() = default;

void Transform::SetPose(const std::array<double, 7>& pose) {
  // The quaternion occupies indices 3 to 6 in the order w, x, y, z, after the three position
  // values.
  const double w = pose[3], x = pose[4], y = pose[5], z = pose[6];
  matrix_.topRightCorner<3, 1>() << pose[0], pose[1], pose[2];
  // This is the unit-quaternion rotation formula; for example, w = 1 with x = y = z = 0 gives the
  // identity.
  matrix_.topLeftCorner<3, 3>() << 1 - 2 * (y * y + z * z), 2 * (x * y - w * z),
      2 * (x * z + w * y),                                                //
      2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x),  //
      2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y);
  UpdateAngles();
}

Transform Transform::Inverse() const {
  Transform inverse;
  // For an orthonormal rotation the transpose is the inverse, and the position becomes -Rᵀp; for
  // example, identity R with p = (1, 2, 3) gives (-1, -2, -3).
  const Eigen::Matrix3d rotation_t = rotation().transpose();
  inverse.matrix_.topLeftCorner<3, 3>() = rotation_t;
  inverse.matrix_.topRightCorner<3, 1>() = -rotation_t * translation();
  inverse.UpdateAngles();
  return inverse;
}

// Z-Y-X angles; the first is folded into [0, pi], the second then takes the matching branch.
void Transform::UpdateAngles() {
  const auto& r = matrix_;
  double a = std::atan2(r(1, 0), r(0, 0));
  const double n = std::sqrt(r(2, 2) * r(2, 2) + r(2, 1) * r(2, 1));
  double b = 0.0;
  // Adding pi to a negative first angle flips the sign of its cosine, so the second angle is taken
  // with cosine -n to describe the same rotation.
  if (a < 0) {
    a += kPi;
    b = std::atan2(-r(2, 0), -n);
  } else {
    b = std::atan2(-r(2, 0), n);
  }
  const double sa = std::sin(a);
  const double ca = std::cos(a);
  // Removes the first rotation from the second and third columns, which leaves the sine and cosine
  // of the third angle on either branch.
  const double c = std::atan2(sa * r(0, 2) - ca * r(1, 2), ca * r(1, 1) - sa * r(0, 1));
  angles_ = {a * kDegreesPerRadian, b * kDegreesPerRadian, c * kDegreesPerRadian};
}

}  // namespace ostrel::base
