// Construction against simulated controllers that answer wrongly or not at all.
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostrel/orva/robot.hpp>
#include <ostrel/sim/sim_robot.hpp>

#include "api/robot_access.hpp"
#include "connected_robot.hpp"
#include "logger/logger.hpp"
#include "thrown.hpp"

namespace ostrel::orva {
namespace {

using namespace std::chrono_literals;
using sim::BexaReplyScript;
using sim::OrvaReplyScript;

using test::ErrorOf;
using test::kLoopback;

// Builds a Robot for `serial` and drops it.
std::function<void()> Construct(const std::string& serial, bool lite = false) {
  // serial and lite are copied into the lambda, so it can run later inside ErrorOf or from a cases
  // table after the caller's arguments are gone.
  return [serial, lite] { Robot robot(serial, kLoopback, false, lite); };
}

// Only the serial is set; other fields keep the SimOptions defaults unless a test overrides them.
sim::SimOptions Options(const std::string& serial) {
  sim::SimOptions options;
  options.serial = serial;
  return options;
}

// The first serial fails the format check with invalid_argument. The second passes that check, but
// its lower-case model is not recognised and throws logic_error, so model names are matched with
// their case.
TEST(RobotConstruction, BadSerialIsRefusedBeforeAnyConnection) {
  EXPECT_EQ(ErrorOf<std::invalid_argument>(Construct("Talvo4s-XY-01")),
            "[ostrel::orva::Robot] Format of the provided robot serial number [Talvo4s-XY-01] is "
            "invalid");
  EXPECT_EQ(ErrorOf<std::logic_error>(Construct("talvo4s-XYZ01")),
            "[ostrel::orva::Robot] Robot model [talvo4s] is not supported");
}

// No simulator runs under this serial, so the constructor gives up with runtime_error. The message
// shows the '_' of the given serial as '-'.
TEST(RobotConstruction, NoRobotOnTheNetwork) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ErrorOf<std::runtime_error>(Construct("Talvo4s_NONE01")),
            "[ostrel::orva::Robot] Failed to connect to [Talvo4s-NONE01]. Please check that: a) "
            "Remote mode (Ethernet) is enabled on the target robot; b) Ethernet connection with "
            "the target robot is established; c) The specified serial number of the target robot "
            "is correct; d) No firewall is active or this Orva program is whitelisted; e) Orva "
            "version is compatible with the target robot's software version");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 3s);  // start-up pauses and the 2 s wait
}

// One simulator serves the whole suite, created before the first test and destroyed after the
// last. TearDown clears its reply scripts and logs, so a script left by one test never answers the
// next.
class ScriptedConstruction : public testing::Test {
 protected:
  static void SetUpTestSuite() { sim_ = std::make_unique<sim::SimRobot>(Options("Talvo4s-SIM01")); }
  static void TearDownTestSuite() { sim_.reset(); }
  void TearDown() override {
    sim_->ClearScripts();
    sim_->ClearLogs();
  }

  // A scripted operations-server answer whose body holds only the given strings.
  static OrvaReplyScript OrvaStrings(std::vector<std::string> texts) {
    orva_msgs::msg::RPCReply body;
    body.string_container(std::move(texts));
    return OrvaReplyScript::Carrying(body);
  }
  // The same for the data server.
  static BexaReplyScript BexaStrings(std::vector<std::string> texts) {
    ostrel_bexa_msgs::msg::RPCReply body;
    body.string_container(std::move(texts));
    return BexaReplyScript::Carrying(body);
  }

  static std::unique_ptr<sim::SimRobot> sim_;
};

std::unique_ptr<sim::SimRobot> ScriptedConstruction::sim_;

// Both version checks fail with this one text, so a test tells them apart only through which reply
// was scripted.
constexpr const char* kIncompatible =
    "[ostrel::orva::Robot] Version of this client is incompatible with robot [Talvo4s-SIM01]";

// What follows the first colon, or the whole text when there is none, must equal v1.4 exactly.
// "a:v1.4:b" leaves "v1.4:b", and a trailing space, a capital V or an empty text fails too.
TEST_F(ScriptedConstruction, DataServerVersionIsComparedAfterItsFirstColon) {
  const struct {
    const char* version;
    bool accepted;
  } cases[] = {{"v1.4", true},
               {"ostrel_bexa:v1.4", true},
               {"a:v1.4:b", false},
               {"ostrel_bexa:v1.4 ", false},
               {"ostrel_bexa:V1.4", false},
               {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    sim_->ScriptBexa(1, BexaStrings({c.version}));
    if (c.accepted) {
      // Built directly rather than through Construct, so the connected robot can be checked before
      // it goes out of scope.
      Robot robot("Talvo4s-SIM01", kLoopback, false, false);
      EXPECT_TRUE(robot.connected());
    } else {
      EXPECT_EQ(ErrorOf<std::logic_error>(Construct("Talvo4s-SIM01")), kIncompatible);
    }
  }
}

TEST_F(ScriptedConstruction, OrvaVersionMustMatchExactly) {
  sim_->ScriptOrva(3, OrvaStrings({"v1.9.4.1"}));
  EXPECT_EQ(ErrorOf<std::logic_error>(Construct("Talvo4s-SIM01")), kIncompatible);
  EXPECT_EQ(sim_->bexa_request_count(), 0U);  // the data server is not asked then
}

// Each case breaks one start-up request, by refusal, by a reply without the needed text or by no
// reply at all, and each gives its own runtime_error. The scripts are cleared inside the loop
// because TearDown runs only after the whole test.
TEST_F(ScriptedConstruction, UnansweredRequestsFailConstruction) {
  const struct {
    const char* name;
    // Run after clearing, to install the one faulty reply of that case.
    std::function<void()> script;
    const char* failure;
  } cases[] = {
      {"operations version refused", [] { sim_->ScriptOrva(3, OrvaReplyScript::Fail()); },
       "[ostrel::orva::Robot] Failed to sync Orva server version"},
      {"operations version without text", [] { sim_->ScriptOrva(3, OrvaStrings({})); },
       "[ostrel::orva::Robot] Failed to sync Orva server version"},
      {"data-server version lost", [] { sim_->ScriptBexa(1, BexaReplyScript::Never()); },
       "[ostrel::orva::Robot] Failed to sync Bexa server version"},
      {"robot description refused", [] { sim_->ScriptOrva(6, OrvaReplyScript::Fail()); },
       "[ostrel::orva::Robot] Failed to obtain robot information"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim_->ClearScripts();
    c.script();
    EXPECT_EQ(ErrorOf<std::runtime_error>(Construct("Talvo4s-SIM01")), c.failure);
  }
}

// A lite robot still receives real-time states, but it starts no heartbeat and no connection or
// timeliness monitor. Its status getters keep their initial values: not connected, BOOTING, no
// joint states and no events.
TEST_F(ScriptedConstruction, LiteConnectionHasNoStreamsHeartbeatOrMonitors) {
  using middleware2::Logger;
  // The log history is shared by every test, so only the lines added after this point are
  // compared.
  const std::size_t lines_before = Logger::Instance().History().size();
  // Held in a unique_ptr so it can be destroyed before the history is read, which puts the exit
  // line into it.
  auto verbose_robot = std::make_unique<Robot>("Talvo4s-SIM01", kLoopback, true, true);
  Robot& robot = *verbose_robot;
  EXPECT_TRUE(robot.lite());
  EXPECT_EQ(robot.info().DoF, 7U);
  // Samples enough for several cycles of a connection monitor, had there been one.
  ASSERT_TRUE(sim_->WaitUntil(
      [&robot] { return RobotAccess::Client(robot)->rt_states_sub.receive_count > 300; }, 10s));
  EXPECT_FALSE(robot.connected());
  EXPECT_FALSE(robot.reached_timeliness_failure_limit());
  EXPECT_EQ(robot.operational_status(), OperationalStatus::BOOTING);
  EXPECT_TRUE(robot.states().q.empty());
  EXPECT_TRUE(robot.estop_released());
  EXPECT_TRUE(robot.stopped());
  EXPECT_TRUE(robot.event_log().empty());
  // The real-time states still arrive.
  EXPECT_TRUE(sim_->WaitUntil([&robot] { return robot.mode() == Mode::IDLE; }, 2s));
  // No heartbeat reached the simulator during the whole wait.
  EXPECT_EQ(sim_->heartbeat_count(), 0U);
  const auto& client = *RobotAccess::Client(robot);
  EXPECT_FALSE(client.connection_monitor.joinable());
  EXPECT_FALSE(client.timeliness_monitor.joinable());
  EXPECT_EQ(client.heartbeat_pub, nullptr);

  verbose_robot.reset();
  std::vector<std::string> lines;
  const auto history = Logger::Instance().History();
  for (std::size_t i = lines_before; i < history.size(); ++i) lines.push_back(history[i].text);
  EXPECT_THAT(lines, testing::ElementsAre(
                         "| | | | | | | | | |  Ostrel Orva v1.9.4.1  | | | | | | | | | |",
                         "[ostrel::orva::Robot] This lite instance has limited functionalities",
                         "[ostrel::orva::Robot] Initialization complete",
                         ">>>>> Ostrel Orva exited <<<<<"));
}

// Pausing the real-time stream makes this robot log a disconnection at level 2, and resuming it
// logs a reconnection at level 1. The serial given with '_' is logged with '-'.
TEST_F(ScriptedConstruction, VerboseRobotLogsConnectionChanges) {
  using middleware2::Logger;
  const std::size_t lines_before = Logger::Instance().History().size();
  auto robot = std::make_unique<Robot>("Talvo4s_SIM01", kLoopback, true, false);
  sim_->Pause(sim::Stream::kRealtimeStates);
  const bool lost = sim_->WaitUntil([&robot] { return !robot->connected(); }, 3s);
  // Resumed before the assertion, so a failed wait does not leave the shared simulator's stream
  // paused for later tests.
  sim_->Resume(sim::Stream::kRealtimeStates);
  ASSERT_TRUE(lost);
  ASSERT_TRUE(sim_->WaitUntil([&robot] { return robot->connected(); }, 1s));
  robot.reset();

  std::vector<std::pair<int, std::string>> lines;
  const auto history = Logger::Instance().History();
  for (std::size_t i = lines_before; i < history.size(); ++i) {
    lines.emplace_back(history[i].level, history[i].text);
  }
  using Line = std::pair<int, std::string>;
  EXPECT_THAT(
      lines,
      testing::ElementsAre(
          Line{1, "| | | | | | | | | |  Ostrel Orva v1.9.4.1  | | | | | | | | | |"},
          Line{1, "[ostrel::orva::Robot] Searching for [Talvo4s-SIM01] ..."},
          Line{1, "[ostrel::orva::Robot] Connected to the robot"},
          Line{1, "[ostrel::orva::Robot] Initialization complete"},
          Line{2,
               "[ostrel::orva::Robot] Disconnected from the robot, waiting for reconnection ..."},
          Line{1, "[ostrel::orva::Robot] Connected to the robot"},
          Line{1, ">>>>> Ostrel Orva exited <<<<<"}));
}

// The nominal stiffness depends on the model and the external axes. Talvo4 with one external axis
// gets a leading infinite joint stiffness. CorvaneL with one external axis gets only the seven
// values in talvo4. CorvaneH is refused as unsupported even though a simulator answers for it.
TEST(RobotModels, NominalStiffnessFollowsTheModelAndExternalAxes) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> talvo4 = {6000, 6000, 4200, 4200, 1500, 1500, 1500};
  const struct {
    const char* serial;
    std::size_t dof, external;
    std::vector<double> k_q;
    std::array<double, 6> k_x;
  } cases[] = {
      {"Talvo4-EXT01",
       8,
       1,
       {inf, 6000, 6000, 4200, 4200, 1500, 1500, 1500},
       {10000, 10000, 10000, 1500, 1500, 1500}},
      {"CorvaneL-EXT01", 8, 1, talvo4, {10000, 10000, 10000, 1500, 1500, 1500}},
      {"Ombrine-SIM01", 3, 0, {6000, 6000, 6000}, {15000, 15000, 15000, 0, 0, 0}},
      {"Talvo10R-SIM01",
       7,
       0,
       {12000, 12000, 10000, 10000, 5000, 5000, 5000},
       {20000, 20000, 20000, 3000, 3000, 3000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    sim::SimOptions options = Options(c.serial);
    options.dof = c.dof;
    options.external_axes = c.external;
    // A simulator for each case with that serial, joint count and external axes, destroyed at the
    // end of the iteration.
    sim::SimRobot sim(options);
    Robot robot(c.serial, kLoopback, false, false);
    EXPECT_EQ(robot.info().K_q_nom, c.k_q);
    EXPECT_EQ(robot.info().K_x_nom, c.k_x);
    EXPECT_EQ(robot.info().DoF_e, c.external);
  }
  // A simulator runs under this serial, so the failure comes from the model check and not from a
  // missing robot.
  sim::SimRobot corvane_h(Options("CorvaneH-SIM01"));
  EXPECT_EQ(ErrorOf<std::logic_error>(Construct("CorvaneH-SIM01")),
            "[ostrel::orva::Robot] Unsupported robot model");
}

}  // namespace
}  // namespace ostrel::orva
