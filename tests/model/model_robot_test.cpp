// The public Model against the simulated controller: the robot's URDF and tool in use wired into
// the engine, Update's checks, the queries against the engine itself, Reload's failures and the
// two queries the robot answers. One controller and one connected Robot serve every case.
#include <ostrel/orva/model.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostrel/orva/robot.hpp>
#include <ostrel/orva/tool.hpp>
#include <ostrel/sim/sim_robot.hpp>

#include "api/robot_access.hpp"
#include "base/transform.hpp"
#include "client/crc32.hpp"
#include "connected_robot.hpp"
#include "model/body_graph.hpp"
#include "model/configuration_score.hpp"
#include "model/dynamics.hpp"
#include "model/jacobian.hpp"
#include "model/tool_body.hpp"
#include "model/urdf_reader.hpp"
#include "model_test_support.hpp"
#include "thrown.hpp"

namespace ostrel::orva {
namespace {

namespace rigid = orva_impl::rigid;
using rigid::testing::FixtureText;
using sim::BexaReplyScript;
using sim::OrvaReplyScript;
using test::ErrorOf;
using testing::ElementsAre;

constexpr char kSerial[] = "Talvo4s-MDL01";
constexpr std::uint16_t kUrdfCmd = 5;
constexpr std::uint16_t kReachableCmd = 10;
constexpr std::uint16_t kToolInUseCmd = 34;
constexpr std::uint16_t kScoreCmd = 8;
const Eigen::Vector3d kGravity(0.0, 0.0, -9.81);

// A model description as command 5 sends it (name, CRC and bytes), for replies to spoil.
OrvaReplyScript UrdfReply(const std::string& urdf) {
  orva_msgs::msg::RPCReply reply;
  reply.string_container() = {std::string(kSerial) + ".urdf"};
  reply.byte_container().assign(urdf.begin(), urdf.end());
  reply.int_container() = {static_cast<std::int32_t>(
      orva_impl::Crc32(reply.byte_container().data(), reply.byte_container().size()))};
  return OrvaReplyScript::Carrying(reply);
}

// The robot's answer to "which tool is in use".
OrvaReplyScript ToolReply(const std::string& name, const ToolParams& params = {}) {
  orva_msgs::msg::RPCReply reply;
  reply.tool().name(name);
  reply.tool().mass(static_cast<float>(params.mass));
  for (int i = 0; i < 3; ++i) reply.tool().com()[i] = static_cast<float>(params.com[i]);
  for (int i = 0; i < 6; ++i) reply.tool().inertia()[i] = static_cast<float>(params.inertia[i]);
  for (int i = 0; i < 7; ++i) {
    reply.tool().tcp_location()[i] = static_cast<float>(params.tcp_location[i]);
  }
  return OrvaReplyScript::Carrying(reply);
}

// The parameters as the robot's 32-bit floats carry them.
ToolParams Narrowed(ToolParams p) {
  auto narrow = [](double& v) { v = static_cast<float>(v); };
  narrow(p.mass);
  for (double& v : p.com) narrow(v);
  for (double& v : p.inertia) narrow(v);
  for (double& v : p.tcp_location) narrow(v);
  return p;
}

std::vector<double> AsVector(const Eigen::VectorXd& v) { return {v.data(), v.data() + v.size()}; }

// A tool whose centre of mass, inertia and TCP orientation are all off-axis, so a wrong frame
// or an inertia rotated into the TCP frame shows.
ToolParams OffAxisTool() {
  ToolParams tool;
  tool.mass = 1.75;
  tool.com = {0.02, -0.03, 0.09};
  tool.inertia = {0.004, 0.006, 0.003, 0.0005, -0.0007, 0.0009};
  // A third of a turn about (1, 1, 1): a unit quaternion also in 32-bit floats, so the TCP
  // rotation stays orthonormal on the wire.
  tool.tcp_location = {0.01, 0.02, 0.15, 0.5, 0.5, 0.5, 0.5};
  return tool;
}

// The engine fed directly: the URDF with the tool attached by the rule the model follows (the
// inertia about the centre of mass used unrotated, the centre of mass moved into the TCP frame).
rigid::testing::Evaluated EngineWithTool(const std::string& urdf, const ToolParams* tool) {
  rigid::BodyGraph graph = rigid::ReadUrdf(urdf);
  if (tool != nullptr) {
    base::Transform tcp;
    tcp.SetPose(tool->tcp_location);
    const Eigen::Vector3d com(tool->com[0], tool->com[1], tool->com[2]);
    const auto& i = tool->inertia;
    Eigen::Matrix3d inertia;
    inertia << i[0], i[3], i[4], i[3], i[1], i[5], i[4], i[5], i[2];
    rigid::AttachTool(graph, tool->mass, inertia,
                      tcp.rotation().transpose() * (com - tcp.translation()), tcp);
  }
  return rigid::testing::Evaluated(graph.MakeMultibody(), kGravity);
}

constexpr test::RobotSetup kSetup{kSerial};

class ModelTest : public test::ConnectedRobotTest<kSetup> {
 protected:
  void SetUp() override {
    ConnectedRobotTest::SetUp();
    Serve(FixtureText("arm7.urdf"), "Flange");
  }

  static void Serve(const std::string& urdf, const std::string& tool_name,
                    const ToolParams& tool = {}) {
    sim_->EditFiles([&](sim::SimFiles& files) { files.urdf = urdf; });
    sim_->ScriptOrva(kToolInUseCmd, ToolReply(tool_name, tool));
  }

  static std::vector<std::uint16_t> OrvaRequestIds() {
    std::vector<std::uint16_t> ids;
    for (const auto& request : sim_->orva_requests()) ids.push_back(request.cmd_id());
    return ids;
  }
};

TEST_F(ModelTest, BuildsTheRobotsUrdfAndComputesWhatTheEngineComputes) {
  Model model(*robot_, kGravity);
  // The tool in use first, then the URDF under the robot's serial number.
  EXPECT_THAT(OrvaRequestIds(), ElementsAre(kToolInUseCmd, kUrdfCmd));
  EXPECT_EQ(sim_->orva_requests().back().text().to_string(), std::string(kSerial) + ".urdf");

  rigid::testing::Evaluated engine = EngineWithTool(FixtureText("arm7.urdf"), nullptr);
  EXPECT_EQ(model.link_names(), engine.mb.body_names());
  EXPECT_EQ(model.link_names().front(), "base_link");
  // Before any Update the poses are those of the zero configuration.
  EXPECT_EQ(model.T("flange"), rigid::BodyTransform(engine.config, engine.mb.BodyIndex("flange")));

  Eigen::VectorXd q, dq;
  rigid::testing::RandomState(engine.mb, 11, q, dq);
  engine.Set(q, dq);
  model.Update(AsVector(q), AsVector(dq));

  Eigen::MatrixXd M, C;
  Eigen::VectorXd all, g;
  rigid::MassMatrix(engine.mb, engine.config, M);
  rigid::CoriolisMatrix(engine.mb, engine.config, C);
  rigid::NonlinearEffects(engine.mb, engine.config, all);
  rigid::GravityTorques(engine.mb, engine.config, g);
  EXPECT_EQ(model.M(), M);
  EXPECT_EQ(model.C(), C);
  EXPECT_EQ(model.g(), g);
  EXPECT_EQ(model.c(), all - g);
  for (const std::string link : {"base_link", "link2_mount", "link4", "camera", "flange"}) {
    const int body = engine.mb.BodyIndex(link);
    Eigen::MatrixXd J, dJ;
    rigid::BodyJacobian(engine.mb, engine.config, body, J);
    rigid::BodyJacobianDot(engine.mb, engine.config, body, dJ);
    EXPECT_EQ(model.J(link), J) << link;
    EXPECT_EQ(model.dJ(link), dJ) << link;
    EXPECT_EQ(model.T(link), rigid::BodyTransform(engine.config, body)) << link;
  }
  EXPECT_TRUE(model.J("base_link").isZero(0.0));

  // g and c leave the state as they found it; at rest c is exactly zero and g unchanged.
  EXPECT_EQ(model.C(), C);
  model.Update(AsVector(q), std::vector<double>(7, 0.0));
  EXPECT_TRUE(model.c().isZero(0.0));
  EXPECT_EQ(model.g(), g);
}

// Coordinate i moves the i-th moving joint of the URDF: fixed joints (the one between joint2 and
// joint3, the side branch's) take no coordinate.
TEST_F(ModelTest, EachPositionMovesItsOwnJoint) {
  Model model(*robot_, kGravity);
  const std::vector<std::string> links = model.link_names();
  std::vector<Eigen::Matrix4d> zero;
  for (const std::string& link : links) zero.push_back(model.T(link));
  const char* first_moved[] = {"link1", "link2", "link3", "link4", "link5", "link6", "link7"};
  for (std::size_t i = 0; i < 7; ++i) {
    std::vector<double> q(7, 0.0);
    q[i] = 0.05;
    model.Update(q, std::vector<double>(7, 0.0));
    std::string moved;
    for (std::size_t b = 0; b < links.size() && moved.empty(); ++b) {
      if (model.T(links[b]) != zero[b]) moved = links[b];
    }
    EXPECT_EQ(moved, first_moved[i]) << "coordinate " << i;
  }
}

TEST_F(ModelTest, UpdateRefusesWrongSizesAndKeepsTheState) {
  Model model(*robot_, kGravity);
  const std::vector<double> q{0.3, -0.2, 0.5, 0.04, 0.7, -0.6, 0.2};
  const std::vector<double> dq{0.1, 0.2, -0.3, 0.01, 0.5, -0.4, 0.3};
  model.Update(q, dq);
  const Eigen::Matrix4d pose = model.T("flange");
  const Eigen::MatrixXd dJ = model.dJ("flange");
  const std::string positions =
      "[ostrel::orva::Model::Update] Size of input vector [positions] does not match robot DoF";
  const std::string velocities =
      "[ostrel::orva::Model::Update] Size of input vector [velocities] does not match robot DoF";
  const struct {
    std::size_t positions, velocities;
    const std::string& text;
  } cases[] = {
      {6, 5, positions},  // positions are checked first
      {6, 7, positions},  {8, 7, positions},  {0, 0, positions},
      {7, 6, velocities}, {7, 8, velocities},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf<std::invalid_argument>([&] {
                model.Update(std::vector<double>(c.positions, 1.0),
                             std::vector<double>(c.velocities, 1.0));
              }),
              c.text)
        << c.positions << " " << c.velocities;
  }
  EXPECT_EQ(model.T("flange"), pose);
  EXPECT_EQ(model.dJ("flange"), dJ);
}

TEST_F(ModelTest, UnknownLinksAreRefusedWithTheOperationsText) {
  Model model(*robot_, kGravity);
  const std::vector<std::pair<std::function<void()>, std::string>> cases{
      {[&] { model.J("tool"); },
       "[ostrel::orva::Model::J] The specified link [tool] does not exist"},
      {[&] { model.dJ("Flange"); },
       "[ostrel::orva::Model::dJ] The specified link [Flange] does not exist"},
      {[&] { model.T(""); }, "[ostrel::orva::Model::T] The specified link [] does not exist"},
  };
  for (const auto& [call, text] : cases) EXPECT_EQ(ErrorOf<std::invalid_argument>(call), text);
}

// The tool in use hangs from the flange at its TCP unless it is the bare flange; the empty name
// counts as a tool.
TEST_F(ModelTest, AttachesTheToolInUseUnlessItIsTheFlange) {
  const ToolParams tool = OffAxisTool();
  const ToolParams wire = Narrowed(tool);
  const std::vector<double> q{0.2, -0.4, 0.9, 0.05, -0.7, 1.1, 0.3};
  const std::vector<double> dq{0.3, 0.1, -0.2, 0.02, 0.4, -0.5, 0.6};
  const struct {
    const char* name;
    bool attached;
  } cases[] = {{"Flange", false}, {"", true}, {"Gripper", true}, {"flange", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Serve(FixtureText("arm7.urdf"), c.name, tool);
    Model model(*robot_, kGravity);
    rigid::testing::Evaluated engine =
        EngineWithTool(FixtureText("arm7.urdf"), c.attached ? &wire : nullptr);
    EXPECT_EQ(model.link_names(), engine.mb.body_names());
    EXPECT_EQ(model.link_names().back() == "tool", c.attached);
    engine.Set(Eigen::Map<const Eigen::VectorXd>(q.data(), 7),
               Eigen::Map<const Eigen::VectorXd>(dq.data(), 7));
    model.Update(q, dq);
    Eigen::MatrixXd M, C;
    rigid::MassMatrix(engine.mb, engine.config, M);
    rigid::CoriolisMatrix(engine.mb, engine.config, C);
    EXPECT_EQ(model.M(), M);
    EXPECT_EQ(model.C(), C);
  }

  // Independently of the engine's tool body: the tool adds to g the torques that hold a point
  // mass at its centre of mass, given in the flange frame; its TCP frame is the flange's moved
  // by the TCP pose.
  Serve(FixtureText("arm7.urdf"), "Flange");
  Model bare(*robot_, kGravity);
  Serve(FixtureText("arm7.urdf"), "Gripper", tool);
  Model tooled(*robot_, kGravity);
  bare.Update(q, dq);
  tooled.Update(q, dq);
  const Eigen::Matrix4d flange = bare.T("flange");
  base::Transform tcp;
  tcp.SetPose(wire.tcp_location);
  EXPECT_TRUE(tooled.T("tool").isApprox(flange * tcp.matrix(), 1e-14));
  const Eigen::Vector3d com_world =
      flange.topLeftCorner<3, 3>() * Eigen::Vector3d(wire.com[0], wire.com[1], wire.com[2]) +
      flange.topRightCorner<3, 1>();
  const Eigen::MatrixXd J = bare.J("flange");
  const Eigen::Vector3d r = com_world - flange.topRightCorner<3, 1>();
  Eigen::Matrix3d skew;
  skew << 0, -r.z(), r.y(), r.z(), 0, -r.x(), -r.y(), r.x(), 0;
  const Eigen::MatrixXd J_com = J.topRows<3>() - skew * J.bottomRows<3>();
  const Eigen::VectorXd expected = J_com.transpose() * (-wire.mass * kGravity);
  EXPECT_LT((tooled.g() - bare.g() - expected).norm(), 1e-12 * expected.norm());
}

// The model follows a tool switch on the robot at its next Reload, with the tool as the robot
// keeps it.
TEST_F(ModelTest, ReloadTakesTheToolSwitchedOnTheRobot) {
  sim_->ClearScripts();  // the controller's own tool store answers
  Tool tools(*robot_);
  tools.Switch("Flange");
  Model model(*robot_, kGravity);
  EXPECT_NE(model.link_names().back(), "tool");

  tools.Add("Probe", OffAxisTool());
  tools.Switch("Probe");
  model.Reload();
  EXPECT_EQ(model.link_names().back(), "tool");
  const std::vector<double> q{0.2, -0.4, 0.9, 0.05, -0.7, 1.1, 0.3};
  model.Update(q, std::vector<double>(7, 0.0));
  base::Transform tcp;
  tcp.SetPose(Narrowed(OffAxisTool()).tcp_location);
  EXPECT_TRUE(model.T("tool").isApprox(model.T("flange") * tcp.matrix(), 1e-14));

  tools.Switch("Flange");
  tools.Remove("Probe");
  model.Reload();
  EXPECT_NE(model.link_names().back(), "tool");
}

// A failed Reload leaves the model in use untouched; a successful one takes the tool now in use
// and starts from the zero configuration.
TEST_F(ModelTest, ReloadKeepsTheModelOnFailureAndRestartsAtZero) {
  Model model(*robot_, kGravity);
  const std::vector<double> q{0.2, -0.4, 0.9, 0.05, -0.7, 1.1, 0.3};
  model.Update(q, std::vector<double>(7, 0.2));
  const std::vector<std::string> names = model.link_names();
  const Eigen::Matrix4d pose = model.T("flange");
  const Eigen::MatrixXd M = model.M();

  std::string no_flange = FixtureText("arm7.urdf");
  for (std::size_t at = no_flange.find("\"flange\""); at != std::string::npos;
       at = no_flange.find("\"flange\"")) {
    no_flange.replace(at, 8, "\"plate\"");
  }
  const struct {
    const char* what;
    std::function<void()> serve;
    std::function<std::string()> error;
  } cases[] = {
      {"tool request fails", [] { sim_->ScriptOrva(kToolInUseCmd, OrvaReplyScript::Fail()); },
       [&] { return ErrorOf<std::runtime_error>([&] { model.Reload(); }); }},
      {"URDF download fails", [] { sim_->ScriptOrva(kUrdfCmd, OrvaReplyScript::Fail()); },
       [&] { return ErrorOf<std::runtime_error>([&] { model.Reload(); }); }},
      {"URDF not XML", [] { Serve("<robot", "Flange"); },
       [&] { return ErrorOf<std::runtime_error>([&] { model.Reload(); }); }},
      {"wrong DoF", [] { Serve(FixtureText("planar2.urdf"), "Flange"); },
       [&] { return ErrorOf<std::logic_error>([&] { model.Reload(); }); }},
      {"no flange for the tool", [&] { Serve(no_flange, "Gripper", OffAxisTool()); },
       [&] { return ErrorOf<std::out_of_range>([&] { model.Reload(); }); }},
  };
  const char* texts[] = {
      "[ostrel::orva::Model] Failed to sync tool model data from server",
      "[ostrel::orva::Model] Failed to sync robot model data from server",
      "URDF is not well-formed XML",
      "[ostrel::orva::Model] Incorrect robot degrees of freedom parsed from URDF: [2], expecting "
      "[7]",
      "[flange]",
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    SetUp();
    cases[i].serve();
    EXPECT_THAT(cases[i].error(), testing::HasSubstr(texts[i]));
    EXPECT_EQ(model.link_names(), names);
    EXPECT_EQ(model.T("flange"), pose);
    EXPECT_EQ(model.M(), M);
  }

  // The same URDF without the flange is fine while no tool is in use.
  Serve(no_flange, "Flange");
  model.Reload();
  EXPECT_EQ(model.link_names().back(), "plate");

  Serve(FixtureText("arm7.urdf"), "Gripper", OffAxisTool());
  model.Reload();
  EXPECT_EQ(model.link_names().back(), "tool");
  const rigid::testing::Evaluated zero = EngineWithTool(FixtureText("arm7.urdf"), nullptr);
  EXPECT_EQ(model.T("flange"), rigid::BodyTransform(zero.config, zero.mb.BodyIndex("flange")));
  EXPECT_TRUE(model.c().isZero(0.0));
}

// Reload holds the model for the whole rebuild, its requests included: a query from another
// thread waits and sees the new model. The robot queries take no lock and pass meanwhile.
TEST_F(ModelTest, ReloadHoldsTheModelWhileTheRobotAnswers) {
  Model model(*robot_, kGravity);
  sim_->ClearLogs();
  Serve(FixtureText("arm7.urdf"), "Gripper", OffAxisTool());
  sim_->ScriptOrva(kUrdfCmd, OrvaReplyScript::Late(std::chrono::milliseconds(400)));
  std::atomic<bool> reloaded{false};
  std::thread reload([&] {
    model.Reload();
    reloaded = true;
  });
  ASSERT_TRUE(sim_->WaitUntil([] { return sim_->orva_request_count() >= 2; },
                              std::chrono::milliseconds(2000)));
  EXPECT_FALSE(reloaded);
  ostrel_bexa_msgs::msg::RPCReply score;
  score.float_container() = std::vector<float>(8, 0.0F);
  sim_->ScriptBexa(kScoreCmd, BexaReplyScript::Carrying(score));
  EXPECT_EQ(model.configuration_score(), std::make_pair(0.0, 0.0));
  EXPECT_FALSE(reloaded);
  EXPECT_EQ(model.link_names().back(), "tool");
  reload.join();
}

// A failed construction throws the failing step's text and gives back its share of the client.
TEST_F(ModelTest, FailedConstructionTexts) {
  const long holders = RobotAccess::Client(*robot_).use_count();
  const struct {
    const char* what;
    std::function<void()> serve;
    const char* text;
  } cases[] = {
      {"tool", [] { sim_->ScriptOrva(kToolInUseCmd, OrvaReplyScript::WrongId(35)); },
       "[ostrel::orva::Model] Failed to sync tool model data from server"},
      {"URDF", [] { sim_->ScriptOrva(kUrdfCmd, OrvaReplyScript::WrongId(6)); },
       "[ostrel::orva::Model] Failed to sync robot model data from server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.serve();
    EXPECT_EQ(ErrorOf<std::runtime_error>([] { Model model(*robot_, kGravity); }), c.text);
  }
  // A URDF whose checksum or name does not match is a failed download too.
  OrvaReplyScript bad_crc = UrdfReply(FixtureText("arm7.urdf"));
  bad_crc.body->int_container()[0] ^= 1;
  OrvaReplyScript bad_name = UrdfReply(FixtureText("arm7.urdf"));
  bad_name.body->string_container()[0] = "Talvo4s-MDL02.urdf";
  for (const OrvaReplyScript& script : {bad_crc, bad_name}) {
    SetUp();
    sim_->ScriptOrva(kUrdfCmd, script);
    EXPECT_EQ(ErrorOf<std::runtime_error>([] { Model model(*robot_, kGravity); }),
              "[ostrel::orva::Model] Failed to sync robot model data from server");
  }
  EXPECT_EQ(RobotAccess::Client(*robot_).use_count(), holders);
}

TEST_F(ModelTest, ReachableSendsPoseSeedAndFlagAndReturnsTheRobotsAnswer) {
  Model model(*robot_, kGravity);
  const std::array<double, 7> pose{0.5, -0.25, 0.75, 0.5, 0.5, -0.5, 0.5};
  const std::vector<double> seed{0.125, -0.25, 0.5, 0.0625, -1.0, 1.5, 2.0};
  orva_msgs::msg::RPCReply answer;
  answer.int_container() = {1};
  answer.float_container() = {0.25F, 0.5F, -0.75F, 0.03125F, 1.0F, -1.5F, 0.0F};
  sim_->ClearLogs();
  sim_->ScriptOrva(kReachableCmd, OrvaReplyScript::Carrying(answer));
  const auto [reachable, positions] = model.reachable(pose, seed, true);
  EXPECT_TRUE(reachable);
  EXPECT_THAT(positions, ElementsAre(0.25, 0.5, -0.75, 0.03125, 1.0, -1.5, 0.0));
  const auto requests = sim_->orva_requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].cmd_id(), kReachableCmd);
  EXPECT_THAT(requests[0].int_container(), ElementsAre(1));
  EXPECT_THAT(requests[0].float_container(),
              ElementsAre(0.5F, -0.25F, 0.75F, 0.5F, 0.5F, -0.5F, 0.5F, 0.125F, -0.25F, 0.5F,
                          0.0625F, -1.0F, 1.5F, 2.0F));

  answer.int_container() = {0};
  sim_->ScriptOrva(kReachableCmd, OrvaReplyScript::Carrying(answer));
  EXPECT_FALSE(model.reachable(pose, seed, false).first);
  EXPECT_THAT(sim_->orva_requests().back().int_container(), ElementsAre(0));

  // A seed of the wrong size goes nowhere; a refused or malformed answer is no reply.
  sim_->ClearLogs();
  for (std::size_t size : {6U, 8U, 0U}) {
    EXPECT_EQ(ErrorOf<std::invalid_argument>(
                  [&] { model.reachable(pose, std::vector<double>(size), false); }),
              "[ostrel::orva::Model::reachable] Size of input vector [seed_positions] does not "
              "match robot DoF");
  }
  EXPECT_EQ(sim_->orva_request_count(), 0U);
  answer.float_container().pop_back();
  for (const OrvaReplyScript& script :
       {OrvaReplyScript::Fail(), OrvaReplyScript::Carrying(answer)}) {
    sim_->ScriptOrva(kReachableCmd, script);
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { model.reachable(pose, seed, false); }),
              "[ostrel::orva::Model::reachable] No reply from the robot");
  }
}

TEST_F(ModelTest, ConfigurationScoreMapsTheThirdValueOfEachTriple) {
  Model model(*robot_, kGravity);
  ostrel_bexa_msgs::msg::RPCReply reply;
  reply.float_container() = {9.0F, 9.0F, 0.0F, 9.0F, 9.0F, 0.0F, 9.0F, 9.0F};
  reply.float_container()[4] = 0.1875F;  // first measure: third value of the first triple
  reply.float_container()[7] = 0.5F;     // second measure
  sim_->ScriptBexa(kScoreCmd, BexaReplyScript::Carrying(reply));
  const auto score = model.configuration_score();
  EXPECT_EQ(score, orva_impl::ConfigurationScores(0.1875, 0.5));
  EXPECT_DOUBLE_EQ(score.first, 40.0 + 60.0 * (0.1875 - 0.15) / 0.07);
  EXPECT_DOUBLE_EQ(score.second, 40.0 + 60.0 * (0.5 - 0.3) / 0.45);

  reply.float_container().pop_back();  // fewer than eight values
  for (const BexaReplyScript& script :
       {BexaReplyScript::Fail(), BexaReplyScript::Carrying(reply)}) {
    sim_->ScriptBexa(kScoreCmd, script);
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { model.configuration_score(); }),
              "[ostrel::orva::Model::configuration_score] No reply from the robot");
  }
}

TEST(ConfigurationScoresTest, BreakpointsAndSegments) {
  const double nan = std::nan("");
  const struct {
    double measure, first, second;
  } cases[] = {
      {0.0, 0.0, 0.0},
      {0.04, 10.0, 10.0},
      {0.08, 20.0, 20.0},
      {0.15, 40.0, 20.0 + 20.0 * 0.07 / 0.22},
      {0.22, 100.0, 20.0 + 20.0 * 0.14 / 0.22},
      {0.3, 100.0, 40.0},
      {0.525, 100.0, 70.0},
      {0.75, 100.0, 100.0},
      {5.0, 100.0, 100.0},
      {-0.01, 0.0, 0.0},
      {nan, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    const auto [first, second] = orva_impl::ConfigurationScores(c.measure, c.measure);
    EXPECT_NEAR(first, c.first, 1e-12) << c.measure;
    EXPECT_NEAR(second, c.second, 1e-12) << c.measure;
  }
  // Just below each breakpoint the lower segment ends where the upper one starts.
  for (const double at : {0.08, 0.15}) {
    EXPECT_NEAR(orva_impl::ConfigurationScores(std::nextafter(at, 0.0), 0.0).first,
                orva_impl::ConfigurationScores(at, 0.0).first, 1e-12);
  }
}

}  // namespace
}  // namespace ostrel::orva
