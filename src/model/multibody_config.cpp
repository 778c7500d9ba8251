/*
 * Computes world-frame body states from joint positions and velocities. ForwardKinematics walks
 * the bodies from the root to place each body and its joint axis, and ForwardVelocity then
 * accumulates spatial velocities and axis derivatives. PlaceInertias lazily moves each body's mass
 * properties into world axes about the world origin. For a new q, ForwardKinematics must run
 * first; it clears inertias_placed so that the next PlaceInertias recomputes.
 */
#include "model/multibody_config.hpp"

#include <cmath>

namespace ostrel::orva_impl::rigid {
namespace {

// Mass properties of a body placed in the world: its inertia turned into world axes and moved
// to the world origin, so that all bodies share one reference point.
void PlaceInertia(const Inertia& inertia, BodyState& state) {
  // The com is placed even for a massless body, so its position stays current.
  state.com = state.position + state.rotation * inertia.com;
  if (inertia.IsZero()) {
    state.inertia_com.setZero();
    state.inertia_origin.setZero();
    state.first_moment.setZero();
    return;
  }
  // R I Rᵀ expresses the tensor in world axes; it is still taken about the com.
  state.inertia_com = state.rotation * inertia.rotational * state.rotation.transpose();
  state.first_moment = inertia.mass * state.com;
  state.inertia_origin = state.inertia_com;
  // This is the parallel-axis shift to the world origin, I_o = I_c + m(|c|² E - c cᵀ); e.g. m = 2
  // at c = (1,0,0) adds 0, 2, 2 to the diagonal.
  state.inertia_origin.diagonal().array() += inertia.mass * state.com.squaredNorm();
  state.inertia_origin.noalias() -= state.first_moment * state.com.transpose();
}

}  // namespace

// Members are initialised in declaration order, so bodies is sized before composites and the other
// per-body arrays copy its size.
MultibodyConfig::MultibodyConfig(const Multibody& mb)
    : q(Eigen::VectorXd::Zero(mb.dof())),
      dq(Eigen::VectorXd::Zero(mb.dof())),
      bodies(static_cast<std::size_t>(mb.body_count())),
      composites(bodies.size()),
      force_moment(bodies.size()),
      force_linear(bodies.size()),
      accel_angular(bodies.size()),
      accel_linear(bodies.size()),
      coriolis_moment(bodies.size()),
      momentum(bodies.size()) {
  // With q and dq zero, every body ends at its zero-configuration pose and at rest.
  ForwardKinematics(mb, *this);
  ForwardVelocity(mb, *this);
}

void PlaceInertias(const Multibody& mb, MultibodyConfig& config) {
  // The work is skipped when the positions have not changed since the last placement.
  if (config.inertias_placed) return;
  for (int i = 0; i < mb.body_count(); ++i) {
    PlaceInertia(mb.body(i).inertia, config.bodies[static_cast<std::size_t>(i)]);
  }
  config.inertias_placed = true;
}

void ForwardKinematics(const Multibody& mb, MultibodyConfig& config) {
  config.inertias_placed = false;
  for (int i = 0; i < mb.body_count(); ++i) {
    const Multibody::Link& link = mb.body(i);
    BodyState& state = config.bodies[static_cast<std::size_t>(i)];
    // The root sits at the world frame whatever its joint. Parents precede children, so a parent's
    // state is already current when a child reads it.
    if (link.parent < 0) {
      state.rotation.setIdentity();
      state.position.setZero();
      continue;
    }
    const BodyState& parent = config.bodies[static_cast<std::size_t>(link.parent)];
    const Multibody::Motion& motion = mb.motion(i);
    state.position = parent.position + parent.rotation * link.origin.translation;
    switch (link.type) {
      case JointType::kFixed:
        state.rotation.noalias() = parent.rotation * link.origin.rotation;
        break;
      case JointType::kRevolute: {
        // This is Rodrigues' form with the terms Multibody precomputed; e.g. axis z, identity
        // origin and q = pi/2 give I + K + K², the 90-degree turn about z.
        const double q = config.q[link.dof_index];
        const Eigen::Matrix3d turned = link.origin.rotation + std::sin(q) * motion.sine_term +
                                       (1.0 - std::cos(q)) * motion.versine_term;
        state.rotation.noalias() = parent.rotation * turned;
        // A turn about the axis leaves the axis unchanged, so the world axis needs no q.
        state.axis_angular.noalias() = parent.rotation * motion.axis_in_parent;
        // This is the linear part of a unit rotation taken at the world origin: the point there
        // moves with position x axis.
        state.axis_linear = state.position.cross(state.axis_angular);
        break;
      }
      case JointType::kPrismatic:
        state.rotation.noalias() = parent.rotation * link.origin.rotation;
        state.axis_angular.setZero();
        state.axis_linear.noalias() = parent.rotation * motion.axis_in_parent;
        // The slide runs along the joint axis from the unslid position; a prismatic joint never
        // changes the rotation.
        state.position += state.axis_linear * config.q[link.dof_index];
        break;
    }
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
    // Spatial velocities taken at the world origin add directly, so each body's velocity is its
    // parent's plus its own joint's contribution.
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

// i must be a valid body index, since no range check is done.
Eigen::Matrix4d BodyTransform(const MultibodyConfig& config, int i) {
  const BodyState& state = config.bodies[static_cast<std::size_t>(i)];
  Eigen::Matrix4d t = Eigen::Matrix4d::Identity();
  t.topLeftCorner<3, 3>() = state.rotation;
  t.topRightCorner<3, 1>() = state.position;
  return t;
}

}  // namespace ostrel::orva_impl::rigid
