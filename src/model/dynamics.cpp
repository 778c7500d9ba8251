#include "model/dynamics.hpp"

namespace ostrel::orva_impl::rigid {
namespace {

using Eigen::Vector3d;

std::size_t At(int i) { return static_cast<std::size_t>(i); }

// Recursive Newton-Euler at zero joint acceleration. Gravity enters as an upward acceleration
// of the base. Without kVelocity every velocity is taken as zero; the operations left are the
// same, in the same order, so the result equals the full pass at rest bit for bit.
template <bool kVelocity>
void NewtonEuler(const Multibody& mb, MultibodyConfig& config, Eigen::VectorXd& out) {
  out.resize(mb.dof());
  auto& moment = config.force_moment;
  auto& force = config.force_linear;
  auto& acc_w = config.accel_angular;
  auto& acc_v = config.accel_linear;
  acc_w[0].setZero();
  acc_v[0] = -config.gravity;
  for (int i = 1; i < mb.body_count(); ++i) {
    const Multibody::Link& link = mb.body(i);
    const BodyState& s = config.bodies[At(i)];
    acc_w[At(i)] = acc_w[At(link.parent)];
    acc_v[At(i)] = acc_v[At(link.parent)];
    if constexpr (kVelocity) {
      if (link.dof_index >= 0) {
        const double rate = config.dq[link.dof_index];
        acc_w[At(i)] += s.axis_dot_angular * rate;
        acc_v[At(i)] += s.axis_dot_linear * rate;
      }
    }
    const double mass = link.inertia.mass;
    const Vector3d& h = s.first_moment;
    moment[At(i)] = s.inertia_origin * acc_w[At(i)] + h.cross(acc_v[At(i)]);
    force[At(i)] = mass * acc_v[At(i)] - h.cross(acc_w[At(i)]);
    if constexpr (kVelocity) {
      const Vector3d& w = s.velocity_angular;
      const Vector3d& v = s.velocity_linear;
      const Vector3d momentum_w = s.inertia_origin * w + h.cross(v);
      const Vector3d momentum_v = mass * v - h.cross(w);
      moment[At(i)] += w.cross(momentum_w) + v.cross(momentum_v);
      force[At(i)] += w.cross(momentum_v);
    }
  }
  for (int i = mb.body_count() - 1; i >= 1; --i) {
    const Multibody::Link& link = mb.body(i);
    const BodyState& s = config.bodies[At(i)];
    if (link.dof_index >= 0) {
      out[link.dof_index] = s.axis_angular.dot(moment[At(i)]) + s.axis_linear.dot(force[At(i)]);
    }
    if (link.parent > 0) {
      moment[At(link.parent)] += moment[At(i)];
      force[At(link.parent)] += force[At(i)];
    }
  }
}

}  // namespace

void MassMatrix(const Multibody& mb, MultibodyConfig& config, Eigen::MatrixXd& out) {
  out.resize(mb.dof(), mb.dof());
  out.setZero();
  auto& composites = config.composites;
  for (int i = 0; i < mb.body_count(); ++i) {
    const BodyState& s = config.bodies[At(i)];
    composites[At(i)] = {mb.body(i).inertia.mass, s.first_moment, s.inertia_origin};
  }
  for (int i = mb.body_count() - 1; i >= 1; --i) {
    auto& parent = composites[At(mb.body(i).parent)];
    const auto& child = composites[At(i)];
    parent.mass += child.mass;
    parent.first_moment += child.first_moment;
    parent.inertia_origin += child.inertia_origin;
  }
  for (int i = 1; i < mb.body_count(); ++i) {
    const int di = mb.body(i).dof_index;
    if (di < 0) continue;
    const BodyState& s = config.bodies[At(i)];
    const auto& c = composites[At(i)];
    // Force the composite body needs for a unit rate of joint i, then its share on each joint
    // that carries it.
    const Vector3d n = c.inertia_origin * s.axis_angular + c.first_moment.cross(s.axis_linear);
    const Vector3d f = c.mass * s.axis_linear - c.first_moment.cross(s.axis_angular);
    for (const int j : mb.support(i)) {
      const BodyState& sj = config.bodies[At(j)];
      const double value = sj.axis_angular.dot(n) + sj.axis_linear.dot(f);
      const int dj = mb.body(j).dof_index;
      out(dj, di) = value;
      out(di, dj) = value;
    }
  }
}

void NonlinearEffects(const Multibody& mb, MultibodyConfig& config, Eigen::VectorXd& out) {
  NewtonEuler<true>(mb, config, out);
}

void GravityTorques(const Multibody& mb, MultibodyConfig& config, Eigen::VectorXd& out) {
  NewtonEuler<false>(mb, config, out);
}

void CoriolisMatrix(const Multibody& mb, MultibodyConfig& config, Eigen::MatrixXd& out) {
  out.resize(mb.dof(), mb.dof());
  out.setZero();
  auto& jv = config.column_a;
  auto& y_linear = config.column_b;
  auto& y_angular = config.column_c;
  for (int b = 1; b < mb.body_count(); ++b) {
    const Multibody::Link& link = mb.body(b);
    const std::vector<int>& support = mb.support(b);
    if (support.empty() || link.inertia.IsZero()) continue;
    const BodyState& s = config.bodies[At(b)];
    const Vector3d& w = s.velocity_angular;
    const Vector3d com_velocity = s.velocity_linear + w.cross(s.com);
    const Eigen::Matrix3d& inertia = s.inertia_com;
    for (std::size_t t = 0; t < support.size(); ++t) {
      const BodyState& sj = config.bodies[At(support[t])];
      jv[t] = sj.axis_linear + sj.axis_angular.cross(s.com);
      const Vector3d djv = sj.axis_dot_linear + sj.axis_dot_angular.cross(s.com) +
                           sj.axis_angular.cross(com_velocity);
      y_linear[t] = link.inertia.mass * djv;
      y_angular[t] = inertia * sj.axis_dot_angular + w.cross(inertia * sj.axis_angular);
    }
    for (std::size_t r = 0; r < support.size(); ++r) {
      const Vector3d& jw = config.bodies[At(support[r])].axis_angular;
      const int dr = mb.body(support[r]).dof_index;
      for (std::size_t t = 0; t < support.size(); ++t) {
        out(dr, mb.body(support[t]).dof_index) += jv[r].dot(y_linear[t]) + jw.dot(y_angular[t]);
      }
    }
  }
}

}  // namespace ostrel::orva_impl::rigid
