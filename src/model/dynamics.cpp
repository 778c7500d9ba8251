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
  PlaceInertias(mb, config);
  out.resize(mb.dof());
  if (mb.body_count() == 0) return;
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
  PlaceInertias(mb, config);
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

// The sum over bodies is gathered per subtree, as the mass matrix is. For rows s and columns t
// of joints on one path, body b contributes S_s . F_bt with the force
//   F_bt = I_b dS_t + (P_b S_t.angular, S_t.angular x k_b),
//   k_b = m v_c,  P_b = -[c]x [k_b]x + [w]x R I_c R^T = (c . k_b) E - k_b c^T + [w]x R I_c R^T,
// v_c the velocity of b's centre of mass c. Only bodies beyond both joints contribute, so the
// sum over them is a composite over the subtree of the outer of the two joints.
void CoriolisMatrix(const Multibody& mb, MultibodyConfig& config, Eigen::MatrixXd& out) {
  PlaceInertias(mb, config);
  out.resize(mb.dof(), mb.dof());
  out.setZero();
  auto& composites = config.composites;
  auto& p = config.coriolis_moment;
  auto& k = config.momentum;
  for (int i = 0; i < mb.body_count(); ++i) {
    const Inertia& inertia = mb.body(i).inertia;
    const BodyState& s = config.bodies[At(i)];
    composites[At(i)] = {inertia.mass, s.first_moment, s.inertia_origin};
    if (inertia.IsZero()) {
      p[At(i)].setZero();
      k[At(i)].setZero();
      continue;
    }
    const Vector3d& w = s.velocity_angular;
    k[At(i)] = inertia.mass * (s.velocity_linear + w.cross(s.com));
    Eigen::Matrix3d& pi = p[At(i)];
    pi.noalias() = -k[At(i)] * s.com.transpose();
    pi.diagonal().array() += s.com.dot(k[At(i)]);
    for (int col = 0; col < 3; ++col) pi.col(col) += w.cross(s.inertia_com.col(col));
  }
  for (int i = mb.body_count() - 1; i >= 1; --i) {
    const std::size_t parent = At(mb.body(i).parent);
    composites[parent].mass += composites[At(i)].mass;
    composites[parent].first_moment += composites[At(i)].first_moment;
    composites[parent].inertia_origin += composites[At(i)].inertia_origin;
    p[parent] += p[At(i)];
    k[parent] += k[At(i)];
  }
  for (int t = 1; t < mb.body_count(); ++t) {
    const int dt = mb.body(t).dof_index;
    if (dt < 0) continue;
    const BodyState& st = config.bodies[At(t)];
    const auto& c = composites[At(t)];
    // Rows of t and of the joints inside it: the subtree of t.
    const Vector3d g_moment = c.inertia_origin * st.axis_dot_angular +
                              c.first_moment.cross(st.axis_dot_linear) + p[At(t)] * st.axis_angular;
    const Vector3d g_force = c.mass * st.axis_dot_linear -
                             c.first_moment.cross(st.axis_dot_angular) +
                             st.axis_angular.cross(k[At(t)]);
    const std::vector<int>& support = mb.support(t);
    for (const int s : support) {
      const BodyState& ss = config.bodies[At(s)];
      out(mb.body(s).dof_index, dt) = ss.axis_angular.dot(g_moment) + ss.axis_linear.dot(g_force);
    }
    // Row t, columns of the joints carrying t: the subtree of t again, with the inertia moved
    // over to the row's axis.
    const Vector3d u_moment =
        c.inertia_origin * st.axis_angular + c.first_moment.cross(st.axis_linear);
    const Vector3d u_force = c.mass * st.axis_linear - c.first_moment.cross(st.axis_angular);
    const Vector3d r = p[At(t)].transpose() * st.axis_angular + k[At(t)].cross(st.axis_linear);
    for (std::size_t j = 0; j + 1 < support.size(); ++j) {
      const BodyState& sk = config.bodies[At(support[j])];
      out(dt, mb.body(support[j]).dof_index) = u_moment.dot(sk.axis_dot_angular) +
                                               u_force.dot(sk.axis_dot_linear) +
                                               r.dot(sk.axis_angular);
    }
  }
}

}  // namespace ostrel::orva_impl::rigid
