/*
 * Checks the rigid-body dynamics and Jacobian routines three ways: against the closed form of a
 * planar two-link arm, against finite differences and identities on random states of two URDF
 * arms, and against a Coriolis matrix rebuilt body by body from Jacobians. The small wrappers turn
 * each out-parameter call into a returned value, so checks can be written as expressions. At
 * copies an Evaluated and sets a new state, so perturbed copies leave the base state alone.
 * Potential and Energy supply the scalars that the gravity and conservation checks compare
 * against.
 */
#include "model/dynamics.hpp"

#include <gtest/gtest.h>

#include <Eigen/Cholesky>
#include <Eigen/Geometry>
#include <cmath>
#include <functional>

#include "model/jacobian.hpp"
#include "model_test_support.hpp"

namespace ostrel::orva_impl::rigid {
namespace {

using Eigen::MatrixXd;
using Eigen::Vector3d;
using Eigen::VectorXd;
using testing::Evaluated;

const Vector3d kGravity(0, 0, -9.81);

// Each wrapper starts from an empty output and relies on the library call to fill it.
MatrixXd Mass(Evaluated& a) {
  MatrixXd m;
  MassMatrix(a.mb, a.config, m);
  return m;
}
MatrixXd Coriolis(Evaluated& a) {
  MatrixXd c;
  CoriolisMatrix(a.mb, a.config, c);
  return c;
}
VectorXd Nonlinear(Evaluated& a) {
  VectorXd n;
  NonlinearEffects(a.mb, a.config, n);
  return n;
}
VectorXd Gravity(Evaluated& a) {
  VectorXd g;
  GravityTorques(a.mb, a.config, g);
  return g;
}
MatrixXd Jac(const Evaluated& a, int body) {
  MatrixXd j;
  BodyJacobian(a.mb, a.config, body, j);
  return j;
}
MatrixXd JacDot(const Evaluated& a, int body) {
  MatrixXd j;
  BodyJacobianDot(a.mb, a.config, body, j);
  return j;
}

// The copy leaves a unchanged, so central differences can evaluate q + h and q - h from the same
// base.
Evaluated At(const Evaluated& a, const VectorXd& q, const VectorXd& dq) {
  Evaluated b = a;
  b.Set(q, dq);
  return b;
}

// V = -sum of m g·(world CoM), where the CoM is the link origin plus the rotated local CoM; with g
// = (0, 0, -9.81), a 2 kg body whose CoM is at height 0.5 adds 9.81, so raising a body raises V.
double Potential(const Evaluated& a) {
  double v = 0;
  for (int i = 0; i < a.mb.body_count(); ++i) {
    v -= a.mb.body(i).inertia.mass *
         a.config.gravity.dot(a.config.bodies[i].position +
                              a.config.bodies[i].rotation * a.mb.body(i).inertia.com);
  }
  return v;
}

// Kinetic energy 0.5 dq^T M dq plus the potential; used by the conservation check.
double Energy(Evaluated& a) { return 0.5 * a.config.dq.dot(Mass(a) * a.config.dq) + Potential(a); }

TEST(Dynamics, PlanarArmMatchesClosedForm) {
  const double m1 = 2.0, m2 = 1.5, l1 = 0.7, lc1 = 0.3, lc2 = 0.25, i1 = 0.07, i2 = 0.04;
  const double g0 = 9.81;
  Evaluated arm = testing::FromUrdf(testing::FixtureText("planar2.urdf"), Vector3d(0, -g0, 0));
  // The last state is all zeros, where the velocity terms vanish and every cosine is 1.
  const double states[][4] = {{0.3, -0.7, 1.1, -0.4}, {-1.2, 2.0, -0.5, 1.7}, {0, 0, 0, 0}};
  for (const auto& s : states) {
    const double q1 = s[0], q2 = s[1], dq1 = s[2], dq2 = s[3];
    arm.Set(Eigen::Vector2d(q1, q2), Eigen::Vector2d(dq1, dq2));
    const double c1 = std::cos(q1), c2 = std::cos(q2), s2 = std::sin(q2);
    const double c12 = std::cos(q1 + q2);
    Eigen::Matrix2d m;
    // Standard two-link form: lc1 and lc2 are the distances to the CoMs, l1 is the first link's
    // length, and gravity along -y makes the cosines appear in g; at q = 0 this gives g = (9.81 *
    // 2.025, 9.81 * 0.375) = (19.86525, 3.67875).
    m(0, 0) = m1 * lc1 * lc1 + i1 + m2 * (l1 * l1 + lc2 * lc2 + 2 * l1 * lc2 * c2) + i2;
    m(0, 1) = m(1, 0) = m2 * (lc2 * lc2 + l1 * lc2 * c2) + i2;
    m(1, 1) = m2 * lc2 * lc2 + i2;
    const double h = m2 * l1 * lc2 * s2;
    Eigen::Matrix2d c;
    // The Christoffel form of C for this arm, with h = m2 l1 lc2 sin q2.
    c << -h * dq2, -h * (dq1 + dq2), h * dq1, 0;
    const Eigen::Vector2d g(g0 * (m1 * lc1 * c1 + m2 * (l1 * c1 + lc2 * c12)), g0 * m2 * lc2 * c12);
    EXPECT_LT(testing::RelativeError(Mass(arm), m), 1e-14);
    EXPECT_LT(testing::RelativeError(Coriolis(arm), c), 1e-14);
    EXPECT_LT(testing::RelativeError(Gravity(arm), g), 1e-14);
    // Looser tolerance, since the subtraction and the product add rounding.
    EXPECT_LT(testing::RelativeError(Nonlinear(arm) - Gravity(arm), c * arm.config.dq), 1e-13);
  }
  // At rest the velocity terms vanish exactly, not merely to rounding.
  arm.Set(Eigen::Vector2d(0.4, -1.1), Eigen::Vector2d::Zero());
  EXPECT_EQ(Nonlinear(arm) - Gravity(arm), VectorXd::Zero(2));
}

// Rotation vector of Ra * Rb^T.
Vector3d RotationDifference(const Eigen::Matrix3d& ra, const Eigen::Matrix3d& rb) {
  // For the tiny difference between two nearby poses, angle times axis of the relative rotation is
  // a rotation vector in the world frame; dividing it by 2 * step gives a column of angular
  // velocity.
  const Eigen::AngleAxisd aa(Eigen::Matrix3d(ra * rb.transpose()));
  return aa.angle() * aa.axis();
}

// residual must return a non-negative number; it passes when it is at most tolerance.
struct Check {
  const char* name;
  double tolerance;
  std::function<double(Evaluated&)> residual;
};

TEST(Dynamics, ArmsAreConsistent) {
  // Central differences with this step leave errors of order 1e-10 from rounding, well under the
  // 1e-7 and 1e-8 tolerances.
  const double step = 1e-6;
  const std::vector<Check> checks = {
      {"M symmetric positive definite", 0.0,
       [](Evaluated& a) {
         const MatrixXd m = Mass(a);
         // A failed Cholesky factorisation returns 1.0, which exceeds the zero tolerance;
         // otherwise M must be exactly symmetric.
         return Eigen::LLT<MatrixXd>(m).info() == Eigen::Success ? (m - m.transpose()).norm() : 1.0;
       }},
      {"g is the gradient of the potential energy", 1e-8,
       [step](Evaluated& a) {
         VectorXd gradient(a.mb.dof());
         for (int i = 0; i < a.mb.dof(); ++i) {
           const VectorXd dq = VectorXd::Unit(a.mb.dof(), i) * step;
           // Central difference of V along joint i, all velocities kept.
           gradient[i] = (Potential(At(a, a.config.q + dq, a.config.dq)) -
                          Potential(At(a, a.config.q - dq, a.config.dq))) /
                         (2 * step);
         }
         return testing::RelativeError(Gravity(a), gradient);
       }},
      {"J moves every link as its pose changes", 1e-8,
       [step](Evaluated& a) {
         double worst = 0;
         for (int b = 0; b < a.mb.body_count(); ++b) {
           // Top three rows: linear velocity of the link origin; bottom three: world angular
           // velocity, the same split as BodyJacobian.
           MatrixXd numeric = MatrixXd::Zero(6, a.mb.dof());
           for (int i = 0; i < a.mb.dof(); ++i) {
             const VectorXd dq = VectorXd::Unit(a.mb.dof(), i) * step;
             const Evaluated plus = At(a, a.config.q + dq, a.config.dq);
             const Evaluated minus = At(a, a.config.q - dq, a.config.dq);
             numeric.col(i).head<3>() =
                 (plus.config.bodies[b].position - minus.config.bodies[b].position) / (2 * step);
             numeric.col(i).tail<3>() = RotationDifference(plus.config.bodies[b].rotation,
                                                           minus.config.bodies[b].rotation) /
                                        (2 * step);
           }
           // Absolute norm, with the worst body deciding.
           worst = std::max(worst, (Jac(a, b) - numeric).norm());
         }
         return worst;
       }},
      {"dJ is the time derivative of J", 1e-7,
       [step](Evaluated& a) {
         double worst = 0;
         for (int b = 0; b < a.mb.body_count(); ++b) {
           // Moving q by ±dq * step is moving along the trajectory in time, so the central
           // difference of J is its time derivative.
           const Evaluated plus = At(a, a.config.q + a.config.dq * step, a.config.dq);
           const Evaluated minus = At(a, a.config.q - a.config.dq * step, a.config.dq);
           worst =
               std::max(worst, (JacDot(a, b) - (Jac(plus, b) - Jac(minus, b)) / (2 * step)).norm());
         }
         return worst;
       }},
      {"dM/dt = C + C^T", 1e-8,
       [step](Evaluated& a) {
         Evaluated plus = At(a, a.config.q + a.config.dq * step, a.config.dq);
         Evaluated minus = At(a, a.config.q - a.config.dq * step, a.config.dq);
         const MatrixXd c = Coriolis(a);
         // Holds for any C built from M's Christoffel-style split; the test below tells the two
         // apart.
         return testing::RelativeError(c + c.transpose(), (Mass(plus) - Mass(minus)) / (2 * step));
       }},
      {"C dq = c", 1e-13,
       [](Evaluated& a) {
         // Nonlinear effects minus gravity leave only the velocity terms.
         return testing::RelativeError(Coriolis(a) * a.config.dq, Nonlinear(a) - Gravity(a));
       }},
      {"energy kept without torques", 1e-8,
       [](Evaluated& a) {
         // The copy lets the acceleration lambda reset s at each stage without touching a.
         Evaluated s = a;
         const double e0 = Energy(s);
         const double dt = 1e-3;
         const auto acceleration = [&s](const VectorXd& q, const VectorXd& dq) {
           s.Set(q, dq);
           // Free motion: M ddq = -n, gravity included, so total energy, not kinetic energy, must
           // stay constant; M is positive definite by the first check.
           return VectorXd(Mass(s).llt().solve(-Nonlinear(s)));
         };
         VectorXd q = a.config.q, dq = a.config.dq;
         // 300 steps of 1 ms integrate 0.3 s; classic Runge-Kutta's per-step error of order dt^5
         // keeps the drift far below 1e-8.
         for (int n = 0; n < 300; ++n) {  // classic Runge-Kutta
           const VectorXd k1v = acceleration(q, dq), k1q = dq;
           const VectorXd k2v = acceleration(q + dt / 2 * k1q, dq + dt / 2 * k1v);
           const VectorXd k2q = dq + dt / 2 * k1v;
           const VectorXd k3v = acceleration(q + dt / 2 * k2q, dq + dt / 2 * k2v);
           const VectorXd k3q = dq + dt / 2 * k2v;
           const VectorXd k4v = acceleration(q + dt * k3q, dq + dt * k3v);
           const VectorXd k4q = dq + dt * k3v;
           q += dt / 6 * (k1q + 2 * k2q + 2 * k3q + k4q);
           dq += dt / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
         }
         s.Set(q, dq);
         return std::abs(Energy(s) - e0) / std::abs(e0);
       }},
  };
  // The second arm has two moving sibling joints, so terms between branches must vanish.
  for (const std::string& urdf :
       {testing::FixtureText("arm7.urdf"), testing::ArmWithMovingBranch()}) {
    Evaluated arm = testing::FromUrdf(urdf, kGravity);
    // Three seeded random states per arm, each run through every check.
    for (unsigned seed = 1; seed <= 3; ++seed) {
      VectorXd q, dq;
      testing::RandomState(arm.mb, seed, q, dq);
      arm.Set(q, dq);
      for (const Check& check : checks) {
        EXPECT_LE(check.residual(arm), check.tolerance)
            << check.name << ", " << arm.mb.dof() << " joints, state " << seed;
      }
    }
  }
}

// Skew(v) * u equals v × u.
Eigen::Matrix3d Skew(const Vector3d& v) {
  return (Eigen::Matrix3d() << 0, -v.z(), v.y(), v.z(), 0, -v.x(), -v.y(), v.x(), 0).finished();
}

// The Coriolis matrix written out as the sum over bodies b of
//   m J_v^T dJ_v + J_w^T R I_c R^T dJ_w + J_w^T [w]x R I_c R^T J_w.
MatrixXd CoriolisSum(Evaluated& arm) {
  const int n = arm.mb.dof();
  MatrixXd sum = MatrixXd::Zero(n, n);
  for (int b = 0; b < arm.mb.body_count(); ++b) {
    const Inertia& inertia = arm.mb.body(b).inertia;
    const BodyState& s = arm.config.bodies[b];
    const MatrixXd j = Jac(arm, b), dj = JacDot(arm, b);
    // Move the linear rows from the link origin to the centre of mass.
    const Vector3d r = s.rotation * inertia.com;
    const Vector3d w = j.bottomRows<3>() * arm.config.dq;
    const MatrixXd jv = j.topRows<3>() - Skew(r) * j.bottomRows<3>();
    const MatrixXd djv =
        dj.topRows<3>() - Skew(r) * dj.bottomRows<3>() - Skew(w.cross(r)) * j.bottomRows<3>();
    const Eigen::Matrix3d world_inertia = s.rotation * inertia.rotational * s.rotation.transpose();
    // Translational term, rotational term with dJ_w, and the term from d(R I_c R^T)/dt = [w]x R
    // I_c R^T - R I_c R^T [w]x; only the first half of that derivative enters.
    sum += inertia.mass * jv.transpose() * djv +
           j.bottomRows<3>().transpose() * world_inertia * dj.bottomRows<3>() +
           j.bottomRows<3>().transpose() * Skew(w) * world_inertia * j.bottomRows<3>();
  }
  return sum;
}

// Christoffel symbols from differences of M.
MatrixXd Christoffel(const Evaluated& arm) {
  const int n = arm.mb.dof();
  const double step = 1e-6;
  // dm[k] is the central difference of M along joint k.
  std::vector<MatrixXd> dm;
  for (int k = 0; k < n; ++k) {
    const VectorXd h = VectorXd::Unit(n, k) * step;
    Evaluated plus = At(arm, arm.config.q + h, arm.config.dq);
    Evaluated minus = At(arm, arm.config.q - h, arm.config.dq);
    dm.push_back((Mass(plus) - Mass(minus)) / (2 * step));
  }
  MatrixXd christoffel = MatrixXd::Zero(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < n; ++k) {
        // C_ij = sum over k of 0.5 (dM_ij/dq_k + dM_ik/dq_j - dM_jk/dq_i) dq_k.
        christoffel(i, j) += 0.5 * (dm[k](i, j) + dm[j](i, k) - dm[i](j, k)) * arm.config.dq[k];
      }
    }
  }
  return christoffel;
}

// Both the sum over bodies and the Christoffel matrix satisfy C dq = c and dM/dt = C + C^T;
// only the first is the Coriolis matrix of this model.
TEST(Dynamics, CoriolisMatrixIsTheSumOverBodies) {
  for (const std::string& urdf :
       {testing::FixtureText("arm7.urdf"), testing::ArmWithMovingBranch()}) {
    Evaluated arm = testing::FromUrdf(urdf, kGravity);
    VectorXd q, dq;
    testing::RandomState(arm.mb, 7, q, dq);
    arm.Set(q, dq);
    const MatrixXd c = Coriolis(arm);
    // Tight tolerance, since both sides are analytic.
    EXPECT_LT(testing::RelativeError(c, CoriolisSum(arm)), 1e-13) << arm.mb.dof() << " joints";
    const MatrixXd christoffel = Christoffel(arm);
    // Looser tolerance, since the Christoffel matrix comes from finite differences.
    EXPECT_LT(testing::RelativeError(christoffel * dq, c * dq), 1e-8);
    // Equal products with dq but matrices differing by over 1 % show that C is not the Christoffel
    // matrix.
    EXPECT_GT(testing::RelativeError(christoffel, c), 1e-2);  // the arms tell the two apart
  }
}

TEST(Dynamics, GravityTorquesEqualNonlinearEffectsAtRest) {
  Evaluated arm = testing::FromUrdf(testing::FixtureText("arm7.urdf"), kGravity);
  VectorXd q, dq;
  testing::RandomState(arm.mb, 3, q, dq);
  arm.Set(q, dq);
  const VectorXd g_moving = Gravity(arm);
  arm.Set(q, VectorXd::Zero(q.size()));
  // Exact equality: gravity torques do not depend on dq even in rounding.
  EXPECT_EQ(Gravity(arm), g_moving);  // velocities play no part
  EXPECT_EQ(Nonlinear(arm), g_moving);
  // Gravity is read from config directly, so zeroing it needs no Set.
  arm.config.gravity.setZero();
  EXPECT_EQ(Gravity(arm), VectorXd::Zero(q.size()));
}

}  // namespace
}  // namespace ostrel::orva_impl::rigid
