#include "model/multibody_config.hpp"

#include <cmath>

namespace ostrel::orva_impl::rigid {
namespace {

// Rotation by angle about a unit axis (Rodrigues).
Eigen::Matrix3d AxisRotation(const Eigen::Vector3d& axis, double angle) {
  const double s = std::sin(angle);
  const double c = std::cos(angle);
  const double t = 1.0 - c;
  const double x = axis.x(), y = axis.y(), z = axis.z();
  Eigen::Matrix3d r;
  r << t * x * x + c, t * x * y - s * z, t * x * z + s * y,  //
      t * x * y + s * z, t * y * y + c, t * y * z - s * x,   //
      t * x * z - s * y, t * y * z + s * x, t * z * z + c;
  return r;
}

// Mass properties of a body placed in the world: its inertia turned into world axes and moved
// to the world origin, so that all bodies share one reference point.
void PlaceInertia(const Inertia& inertia, BodyState& state) {
  state.com = state.position + state.rotation * inertia.com;
  if (inertia.IsZero()) {
    state.inertia_com.setZero();
    state.inertia_origin.setZero();
    state.first_moment.setZero();
    return;
  }
  state.inertia_com = state.rotation * inertia.rotational * state.rotation.transpose();
  state.first_moment = inertia.mass * state.com;
  state.inertia_origin = state.inertia_com;
  state.inertia_origin.diagonal().array() += inertia.mass * state.com.squaredNorm();
  state.inertia_origin.noalias() -= state.first_moment * state.com.transpose();
}

}  // namespace

MultibodyConfig::MultibodyConfig(const Multibody& mb)
    : q(Eigen::VectorXd::Zero(mb.dof())),
      dq(Eigen::VectorXd::Zero(mb.dof())),
      bodies(static_cast<std::size_t>(mb.body_count())),
      composites(bodies.size()),
      force_moment(bodies.size()),
      force_linear(bodies.size()),
      accel_angular(bodies.size()),
      accel_linear(bodies.size()),
      column_a(static_cast<std::size_t>(mb.dof())),
      column_b(column_a.size()),
      column_c(column_a.size()),
      column_d(column_a.size()) {
  ForwardKinematics(mb, *this);
  ForwardVelocity(mb, *this);
}

void ForwardKinematics(const Multibody& mb, MultibodyConfig& config) {
  for (int i = 0; i < mb.body_count(); ++i) {
    const Multibody::Link& link = mb.body(i);
    BodyState& state = config.bodies[static_cast<std::size_t>(i)];
    if (link.parent < 0) {
      state.rotation.setIdentity();
      state.position.setZero();
      PlaceInertia(link.inertia, state);
      continue;
    }
    const BodyState& parent = config.bodies[static_cast<std::size_t>(link.parent)];
    const Eigen::Matrix3d joint_rotation = parent.rotation * link.origin.rotation;
    state.position = parent.position + parent.rotation * link.origin.translation;
    switch (link.type) {
      case JointType::kFixed:
        state.rotation = joint_rotation;
        break;
      case JointType::kRevolute:
        state.rotation = joint_rotation * AxisRotation(link.axis, config.q[link.dof_index]);
        state.axis_angular = joint_rotation * link.axis;
        state.axis_linear = state.position.cross(state.axis_angular);
        break;
      case JointType::kPrismatic:
        state.rotation = joint_rotation;
        state.axis_angular.setZero();
        state.axis_linear = joint_rotation * link.axis;
        state.position += state.axis_linear * config.q[link.dof_index];
        break;
    }
    PlaceInertia(link.inertia, state);
  }
}

void ForwardVelocity(const Multibody& mb, MultibodyConfig& config) {
  for (int i = 0; i < mb.body_count(); ++i) {
    const Multibody::Link& link = mb.body(i);
    BodyState& state = config.bodies[static_cast<std::size_t>(i)];
    if (link.parent < 0) {
      state.velocity_angular.setZero();
      state.velocity_linear.setZero();
      continue;
    }
    const BodyState& parent = config.bodies[static_cast<std::size_t>(link.parent)];
    state.velocity_angular = parent.velocity_angular;
    state.velocity_linear = parent.velocity_linear;
    if (link.type == JointType::kFixed) continue;
    const double rate = config.dq[link.dof_index];
    state.velocity_angular += state.axis_angular * rate;
    state.velocity_linear += state.axis_linear * rate;
    // An axis fixed in the body moves with it: d/dt S = V x S.
    state.axis_dot_angular = state.velocity_angular.cross(state.axis_angular);
    state.axis_dot_linear = state.velocity_angular.cross(state.axis_linear) +
                            state.velocity_linear.cross(state.axis_angular);
  }
}

Eigen::Matrix4d BodyTransform(const MultibodyConfig& config, int i) {
  const BodyState& state = config.bodies[static_cast<std::size_t>(i)];
  Eigen::Matrix4d t = Eigen::Matrix4d::Identity();
  t.topLeftCorner<3, 3>() = state.rotation;
  t.topRightCorner<3, 1>() = state.position;
  return t;
}

}  // namespace ostrel::orva_impl::rigid
