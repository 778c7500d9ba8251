/*
 * Checks Transform, a pose built by SetPose from a translation and a w-first quaternion: its 4x4
 * matrix, its rotation and translation parts, the three angles it reports in degrees, and Inverse
 * and Apply. Rotations are compared with Eigen's own quaternion conversion, and angles to within
 * 1e-12.
 */
#include "base/transform.hpp"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>

namespace ostrel::base {
namespace {

TEST(Transform, DefaultIsIdentity) {
  const Transform t;
  EXPECT_EQ(t.matrix(), Eigen::Matrix4d::Identity());
  EXPECT_EQ(t.angles(), (std::array<double, 3>{0, 0, 0}));
}

TEST(Transform, SetPoseGivesMatrixAndAngles) {
  const double r = std::sqrt(0.5);
  struct Case {
    std::array<double, 4> quaternion;  // w, x, y, z
    std::array<double, 3> angles;
  };
  // In these cases a turn about z shows in the first angle, about y in the second and about x in
  // the third; the last quaternion turns 0.4 rad about y, which is 22.918 degrees.
  const Case cases[] = {
      {{1, 0, 0, 0}, {0, 0, 0}},
      {{r, 0, 0, r}, {90, 0, 0}},
      {{r, 0, 0, -r}, {90, 180, 180}},  // the first angle is kept in [0, 180]
      {{0, 1, 0, 0}, {0, 0, 180}},
      {{std::cos(0.2), 0, std::sin(0.2), 0}, {0, 22.918311805232928, 0}},
  };
  for (const Case& c : cases) {
    Transform t;
    // Seven values: the translation, then the quaternion's w, x, y, z.
    t.SetPose({0.1, -0.2, 0.3, c.quaternion[0], c.quaternion[1], c.quaternion[2], c.quaternion[3]});
    const Eigen::Quaterniond q(c.quaternion[0], c.quaternion[1], c.quaternion[2], c.quaternion[3]);
    EXPECT_LT((t.rotation() - q.toRotationMatrix()).norm(), 1e-15);
    EXPECT_EQ(t.translation(), Eigen::Vector3d(0.1, -0.2, 0.3));
    EXPECT_EQ(t.matrix().row(3), Eigen::RowVector4d(0, 0, 0, 1));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(t.angles()[i], c.angles[i], 1e-12) << i;
  }
}

TEST(Transform, InverseUndoesAndRecomputesAngles) {
  Transform t;
  t.SetPose({0.1, -0.2, 0.3, std::cos(0.4), 0, 0, std::sin(0.4)});  // 0.8 rad about z
  const Transform inverse = t.Inverse();
  EXPECT_LT((inverse.matrix() * t.matrix() - Eigen::Matrix4d::Identity()).norm(), 1e-15);
  const Eigen::Vector3d point(0.5, 0.25, -1);
  EXPECT_LT((inverse.Apply(t.Apply(point)) - point).norm(), 1e-15);
  EXPECT_LT((t.Apply(point) - Eigen::Vector3d(0.1, -0.2, 0.3) -
             Eigen::AngleAxisd(0.8, Eigen::Vector3d::UnitZ()) * point)
                .norm(),
            1e-15);
  // -0.8 rad about z folds to 180 - 45.84 degrees with both other angles turned half way.
  EXPECT_NEAR(inverse.angles()[0], 180 - 0.8 * 180 / M_PI, 1e-12);
  // The sign of each half turn is not pinned down, so only its size is checked.
  EXPECT_NEAR(std::abs(inverse.angles()[1]), 180, 1e-12);
  EXPECT_NEAR(std::abs(inverse.angles()[2]), 180, 1e-12);
}

}  // namespace
}  // namespace ostrel::base
