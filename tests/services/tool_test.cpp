// Tool against the simulated controller.
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostrel/orva/maintenance.hpp>
#include <ostrel/orva/tool.hpp>

#include "service_session.hpp"

namespace ostrel::orva::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using namespace std::chrono_literals;

// Request ids seen in SentIds(): the mode switch, the plan start and the payload calibration
// result.
constexpr int kSwitchMode = 7;
constexpr int kPlan = 22;
constexpr int kPayload = 37;

using ToolTest = ServiceSession;

TEST_F(ToolTest, ConstructionFailures) {
  // An unchanged count afterwards shows a failed construction keeps no client reference.
  const long holders = ClientHolders();
  ExpectConstructionChecks("Tool", [] { Tool tool(robot()); });
  EXPECT_EQ(ClientHolders(), holders);
  EXPECT_THAT(SentIds(), IsEmpty());
}

// Add of the existing Flange reports the mode, not the duplicate, so mode comes before any name
// check; UNKNOWN is refused like any other non-idle mode.
TEST_F(ToolTest, ChangesNeedIdleModeAndSendNothingOtherwise) {
  Tool tool(robot());
  const std::vector<std::pair<std::string, std::function<void()>>> changes{
      {"Tool::Add", [&] { tool.Add("Flange", ToolParams()); }},  // exists: mode comes first
      {"Tool::Update", [&] { tool.Update("Flange", ToolParams()); }},
      {"Tool::Remove", [&] { tool.Remove("Flange"); }},
      {"Tool::Switch", [&] { tool.Switch("Flange"); }},
      {"Tool::CalibratePayloadParams", [&] { tool.CalibratePayloadParams(true); }},
  };
  for (const Mode mode : {Mode::NRT_PLAN_EXECUTION, Mode::RT_JOINT_TORQUE, Mode::UNKNOWN}) {
    EnterMode(mode);
    for (const auto& [scope, call] : changes) {
      EXPECT_EQ(ErrorOf<std::logic_error>(call),
                "[ostrel::orva::" + scope + "] Robot is not in IDLE mode");
    }
  }
  // Not even the existence query goes out for a refused change.
  EXPECT_THAT(SentIds(), IsEmpty());
  // The queries run in any mode.
  EXPECT_THAT(tool.list(), ElementsAre("Flange"));
}

// Tool records travel as float and come back widened to double, so mass 0.1 reads back as
// 0.10000000149011612, while values exact in float, like the inertia integers, compare equal.
TEST_F(ToolTest, ToolRecordsRoundTripAsFloats) {
  Tool tool(robot());
  EXPECT_THAT(tool.list(), ElementsAre("Flange"));
  EXPECT_EQ(tool.name(), "Flange");

  ToolParams params;
  params.mass = 0.1;
  params.com = {0.01, 0.02, 0.03};
  params.inertia = {1, 2, 3, 4, 5, 6};
  params.tcp_location = {0, 0, 0.1, 1, 0, 0, 0};
  tool.Add("Gripper-A", params);
  const auto add = LastRequest(30);
  EXPECT_EQ(add.tool().name(), "Gripper-A");
  EXPECT_EQ(add.tool().mass(), 0.1f);
  EXPECT_THAT(add.tool().tcp_location(), ElementsAre(0, 0, 0.1f, 1, 0, 0, 0));
  // The first two ids come from list() and name() above; Add itself sends one existence query on
  // 36, then the record on 30.
  EXPECT_THAT(SentIds(), ElementsAre(36, 34, 36, 30));

  // A named read goes out as request 35, carrying that name.
  const ToolParams read = tool.params("Gripper-A");
  EXPECT_EQ(read.mass, 0.10000000149011612);
  EXPECT_EQ(read.com[2], static_cast<double>(0.03f));
  EXPECT_EQ(read.inertia, params.inertia);
  EXPECT_EQ(read.tcp_location[2], static_cast<double>(0.1f));
  EXPECT_EQ(LastRequest(35).tool().name(), "Gripper-A");

  params.mass = 2.5;
  tool.Update("Gripper-A", params);
  tool.Switch("Gripper-A");
  EXPECT_EQ(LastRequest(33).tool().mass(), 0.0f);  // a switch carries a zero record
  EXPECT_EQ(tool.name(), "Gripper-A");
  // params() without a name reads the current tool, now Gripper-A with the updated mass 2.5, which
  // is exact in float.
  EXPECT_EQ(tool.params().mass, 2.5);
  EXPECT_THAT(tool.list(), ElementsAre("Flange", "Gripper-A"));
  EXPECT_TRUE(tool.exist("Gripper-A"));
  // Names match case-sensitively, and the empty name is simply absent.
  EXPECT_FALSE(tool.exist("gripper-a"));
  EXPECT_FALSE(tool.exist(""));

  sim().ClearLogs();
  EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { tool.Add("Gripper-A", params); }),
            "[ostrel::orva::Tool::Add] The specified tool [Gripper-A] already exists");
  EXPECT_EQ(ErrorOf<std::logic_error>([&] { tool.Remove("Flange"); }),
            "[ostrel::orva::Tool::Remove] Removing [Flange] is not allowed");
  for (const std::string op : {"Update", "Switch", "Remove", "params"}) {
    // Remove gets the lowercase "flange" to show the protected name is matched exactly: it is
    // treated as a missing tool, not refused like Flange.
    const std::string name = op == "Remove" ? "flange" : "Nothing";
    EXPECT_EQ(ErrorOf<std::invalid_argument>([&] {
                if (op == "Update") tool.Update(name, params);
                if (op == "Switch") tool.Switch(name);
                if (op == "Remove") tool.Remove(name);
                if (op == "params") tool.params(name);
              }),
              "[ostrel::orva::Tool::" + op + "] The specified tool [" + name + "] does not exist");
  }
  // Only existence tests went out; Remove("Flange") sent nothing at all.
  EXPECT_THAT(SentIds(), ElementsAre(36, 36, 36, 36, 36));

  tool.Remove("Gripper-A");
  EXPECT_EQ(LastRequest(32).tool().name(), "Gripper-A");
  EXPECT_THAT(tool.list(), ElementsAre("Flange"));
}

// A failing id breaks every call that uses it, and the error names the method that made the
// failing request: Add, Switch and params(name) all report Tool::exist.
TEST_F(ToolTest, ToolRequestFailures) {
  Tool tool(robot());
  sim().ScriptOrva(36, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { tool.list(); }),
            "[ostrel::orva::Tool::list] No reply from the robot");
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { tool.exist("Flange"); }, [&] { tool.Add("x", ToolParams()); },
           [&] { tool.Switch("x"); }, [&] { tool.params("x"); }}) {
    EXPECT_EQ(ErrorOf<std::runtime_error>(call),
              "[ostrel::orva::Tool::exist] No reply from the robot");
  }
  // Back to normal replies before the next id is scripted to fail.
  sim().ClearScripts();

  sim().ScriptOrva(34, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { tool.name(); }),
            "[ostrel::orva::Tool::name] No reply from the robot");
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { tool.params(); }),
            "[ostrel::orva::Tool::params] No reply from the robot");
  // A named read goes through request 35, so its failure is reported as Tool::params.
  sim().ScriptOrva(35, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { tool.params("Flange"); }),
            "[ostrel::orva::Tool::params] No reply from the robot");
  // Ids 30 to 33 fail while the existence query on 36 still answers, so each change gets as far as
  // its send.
  for (const int id : {30, 31, 32, 33}) sim().ScriptOrva(id, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { tool.Add("x", ToolParams()); }),
            "[ostrel::orva::Tool::Add] Failed to deliver the request");
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { tool.Update("Flange", ToolParams()); }),
            "[ostrel::orva::Tool::Update] Failed to deliver the request");
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { tool.Switch("Flange"); }),
            "[ostrel::orva::Tool::Switch] Failed to deliver the request");
  // Remove needs an existing tool other than Flange to reach its send, so the simulator gains one.
  sim().Update([](SimState& s) { s.services.tools.push_back({"Spare"}); });
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { tool.Remove("Spare"); }),
            "[ostrel::orva::Tool::Remove] Failed to deliver the request");
}

// A calibration switches mode, starts a plan, fetches the result, then switches mode again,
// leaving the robot idle.
TEST_F(ToolTest, PayloadCalibration) {
  Tool tool(robot());
  sim().Update([](SimState& s) { s.services.payload_calibration.duration = 500ms; });
  const ToolParams with_tool = tool.CalibratePayloadParams(true);
  EXPECT_THAT(SentIds(), ElementsAre(kSwitchMode, kPlan, kPayload, kSwitchMode));
  EXPECT_THAT(LastRequest(kSwitchMode).int_container(), ElementsAre(1));
  // The second request sent is the plan start.
  const auto plan = sim().orva_requests()[1];
  EXPECT_STREQ(plan.text().c_str(), "PLAN-ToolDynCaliWithTool-Orva");
  EXPECT_THAT(plan.int_container(), ElementsAre(0));
  EXPECT_EQ(with_tool.mass, 1.25);
  EXPECT_EQ(with_tool.com[2], static_cast<double>(0.08f));
  EXPECT_EQ(with_tool.inertia[1], static_cast<double>(0.002f));
  // The result carries no TCP: all seven tcp_location values are zero.
  EXPECT_EQ(with_tool.tcp_location, (std::array<double, 7>{}));
  EXPECT_EQ(robot().mode(), Mode::IDLE);

  // With false a different plan name goes out.
  tool.CalibratePayloadParams(false);
  EXPECT_STREQ(LastRequest(kPlan).text().c_str(), "PLAN-ToolDynCaliNoTool-Orva");
}

TEST_F(ToolTest, PayloadCalibrationFailuresLeaveThePlanMode) {
  Tool tool(robot());
  // The robot drops busy and reports the fault in one step, on two streams that arrive apart;
  // 800 ms ends the calibration well between the client's busy checks (300 ms after the plan
  // starts, then every second), so it reads busy, then the fault, never one without the other.
  sim().Update([](SimState& s) {
    s.services.payload_calibration.duration = 800ms;
    s.services.payload_calibration.faults = true;
  });
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { tool.CalibratePayloadParams(true); }),
            "[ostrel::orva::Tool::CalibratePayloadParams] Fault occurred during the calibration");
  // After the fault nothing more is sent, so the robot is left in plan execution mode rather than
  // switched back.
  EXPECT_THAT(SentIds(), ElementsAre(kSwitchMode, kPlan));
  EXPECT_EQ(robot().mode(), Mode::NRT_PLAN_EXECUTION);

  // Starts the next sub-case from the fixture's state, since the previous one left the robot in
  // plan execution mode.
  SetUp();
  sim().Update([](SimState& s) { s.services.payload_calibration.duration = 300ms; });
  // A failed result request likewise leaves plan mode in force.
  sim().ScriptOrva(kPayload, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { tool.CalibratePayloadParams(false); }),
            "[ostrel::orva::Tool::CalibratePayloadParams] Failed to get the calibration result");
  EXPECT_EQ(robot().mode(), Mode::NRT_PLAN_EXECUTION);

  // A plan the robot refuses to start: the command's own text.
  SetUp();
  sim().ScriptOrva(kPlan, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { tool.CalibratePayloadParams(false); }),
            "[ostrel::orva::Robot::ExecutePlan] Failed to deliver the request");
}

// A lite Robot receives no stream data, so it cannot see a fault: with the controller faulting
// during each calibration, both would report success (and the torque calibration save the
// faulted result). They refuse to run there instead, before anything is sent.
TEST_F(ToolTest, CalibrationsRefuseALiteRobot) {
  Robot lite(kServiceRobot.serial, test::kLoopback, false, true);
  // Waits until the lite Robot reads IDLE, so the refusal below comes from its being lite, not
  // from the mode.
  ASSERT_TRUE(WaitFor([&] { return lite.mode() == Mode::IDLE; }));
  sim().Update([](SimState& s) {
    s.services.payload_calibration.faults = true;
    s.services.torque_sensor_calibration.faults = true;
  });
  sim().ClearLogs();
  Tool tool(lite);
  Maintenance maintenance(lite);
  const std::vector<std::pair<std::string, std::function<void()>>> calibrations{
      {"Tool::CalibratePayloadParams", [&] { tool.CalibratePayloadParams(true); }},
      {"Maintenance::CalibrateJointTorqueSensors",
       [&] { maintenance.CalibrateJointTorqueSensors({}); }},
  };
  for (const auto& [scope, call] : calibrations) {
    EXPECT_EQ(ErrorOf<std::logic_error>(call),
              "[ostrel::orva::" + scope + "] Not available on a lite Robot instance");
  }
  // Nothing was sent, and no faulted torque calibration was saved.
  EXPECT_THAT(SentIds(), IsEmpty());
  EXPECT_EQ(sim().state().services.torque_calibrations_saved, 0);
}

}  // namespace
}  // namespace ostrel::orva::testing
