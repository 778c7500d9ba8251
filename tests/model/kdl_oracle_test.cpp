// Orocos KDL serves as an independent oracle: the same parsed bodies, its own algorithms.
#include <gtest/gtest.h>

#include <kdl/chaindynparam.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainjnttojacdotsolver.hpp>
#include <kdl/chainjnttojacsolver.hpp>

#include "kdl_chain.hpp"
#include "model/dynamics.hpp"
#include "model/jacobian.hpp"
#include "model_test_support.hpp"

namespace ostrel::orva_impl::rigid {
namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

// One tolerance for every quantity, since both sides compute exact formulas and differ only in
// rounding.
constexpr double kTolerance = 1e-10;

TEST(KdlOracle, AgreesOnTheSevenJointChain) {
  testing::Evaluated arm =
      testing::FromUrdf(testing::ArmWithoutBranch(), Eigen::Vector3d(0, 0, -9.81));
  const KDL::Chain chain = testing::ToKdlChain(arm.mb);
  // The sizes of 7 used below rely on this count.
  ASSERT_EQ(chain.getNrOfJoints(), 7u);
  KDL::ChainDynParam dynamics(chain, KDL::Vector(0, 0, -9.81));
  KDL::ChainJntToJacSolver jacobian(chain);
  KDL::ChainJntToJacDotSolver jacobian_dot(chain);
  KDL::ChainFkSolverPos_recursive poses(chain);

  for (unsigned seed = 1; seed <= 4; ++seed) {
    VectorXd q, dq;
    testing::RandomState(arm.mb, seed, q, dq);
    arm.Set(q, dq);
    KDL::JntArray kq(7), kdq(7);
    // JntArray's data is an Eigen vector, so the states are assigned directly.
    kq.data = q;
    kdq.data = dq;

    KDL::JntSpaceInertiaMatrix km(7);
    KDL::JntArray kg(7), kc(7);
    ASSERT_EQ(dynamics.JntToMass(kq, km), 0);
    ASSERT_EQ(dynamics.JntToGravity(kq, kg), 0);
    // KDL returns 0 on success. Its Coriolis vector holds only the velocity terms, so it is
    // compared with n - g.
    ASSERT_EQ(dynamics.JntToCoriolis(kq, kdq, kc), 0);
    MatrixXd m;
    VectorXd n, g;
    MassMatrix(arm.mb, arm.config, m);
    NonlinearEffects(arm.mb, arm.config, n);
    GravityTorques(arm.mb, arm.config, g);
    EXPECT_LT(testing::RelativeError(m, km.data), kTolerance) << "M, state " << seed;
    EXPECT_LT(testing::RelativeError(g, kg.data), kTolerance) << "g, state " << seed;
    EXPECT_LT(testing::RelativeError(n - g, kc.data), kTolerance) << "c, state " << seed;

    // KDL counts segments from the base, so segment number body is the frame at the end of the
    // segment built from body, which is that body's frame.
    for (int body = 1; body < arm.mb.body_count(); ++body) {
      const std::string& name = arm.mb.body(body).name;
      KDL::Jacobian kj(7), kdj(7);
      KDL::Frame pose;
      ASSERT_EQ(jacobian.JntToJac(kq, kj, body), 0);
      ASSERT_EQ(jacobian_dot.JntToJacDot(KDL::JntArrayVel(kq, kdq), kdj, body), 0);
      ASSERT_EQ(poses.JntToCart(kq, pose, body), 0);
      MatrixXd j, dj;
      BodyJacobian(arm.mb, arm.config, body, j);
      BodyJacobianDot(arm.mb, arm.config, body, dj);
      // Builds a homogeneous transform from the KDL frame for comparison with BodyTransform.
      Eigen::Matrix4d kt = Eigen::Matrix4d::Identity();
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) kt(r, c) = pose.M(r, c);
        kt(r, 3) = pose.p(r);
      }
      EXPECT_LT(testing::RelativeError(j, kj.data), kTolerance) << "J of " << name;
      EXPECT_LT(testing::RelativeError(dj, kdj.data), kTolerance) << "dJ of " << name;
      EXPECT_LT(testing::RelativeError(BodyTransform(arm.config, body), kt), kTolerance)
          << "pose of " << name;
    }
  }
}

}  // namespace
}  // namespace ostrel::orva_impl::rigid
