/*
 * Checks AttachTool against the arm fixture: the added tool body must sit at the flange pose times
 * the TCP, and its effect on gravity torques and on the mass matrix must match closed forms built
 * from the tool's Jacobian. A bare and a tooled multibody are evaluated at the same seeded state,
 * so their differences isolate the tool. A second case checks the text thrown when the graph has
 * no flange and that the graph keeps its bodies and joints.
 */
#include "model/tool_body.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "thrown.hpp"

#include <cmath>

#include "model/dynamics.hpp"
#include "model/jacobian.hpp"
#include "model/urdf_reader.hpp"
#include "model_test_support.hpp"

namespace ostrel::orva_impl::rigid {
namespace {

using Eigen::MatrixXd;
using Eigen::Vector3d;
using Eigen::VectorXd;

// Cross-product matrix: Skew(a) * b equals a × b, used below to move a Jacobian's linear rows from
// the body origin to an offset point.
Eigen::Matrix3d Skew(const Vector3d& v) {
  return (Eigen::Matrix3d() << 0, -v.z(), v.y(), v.z(), 0, -v.x(), -v.y(), v.x(), 0).finished();
}

TEST(ToolBody, HangsAtTheTcpAndAddsItsMassAboutItsCentre) {
  const Vector3d gravity(0, 0, -9.81);
  BodyGraph graph = ReadUrdf(testing::FixtureText("arm7.urdf"));
  testing::Evaluated bare(graph.MakeMultibody(), gravity);

  base::Transform tcp;
  const double c = std::cos(0.35), s = std::sin(0.35);  // half of 0.7 rad about (0, 0.6, 0.8)
  // Position first, then the quaternion with its scalar c first; 0.6² + 0.8² = 1 keeps the
  // quaternion unit.
  tcp.SetPose({0.01, -0.02, 0.13, c, 0, 0.6 * s, 0.8 * s});
  const double mass = 0.8;
  const Vector3d com(0.005, 0.01, -0.03);  // in the TCP frame
  Eigen::Matrix3d inertia;
  inertia << 0.002, 0.0001, -0.0002, 0.0001, 0.0025, 0.0003, -0.0002, 0.0003, 0.0012;
  AttachTool(graph, mass, inertia, com, tcp);
  testing::Evaluated tooled(graph.MakeMultibody(), gravity);

  ASSERT_EQ(tooled.mb.dof(), 7);
  const int tool = tooled.mb.BodyIndex("tool");
  const int flange = tooled.mb.BodyIndex("flange");
  // The tool is appended as the last body, jointed by tool_joint to the flange, and adds no
  // coordinate, since dof stays 7.
  EXPECT_EQ(tool, tooled.mb.body_count() - 1);
  EXPECT_EQ(tooled.mb.body(tool).joint_name, "tool_joint");
  EXPECT_EQ(tooled.mb.body(tool).parent, flange);

  // A fresh configuration already holds the poses of the zero configuration.
  const Eigen::Matrix4d fresh = BodyTransform(tooled.config, tool);
  tooled.Set(VectorXd::Zero(7), VectorXd::Zero(7));
  EXPECT_EQ(BodyTransform(tooled.config, tool), fresh);

  VectorXd q, dq;
  testing::RandomState(bare.mb, 11, q, dq);
  bare.Set(q, dq);
  tooled.Set(q, dq);
  const Eigen::Matrix4d expected_pose = BodyTransform(bare.config, flange) * tcp.matrix();
  EXPECT_LT((BodyTransform(tooled.config, tool) - expected_pose).norm(), 1e-14);

  MatrixXd j;
  BodyJacobian(tooled.mb, tooled.config, tool, j);
  const Eigen::Matrix3d rotation = tooled.config.bodies[tool].rotation;
  // Linear Jacobian of the centre of mass: com, given in the tool frame, is rotated into world
  // axes, and the point's velocity is v + w × r, that is v − Skew(r)·w.
  const MatrixXd jv = j.topRows<3>() - Skew(rotation * com) * j.bottomRows<3>();
  const MatrixXd jw = j.bottomRows<3>();

  VectorXd g_bare, g_tooled;
  GravityTorques(bare.mb, bare.config, g_bare);
  GravityTorques(tooled.mb, tooled.config, g_tooled);
  // A point mass's gravity torques are jvᵀ times the force holding it up, −m·g; with m = 0.8 and g
  // = (0, 0, −9.81) that force is (0, 0, 7.848).
  const VectorXd weight = jv.transpose() * (-mass * gravity);
  EXPECT_LT(testing::RelativeError(g_tooled - g_bare, weight), 1e-12);

  MatrixXd m_bare, m_tooled;
  MassMatrix(bare.mb, bare.config, m_bare);
  MassMatrix(tooled.mb, tooled.config, m_tooled);
  // Added mass is the translational term m·jvᵀjv plus the rotational term with the inertia turned
  // into world axes as R·I·Rᵀ, treating inertia as taken about the centre of mass.
  const MatrixXd added =
      mass * jv.transpose() * jv + jw.transpose() * rotation * inertia * rotation.transpose() * jw;
  EXPECT_LT(testing::RelativeError(m_tooled - m_bare, added), 1e-12);
}

TEST(ToolBody, NeedsAFlange) {
  BodyGraph graph = ReadUrdf(testing::FixtureText("planar2.urdf"));
  // planar2 has no flange link, so AttachTool throws out_of_range with this text.
  EXPECT_EQ(test::ErrorOf<std::out_of_range>([&] {
              AttachTool(graph, 1.0, Eigen::Matrix3d::Zero(), Vector3d::Zero(), base::Transform());
            }),
            "[ostrel::orva::Model] URDF has no link [flange] to attach the tool to");
  // The counts match the graph as read, so the failed attach left no tool body or joint behind.
  EXPECT_EQ(graph.bodies().size(), 3u);
  EXPECT_EQ(graph.joints().size(), 2u);
}

}  // namespace
}  // namespace ostrel::orva_impl::rigid
