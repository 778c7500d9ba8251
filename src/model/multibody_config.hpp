#pragma once

#include <vector>

#include "model/multibody.hpp"

namespace ostrel::orva_impl::rigid {

// World-frame state of one body. Spatial vectors are taken at the world origin: a motion is
// (angular, linear velocity of the body point at the origin), so quantities of different bodies
// add without transforms.
struct BodyState {
  // From ForwardKinematics and ForwardVelocity:
  Eigen::Matrix3d rotation = Eigen::Matrix3d::Identity();  // body axes in the world
  Eigen::Vector3d position = Eigen::Vector3d::Zero();      // body origin in the world
  Eigen::Vector3d axis_angular = Eigen::Vector3d::Zero();  // motion of a unit joint rate
  Eigen::Vector3d axis_linear = Eigen::Vector3d::Zero();
  Eigen::Vector3d axis_dot_angular = Eigen::Vector3d::Zero();  // its time derivative
  Eigen::Vector3d axis_dot_linear = Eigen::Vector3d::Zero();
  Eigen::Vector3d velocity_angular = Eigen::Vector3d::Zero();  // spatial velocity
  Eigen::Vector3d velocity_linear = Eigen::Vector3d::Zero();
  // From PlaceInertias:
  Eigen::Vector3d com = Eigen::Vector3d::Zero();             // centre of mass in the world
  Eigen::Matrix3d inertia_com = Eigen::Matrix3d::Zero();     // about the com, world axes
  Eigen::Matrix3d inertia_origin = Eigen::Matrix3d::Zero();  // about the world origin
  Eigen::Vector3d first_moment = Eigen::Vector3d::Zero();    // mass * com

  // Velocity of the body origin in the world frame.
  Eigen::Vector3d OriginVelocity() const {
    return velocity_linear + velocity_angular.cross(position);
  }
};

// The configuration a Multibody is evaluated at: joint positions and velocities, gravity, the
// body states derived from them, and scratch space, so that no computation allocates.
// Joint accelerations are always zero.
struct MultibodyConfig {
  MultibodyConfig() = default;
  // All positions and velocities zero, no gravity, kinematics computed.
  explicit MultibodyConfig(const Multibody& mb);

  Eigen::VectorXd q;   // one entry per coordinate [rad or m]
  Eigen::VectorXd dq;  // [rad/s or m/s]
  // Gravitational acceleration in the world frame, e.g. (0, 0, -9.81) m/s^2.
  Eigen::Vector3d gravity = Eigen::Vector3d::Zero();
  std::vector<BodyState> bodies;
  // Whether the world inertias of `bodies` belong to the current positions; the dynamics
  // computations place them on first use after ForwardKinematics.
  bool inertias_placed = false;

  // Scratch of the dynamics passes, one entry per body or per coordinate.
  struct Composite {
    double mass = 0.0;
    Eigen::Vector3d first_moment = Eigen::Vector3d::Zero();
    Eigen::Matrix3d inertia_origin = Eigen::Matrix3d::Zero();
  };
  std::vector<Composite> composites;
  std::vector<Eigen::Vector3d> force_moment;
  std::vector<Eigen::Vector3d> force_linear;
  std::vector<Eigen::Vector3d> accel_angular;
  std::vector<Eigen::Vector3d> accel_linear;
  // Per body, then summed over its subtree, the map P and the linear momentum k that give the
  // velocity-dependent force (P x, x cross k) for an axis turning at unit rate about x.
  std::vector<Eigen::Matrix3d> coriolis_moment;
  std::vector<Eigen::Vector3d> momentum;
};

// Body poses and joint axes from q.
void ForwardKinematics(const Multibody& mb, MultibodyConfig& config);
// Centres of mass and inertias of the bodies in the world, unless already placed.
void PlaceInertias(const Multibody& mb, MultibodyConfig& config);
// Body velocities and axis derivatives from dq; needs ForwardKinematics first.
void ForwardVelocity(const Multibody& mb, MultibodyConfig& config);

// Pose of body i in the world frame as a homogeneous 4x4 matrix.
Eigen::Matrix4d BodyTransform(const MultibodyConfig& config, int i);

}  // namespace ostrel::orva_impl::rigid
