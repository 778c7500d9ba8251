/*
 * Tests ReadUrdf followed by MakeMultibody: the order and numbering of bodies and degrees of
 * freedom, joint types, the frame conventions of joint and inertial origins, and the exact error
 * for each kind of URDF it refuses. Small URDF texts are built with Robot and Joint, and a fixture
 * file serves the ordering test. testing::FromUrdf together with Set places the bodies for given
 * joint positions.
 */
#include "model/urdf_reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "thrown.hpp"

#include <cmath>

#include "model/multibody_config.hpp"
#include "model_test_support.hpp"

namespace ostrel::orva_impl::rigid {
namespace {

using ::testing::ElementsAre;

TEST(UrdfReader, KeepsEveryLinkDepthFirstFromTheUrdfRoot) {
  const Multibody mb = ReadUrdf(testing::FixtureText("arm7.urdf")).MakeMultibody();
  // The root is found from the joints although the flange is listed first; the side branch
  // comes before link5 because its joint is listed first.
  EXPECT_THAT(mb.body_names(), ElementsAre("base_link", "link1", "link2", "link2_mount", "link3",
                                           "link4", "camera", "link5", "link6", "link7", "flange"));
  EXPECT_EQ(mb.dof(), 7);
  std::vector<std::string> moving;
  for (const Multibody::Link& link : mb.bodies()) {
    // A negative dof_index marks a body without a degree of freedom; the moving bodies must number
    // 0, 1, 2 and so on in body order, so the seven joint names come out in that order too.
    if (link.dof_index >= 0) {
      EXPECT_EQ(link.dof_index, static_cast<int>(moving.size()));
      moving.push_back(link.joint_name);
    }
  }
  EXPECT_THAT(moving,
              ElementsAre("joint1", "joint2", "joint3", "joint4", "joint5", "joint6", "joint7"));
  EXPECT_EQ(mb.body(mb.BodyIndex("link3")).type, JointType::kRevolute);  // continuous
  EXPECT_EQ(mb.body(mb.BodyIndex("link4")).type, JointType::kPrismatic);
  EXPECT_TRUE(mb.body(mb.BodyIndex("flange")).inertia.IsZero());
  EXPECT_EQ(mb.BodyIndex("tool"), -1);
  // By the body order above, the expected indices name link1, link2, link3 and link4; base_link,
  // link2_mount and camera itself are not in camera's support.
  EXPECT_THAT(mb.support(mb.BodyIndex("camera")), ElementsAre(1, 2, 4, 5));
}

// Angles of a quarter turn are chosen so that a wrong roll-pitch-yaw order or a missing
// transform of the inertial frame shows up as permuted axes.
TEST(UrdfReader, FollowsUrdfFrameConventions) {
  // std::to_string prints six decimals, so the URDF holds 1.570796 rather than pi/2, an error near
  // 3e-7 that the 1e-5 bounds below absorb.
  const double h = M_PI / 2;
  const std::string urdf = R"(<robot name="r">
    <link name="a"/>
    <link name="b">
      <inertial>
        <origin xyz="0.1 0.2 0.3" rpy=")" +
                           std::to_string(h) + " " + std::to_string(h) +
                           R"( 0"/>
        <mass value="2"/>
        <inertia ixx="1" iyy="2" izz="3" ixy="0" ixz="0" iyz="0"/>
      </inertial>
    </link>
    <link name="c"/>
    <joint name="j1" type="revolute">
      <parent link="a"/><child link="b"/>
      <origin xyz="1 0 0" rpy=")" +
                           std::to_string(h) + " 0 " + std::to_string(h) +
                           R"("/>
      <axis xyz="0 0 2"/>
    </joint>
    <joint name="j2" type="prismatic">
      <parent link="b"/><child link="c"/>
    </joint>
  </robot>)";
  testing::Evaluated arm = testing::FromUrdf(urdf, Eigen::Vector3d::Zero());
  // Depth-first from root a, body 1 is b and body 2 is c.
  const Multibody::Link& b = arm.mb.body(1);
  EXPECT_TRUE(b.axis.isApprox(Eigen::Vector3d::UnitZ()));               // normalised
  EXPECT_TRUE(arm.mb.body(2).axis.isApprox(Eigen::Vector3d::UnitZ()));  // no <axis>: z
  EXPECT_TRUE(b.inertia.com.isApprox(Eigen::Vector3d(0.1, 0.2, 0.3)));
  // Rz(0) Ry(pi/2) Rx(pi/2) carries inertial x to -z, y to x and z to -y.
  EXPECT_LT((b.inertia.rotational - Eigen::Vector3d(2, 3, 1).asDiagonal().toDenseMatrix()).norm(),
            1e-5);
  // Rz(pi/2) Ry(0) Rx(pi/2) carries x to y, y to z and z to x.
  const Eigen::Matrix3d rotation = (Eigen::Matrix3d() << 0, 0, 1, 1, 0, 0, 0, 1, 0).finished();
  EXPECT_LT((b.origin.rotation - rotation).norm(), 1e-5);

  Eigen::VectorXd q(2), dq = Eigen::VectorXd::Zero(2);
  // j1 turns by a quarter turn and j2 slides by 0.5.
  q << h, 0.5;
  arm.Set(q, dq);
  // Turning j1 spins b about its own z (world x here); j2, without <axis>, slides along b's z.
  const Eigen::Matrix3d expected =
      rotation * (Eigen::Matrix3d() << 0, -1, 0, 1, 0, 0, 0, 0, 1).finished();
  EXPECT_LT((arm.config.bodies[1].rotation - expected).norm(), 1e-5);
  EXPECT_LT(
      (arm.config.bodies[2].position - (Eigen::Vector3d(1, 0, 0) + 0.5 * expected.col(2))).norm(),
      1e-5);
}

std::string Robot(const std::string& body) { return "<robot name=\"r\">" + body + "</robot>"; }

// Builds a joint with its parent and child; extra goes after the child element, where the cases
// below put an origin or an axis.
std::string Joint(const std::string& name, const std::string& type, const std::string& parent,
                  const std::string& child, const std::string& extra = "") {
  return "<joint name=\"" + name + "\" type=\"" + type + "\"><parent link=\"" + parent +
         "\"/><child link=\"" + child + "\"/>" + extra + "</joint>";
}

TEST(UrdfReader, RefusesWhatItCannotModel) {
  const std::string ab = "<link name=\"a\"/><link name=\"b\"/>";
  struct Case {
    std::string urdf;
    std::string text;
  };
  // Two links with no joint, and a b-c cycle that leaves a alone, both fail as not a single tree.
  // A missing type is reported as an empty one. Unlike ReadJointOrigin, which ignores a fourth
  // number, ReadUrdf refuses four numbers in rpy.
  const Case cases[] = {
      {"<robot name=\"r\">", "URDF is not well-formed XML"},
      {"<model/>", "URDF has no <robot> element"},
      {Robot("<link/>"), "URDF has a link without a name"},
      {Robot(ab + "<link name=\"a\"/>"), "Link [a] is defined more than once in URDF"},
      {Robot(ab + "<joint type=\"fixed\"/>"), "URDF has a joint without a name"},
      {Robot(ab + Joint("j", "floating", "a", "b")), "Joint [j] has unsupported type [floating]"},
      {Robot(ab + Joint("j", "planar", "a", "b")), "Joint [j] has unsupported type [planar]"},
      {Robot(ab + "<joint name=\"j\"><parent link=\"a\"/><child link=\"b\"/></joint>"),
       "Joint [j] has unsupported type []"},
      {Robot(ab + "<joint name=\"j\" type=\"fixed\"><parent link=\"a\"/></joint>"),
       "Joint [j] lacks its child link"},
      {Robot(ab + Joint("j", "fixed", "a", "ghost")), "Joint [j] refers to unknown link [ghost]"},
      {Robot(ab + Joint("j", "fixed", "a", "b") + Joint("j", "fixed", "b", "a")),
       "Joint [j] is defined more than once in URDF"},
      {Robot(ab + "<link name=\"c\"/>" + Joint("j", "fixed", "a", "b") +
             Joint("k", "fixed", "c", "b")),
       "Link [b] is the child of more than one joint"},
      {Robot(ab), "URDF links do not form a single tree"},
      {Robot(ab + "<link name=\"c\"/>" + Joint("j", "fixed", "b", "c") +
             Joint("k", "fixed", "c", "b")),
       "URDF links do not form a single tree"},
      {Robot(ab + Joint("j", "revolute", "a", "b", "<origin xyz=\"0 0\"/>")),
       "Malformed attribute [xyz] of joint [j]"},
      {Robot(ab + Joint("j", "revolute", "a", "b", "<origin rpy=\"0 0 0 1\"/>")),
       "Malformed attribute [rpy] of joint [j]"},
      {Robot(ab + Joint("j", "revolute", "a", "b", "<axis xyz=\"0 0 0\"/>")),
       "Joint [j] has a zero axis"},
      {Robot("<link name=\"a\"><inertial><mass value=\"heavy\"/></inertial></link>"),
       "Malformed attribute [value] of link [a]"},
      {Robot("<link name=\"a\"><inertial><inertia ixx=\"1\" iyz=\"2 3\"/></inertial></link>"),
       "Malformed attribute [iyz] of link [a]"},
  };
  for (const Case& c : cases) {
    // Each message must equal the case's text behind the [ostrel::orva::Model] prefix; the
    // multibody is discarded because only the thrown error matters.
    EXPECT_EQ(test::ErrorOf<std::runtime_error>([&] { (void)ReadUrdf(c.urdf).MakeMultibody(); }),
              "[ostrel::orva::Model] " + c.text)
        << c.urdf;
  }
}

}  // namespace
}  // namespace ostrel::orva_impl::rigid
