// Request commands, plans, primitives and global variables against the simulated controller.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "connected_robot.hpp"
#include "thrown.hpp"

namespace ostrel::orva {
namespace {

using namespace std::chrono_literals;
using sim::SimState;
using test::Outcome;

// Passed as a template argument, so the setup must be a constant; its serial is also given to the
// lite Robot in the last test, which then connects to the same simulated controller.
constexpr test::RobotSetup kSetup{"Talvo4s-CMD01"};

using Clock = std::chrono::steady_clock;
using Request = orva_msgs::msg::RPCRequest;

class RobotRequestsTest : public test::ConnectedRobotTest<kSetup> {
 protected:
  // Seeds two plans, three global variables and two primitive states. Later tests depend on these
  // exact entries, such as plan_b sitting at index 1 and there being exactly three globals. The
  // refusal test calls this again for each case so every case starts from this state.
  void SetUp() override {
    ConnectedRobotTest::SetUp();
    Apply([](SimState& s) {
      s.plans = {"plan_a", "plan_b"};
      s.global_variables = {"home = 1 2 3", "speed = 3", "tool = gripper"};
      s.primitive_states = {"reachedTarget = 1", "timePeriod = 0.5"};
    });
  }

  // Builds a std::string from the C string, so comparing with expected texts is plain string
  // equality and stops at any embedded null character.
  static std::string Text(const Request& request) { return request.text().c_str(); }
};

// Each case enters a control mode, clears the logs and makes one call. That call must produce
// exactly one request with the listed command id, the int, float and string containers, and the
// text.
TEST_F(RobotRequestsTest, RequestIdsAndContainers) {
  const std::vector<double> K_q(7, 100);
  struct Case {
    const char* name;
    std::int16_t mode;
    std::function<void()> call;
    std::uint16_t id;
    std::vector<std::int32_t> ints;
    std::vector<float> floats;
    std::vector<std::string> strings;
    std::string text;
  };
  // Eighteen ports, each -1 unless it is named in the map. The call sets port 0 to true and port
  // 17 to false, so only those entries become 1 and 0. Port 17 is the last valid index; 18 is
  // refused in the next test.
  std::vector<std::int32_t> outputs(18, -1);
  outputs[0] = 1;
  outputs[17] = 0;
  // SetJointImpedance gets seven stiffness values of 100 and an empty second argument, yet the
  // request carries fourteen floats: the seven given values followed by seven of 0.7.
  std::vector<float> impedance(7, 100.0F);
  impedance.resize(14, 0.7F);
  // Columns are the name, the mode entered before the call, the call, the expected command id,
  // then the expected int, float and string containers and the text. PausePlan(true) and
  // PausePlan(false) map to different ids, 24 and 25.
  const std::vector<Case> table{
      {"Enable", 1, [] { robot_->Enable(); }, 1, {}, {}, {}, ""},
      {"SetDigitalOutputs",
       1,
       [] {
         robot_->SetDigitalOutputs({{0, true}, {17, false}});
       },
       8,
       outputs,
       {},
       {},
       ""},
      {"LockExternalAxes", 1, [] { robot_->LockExternalAxes(true); }, 13, {1}, {}, {}, ""},
      {"SyncWithPositioner", 3, [] { robot_->SyncWithPositioner(false); }, 14, {0}, {}, {}, ""},
      {"SetVelocityScale", 8, [] { robot_->SetVelocityScale(100); }, 20, {100}, {}, {}, ""},
      {"ExecutePlan",
       7,
       [] { robot_->ExecutePlan("plan_b", true, false); },
       22,
       {1},
       {},
       {},
       "plan_b"},
      {"PausePlan", 7, [] { robot_->PausePlan(true); }, 24, {}, {}, {}, ""},
      {"ResumePlan", 7, [] { robot_->PausePlan(false); }, 25, {}, {}, {}, ""},
      {"StopPlan", 7, [] { robot_->StopPlan(); }, 26, {}, {}, {}, ""},
      {"SetBreakpointMode", 7, [] { robot_->SetBreakpointMode(true); }, 27, {1}, {}, {}, ""},
      {"StepBreakpoint", 7, [] { robot_->StepBreakpoint(); }, 28, {}, {}, {}, ""},
      {"SetCartesianImpedance",
       9,
       [] {
         // The twelve doubles arrive as one float container, with the six first values before the
         // six second.
         robot_->SetCartesianImpedance({1, 2, 3, 4, 5, 6}, {.3, .4, .5, .6, .7, .8});
       },
       70,
       {},
       {1, 2, 3, 4, 5, 6, .3F, .4F, .5F, .6F, .7F, .8F},
       {},
       ""},
      {"SetJointImpedance",
       3,
       [&] { robot_->SetJointImpedance(K_q, {}); },
       71,
       {},
       impedance,
       {},
       ""},
      {"SetMaxContactWrench",
       10,
       [] {
         robot_->SetMaxContactWrench({1, 1, 1, 2, 2, 2});
       },
       72,
       {},
       {1, 1, 1, 2, 2, 2},
       {},
       ""},
      {"SetNullSpacePosture",
       11,
       [] { robot_->SetNullSpacePosture(initial_.q); },
       73,
       {},
       std::vector<float>(initial_.q.begin(), initial_.q.end()),
       {},
       ""},
      {"SetNullSpaceObjectives",
       9,
       [] { robot_->SetNullSpaceObjectives(0, 0, 0.1); },
       74,
       {},
       {0, 0, 0.1F},
       {},
       ""},
      {"SetJointInertiaScale",
       4,
       [] { robot_->SetJointInertiaScale(std::vector<double>(7, 1)); },
       75,
       {},
       std::vector<float>(7, 1.0F),
       {},
       ""},
      {"SetMaxContactTorque",
       3,
       [] { robot_->SetMaxContactTorque(std::vector<double>(7, 5)); },
       76,
       {},
       std::vector<float>(7, 5.0F),
       {},
       ""},
      {"SetForceControlAxis",
       9,
       [] {
         // The six booleans travel as ints 1 and 0, and the three numbers as floats.
         robot_->SetForceControlAxis({true, false, true, false, false, true}, {0.005, 2, 1});
       },
       80,
       {1, 0, 1, 0, 0, 1},
       {0.005F, 2, 1},
       {},
       ""},
      {"SetForceControlFrame",
       10,
       [] {
         // The frame type is sent as the string TCP, and the seven numbers as floats.
         robot_->SetForceControlFrame(CoordType::TCP, {0, 0, 0.1, 1, 0, 0, 0});
       },
       81,
       {},
       {0, 0, 0.1F, 1, 0, 0, 0},
       {"TCP"},
       ""},
      {"SetPassiveForceControl",
       1,
       [] { robot_->SetPassiveForceControl(true); },
       82,
       {1},
       {},
       {},
       ""},
  };
  // SCOPED_TRACE names the failing case. Logs are cleared after EnterMode so that only the call's
  // requests are counted. ASSERT_EQ ends the test on a wrong count, since requests[0] would
  // otherwise be read from a list of the wrong size.
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    EnterMode(c.mode);
    sim_->ClearLogs();
    c.call();
    const auto requests = sim_->orva_requests();
    ASSERT_EQ(requests.size(), 1U);
    const Request& r = requests[0];
    EXPECT_EQ(r.cmd_id(), c.id);
    EXPECT_EQ(r.int_container(), c.ints);
    EXPECT_EQ(r.float_container(), c.floats);
    EXPECT_EQ(r.string_container(), c.strings);
    EXPECT_EQ(Text(r), c.text);
  }
  // Shows that the simulator applied the outputs request, not just logged it.
  EXPECT_EQ(sim_->state().digital_outputs[0], 1);
}

// Each case sets a mode and a simulator state, then checks the exception kind and text. It also
// checks that no request reached the simulator unless the outcome is ok.
TEST_F(RobotRequestsTest, RequestRefusalsSendNothing) {
  const std::string tag = "[ostrel::orva::Robot::";
  // The comma operator runs both assignments, leaving the simulator with an unreleased E-stop, as
  // the expected texts state.
  const auto estop = [](SimState& s) { s.safety_state = 72, s.safety_inputs[7] = true; };
  const auto ready = [](SimState&) {};
  struct Case {
    std::int16_t mode;
    std::function<void(SimState&)> state;
    std::function<void()> call;
    std::string outcome;
  };
  const std::vector<Case> table{
      {1, estop, [] { robot_->Enable(); },
       "logic_error: " + tag + "Enable] E-stop is not released"},
      {3, ready, [] { robot_->LockExternalAxes(true); },
       "logic_error: " + tag + "LockExternalAxes] Robot is not in IDLE mode"},
      {8, ready, [] { robot_->SetPassiveForceControl(true); },
       "logic_error: " + tag + "SetPassiveForceControl] Robot is not in IDLE mode"},
      {7, estop, [] { robot_->ExecutePlan("plan_a", false, false); },
       "runtime_error: " + tag + "ExecutePlan] Robot is not operational: E-Stop not released"},
      {8, ready, [] { robot_->ExecutePlan("plan_a", false, false); },
       "logic_error: " + tag + "ExecutePlan] Robot is not in an applicable control mode"},
      {7, ready, [] { robot_->ExecutePlan(std::string("plan_a\0x", 8), false, false); },
       "invalid_argument: " + tag +
           "ExecutePlan] Input parameter [plan_name] contains a null character, which the robot "
           "cannot receive"},
      {7, ready, [] { robot_->ExecutePlan(std::string(10001, 'p'), false, false); },
       "length_error: " + tag +
           "ExecutePlan] Input parameter [plan_name] is too long to transmit (requires "
           "10001/10000 bytes of bandwidth)"},
      {1, ready, [] { robot_->SetVelocityScale(50); },
       "logic_error: " + tag + "SetVelocityScale] Robot is not in an applicable control mode"},
      {7, ready, [] { robot_->SetVelocityScale(101); },
       "invalid_argument: " + tag +
           "SetVelocityScale] Input parameter [velocity_scale] cannot exceed 100%"},
      {2, ready, [] { robot_->SetJointImpedance(std::vector<double>(7, 1)); },
       "logic_error: " + tag + "SetJointImpedance] Robot is not in an applicable control mode"},
      {9, ready,
       [] {
         // The value 0.004 is refused here while 0.005 is accepted in the container test, so the
         // lower limit of this value lies between them.
         robot_->SetForceControlAxis({}, {0.004, 1, 1});
       },
       "invalid_argument: " + tag +
           "SetForceControlAxis] Input parameter [max_linear_vel] contains value outside the "
           "valid range"},
      {1, ready,
       [] {
         // Port 18 is one past the last valid index and is refused before any request is sent.
         robot_->SetDigitalOutputs({{18, true}});
       },
       "invalid_argument: " + tag +
           "SetDigitalOutputs] Input map contains port index outside the valid range"},
      {1, ready, [] { robot_->Brake(true); },
       "logic_error: " + tag + "Brake] This function is only available to medical robots"},
      {7, ready, [] { robot_->PausePlan(true); }, "ok"},
      {1, ready, [] { robot_->StepBreakpoint(); },
       "logic_error: " + tag + "StepBreakpoint] Robot is not in an applicable control mode"},
  };
  // The cases share one test body, so SetUp is rerun to start each case from the fixture state.
  // Logs are cleared after the state edit so only the call's traffic counts.
  for (const Case& c : table) {
    SetUp();
    EnterMode(c.mode);
    Apply(c.state);
    sim_->ClearLogs();
    EXPECT_EQ(Outcome(c.call), c.outcome);
    // PausePlan(true) in mode 7 is the only accepted case and must send exactly one request; every
    // refusal must send none. The outcome is printed on failure.
    EXPECT_EQ(sim_->orva_request_count(), c.outcome == "ok" ? 1U : 0U) << c.outcome;
  }
}

// Ids 1, 24 and 23 are scripted to fail; the other tests show these are Enable, pause and the
// plan-list read. Each failure yields its own text. ExecutePlan by index reports the plan_list
// error because it reads the list first.
TEST_F(RobotRequestsTest, FailedRequestsRaiseTheirTexts) {
  const std::string tag = "runtime_error: [ostrel::orva::Robot::";
  EnterMode(7);
  for (std::uint16_t id : {1, 24, 23}) sim_->ScriptOrva(id, sim::OrvaReplyScript::Fail());
  EXPECT_EQ(Outcome([] { robot_->Enable(); }), tag + "Enable] Failed to deliver the request");
  EXPECT_EQ(Outcome([] { robot_->PausePlan(true); }),
            tag + "PausePlan] Failed to execute pause request");
  EXPECT_EQ(Outcome([] { robot_->plan_list(); }), tag + "plan_list] No reply from the robot");
  EXPECT_EQ(Outcome([] { robot_->ExecutePlan(0U, false, false); }),
            tag + "plan_list] No reply from the robot");
}

// Reading the list returns the seeded plans in order. Executing by index 1 first reads the list
// (id 23), then sends id 22 with the name plan_b.
TEST_F(RobotRequestsTest, PlansByNameAndIndex) {
  EXPECT_EQ(robot_->plan_list(), (std::vector<std::string>{"plan_a", "plan_b"}));
  EnterMode(7);
  sim_->ClearLogs();
  robot_->ExecutePlan(1U, false, false);
  auto requests = sim_->orva_requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].cmd_id(), 23);
  EXPECT_EQ(requests[1].cmd_id(), 22);
  EXPECT_EQ(Text(requests[1]), "plan_b");

  sim_->ClearLogs();
  // Index 2 is past the two plans. The list is still read, giving one request, and the call is
  // refused after that read.
  EXPECT_EQ(Outcome([] { robot_->ExecutePlan(2U, false, false); }),
            "invalid_argument: [ostrel::orva::Robot::ExecutePlan] Input parameter [index] is "
            "outside the valid range");
  EXPECT_EQ(sim_->orva_request_count(), 1U);

  // With its last argument true, the call does not return for at least 300 ms, timed with a steady
  // clock.
  const auto start = Clock::now();
  robot_->ExecutePlan("plan_a", false, true);
  EXPECT_GE(Clock::now() - start, 300ms);
}

TEST_F(RobotRequestsTest, ClearFaultPollsUntilTheFaultClears) {
  Apply([](SimState& s) {
    s.system_state = 14;
    s.fault_clear_time = 300ms;
  });
  // The fault is set to clear after 300 ms. ClearFault(0) still sends id 2 but returns false.
  EXPECT_FALSE(robot_->ClearFault(0));
  EXPECT_EQ(sim_->orva_requests().at(0).cmd_id(), 2);
  // The fault is set again so the second call has one to clear; the 300 ms clear time set above
  // still holds, and ClearFault(5) returns true.
  Apply([](SimState& s) { s.system_state = 14; });
  EXPECT_TRUE(robot_->ClearFault(5));
  EXPECT_FALSE(robot_->fault());

  // With a persisting fault, ClearFault(1) returns false and fault() still reports it.
  Apply([](SimState& s) {
    s.system_state = 13;
    s.fault_persists = true;
  });
  EXPECT_FALSE(robot_->ClearFault(1));
  EXPECT_TRUE(robot_->fault());
}

TEST_F(RobotRequestsTest, PrimitiveTextsUpToTheirLimit) {
  // Mode 8 accepts primitives and mode 7 does not. A primitive with no parameters is sent as
  // Home() with id 21.
  EnterMode(8);
  robot_->ExecutePrimitive("Home", {}, false);
  // "P(s = " + value + ")": 10000 characters pass, 10001 do not.
  robot_->ExecutePrimitive("P", {{"s", std::string(9993, 'x')}}, false);
  const auto requests = sim_->orva_requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].cmd_id(), 21);
  EXPECT_EQ(Text(requests[0]), "Home()");
  EXPECT_EQ(Text(requests[1]).size(), 10000U);

  // Logs are cleared here so the final count covers all three refused calls.
  sim_->ClearLogs();
  const std::string tag = "[ostrel::orva::Robot::ExecutePrimitive]";
  EXPECT_EQ(Outcome([] {
              robot_->ExecutePrimitive("P", {{"s", std::string(9994, 'x')}}, false);
            }),
            "length_error: " + tag +
                " Input map [input_params] is too long to transmit (requires 10001/10000 bytes "
                "of bandwidth)");
  // An embedded null in a parameter value is refused even though the text is short.
  EXPECT_EQ(Outcome([] {
              robot_->ExecutePrimitive("P", {{"s", std::string("a\0b", 3)}}, false);
            }),
            "invalid_argument: " + tag +
                " Input map [input_params] contains a null character, which the robot cannot "
                "receive");
  EnterMode(7);
  EXPECT_EQ(Outcome([] { robot_->ExecutePrimitive("Home", {}, false); }),
            "logic_error: " + tag + " Robot is not in an applicable control mode");
  EXPECT_EQ(sim_->orva_request_count(), 0U);
}

// Parameters are written in name order (n, target, vel), each as name = value and joined by
// commas. The position prints its seven values followed by six zeros. With the last argument true,
// the call blocks for at least 300 ms.
TEST_F(RobotRequestsTest, PrimitiveStartWaitAndParameters) {
  EnterMode(8);
  JPos pos;
  pos.q_m = {10, 20, 30, 40, 50, 60, 70};
  const auto start = Clock::now();
  robot_->ExecutePrimitive("MoveJ", {{"target", pos}, {"vel", 0.5}, {"n", 2}}, true);
  EXPECT_GE(Clock::now() - start, 300ms);
  EXPECT_EQ(Text(sim_->orva_requests().at(0)),
            "MoveJ(n = 2, target = 10 20 30 40 50 60 70 0 0 0 0 0 0, vel = 0.5)");
}

// The seeded texts are read by their shape: 3 as an int, 1 2 3 as a vector of ints, and gripper as
// a string.
TEST_F(RobotRequestsTest, GlobalVariables) {
  const auto vars = robot_->global_variables();
  ASSERT_EQ(vars.size(), 3U);
  EXPECT_EQ(std::get<int>(vars.at("speed")), 3);
  EXPECT_EQ(std::get<std::vector<int>>(vars.at("home")), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(std::get<std::string>(vars.at("tool")), "gripper");

  // Another alternative than the robot's is sent as it is.
  sim_->ClearLogs();
  // Setting first reads the variables (id 11), then sends id 12 with one name = value text for all
  // entries.
  robot_->SetGlobalVariables({{"speed", 5}, {"tool", 7}});
  auto requests = sim_->orva_requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].cmd_id(), 11);
  EXPECT_EQ(requests[1].cmd_id(), 12);
  EXPECT_EQ(Text(requests[1]), "speed = 5, tool = 7");
  EXPECT_EQ(std::get<int>(robot_->global_variables().at("tool")), 7);

  const std::string tag = "[ostrel::orva::Robot::SetGlobalVariables]";
  sim_->ClearLogs();
  EXPECT_EQ(Outcome([] { robot_->SetGlobalVariables({}); }),
            "length_error: " + tag + " Input map [global_vars] is empty");
  EXPECT_EQ(sim_->orva_request_count(), 0U);
  // The map is ordered by name, so alpha is checked before speed and zeta and is the one reported;
  // only the read went out.
  EXPECT_EQ(Outcome([] {
              robot_->SetGlobalVariables({{"zeta", 1}, {"alpha", 1}, {"speed", 1}});
            }),
            "invalid_argument: " + tag + " The specified global variable [alpha] does not exist");
  EXPECT_EQ(sim_->orva_request_count(), 1U);  // the read only
  EXPECT_EQ(Outcome([] {
              // The text speed = plus 9993 digits is 10001 characters, one over the limit.
              robot_->SetGlobalVariables({{"speed", std::string(9993, '9')}});
            }),
            "length_error: " + tag +
                " Input map [global_vars] is too long to transmit (requires 10001/10000 bytes of "
                "bandwidth)");
  // Failing the read makes the error come from global_variables, showing that SetGlobalVariables
  // reads through it.
  sim_->ScriptOrva(11, sim::OrvaReplyScript::Fail());
  EXPECT_EQ(Outcome([] {
              robot_->SetGlobalVariables({{"speed", 1}});
            }),
            "runtime_error: [ostrel::orva::Robot::global_variables] No reply from the robot");
}

// Primitive states are requested over the bexa channel with id 2.
TEST_F(RobotRequestsTest, PrimitiveStatesAreRequestedAgainWhileCorrupted) {
  const auto states = robot_->primitive_states();
  EXPECT_EQ(std::get<int>(states.at("reachedTarget")), 1);
  EXPECT_EQ(std::get<double>(states.at("timePeriod")), 0.5);

  ostrel_bexa_msgs::msg::RPCReply corrupted;
  // The client treats this reply as corrupted: its value 0 never shows up in the result.
  corrupted.string_container() = {"reachedTarget = 0", ""};
  const std::vector<sim::BexaReplyScript> five(5, sim::BexaReplyScript::Carrying(corrupted));
  sim_->ClearLogs();
  // Five corrupted replies are followed by the simulator's own, which gives six requests and the
  // seeded value 1.
  sim_->QueueBexa(2, five);
  EXPECT_EQ(std::get<int>(robot_->primitive_states().at("reachedTarget")), 1);
  EXPECT_EQ(sim_->bexa_request_count(), 6U);

  sim_->ClearLogs();
  // Six corrupted replies use up every attempt, so the call throws after the sixth request.
  sim_->QueueBexa(2, five);
  sim_->QueueBexa(2, {sim::BexaReplyScript::Carrying(corrupted)});
  EXPECT_EQ(Outcome([] { robot_->primitive_states(); }),
            "runtime_error: [ostrel::orva::Robot::primitive_states] Still received corrupted data "
            "after several attempts");
  EXPECT_EQ(sim_->bexa_request_count(), 6U);

  sim_->ClearLogs();
  // An empty state list does not count as corrupted: it takes one request and gives an empty map.
  Apply([](SimState& s) { s.primitive_states.clear(); });
  EXPECT_TRUE(robot_->primitive_states().empty());
  EXPECT_EQ(sim_->bexa_request_count(), 1U);
}

// A lite connection has no stream data: the mode switch and the primitive skip the
// operational check, the motion commands do not.
TEST_F(RobotRequestsTest, LiteConnectionSkipsTheOperationalCheckWhereAllowed) {
  // The fourth argument true makes this the lite connection. With no stream data, its status stays
  // BOOTING after it reaches IDLE.
  Robot lite(kSetup.serial, {"127.0.0.1"}, false, true);
  ASSERT_TRUE(sim_->WaitUntil([&] { return lite.mode() == Mode::IDLE; }, 2s));
  EXPECT_EQ(lite.operational_status(), OperationalStatus::BOOTING);
  sim_->ClearLogs();
  lite.SwitchMode(Mode::NRT_PRIMITIVE_EXECUTION);
  ASSERT_TRUE(sim_->WaitUntil([&] { return lite.mode() == Mode::NRT_PRIMITIVE_EXECUTION; }, 2s));
  lite.ExecutePrimitive("Home", {}, false);
  // Two requests were sent, the mode switch and the primitive, and the operational check refused
  // neither.
  EXPECT_EQ(sim_->orva_request_count(), 2U);
  // A motion command still checks the operational status and fails with System booting.
  EXPECT_EQ(Outcome([&] { lite.SendCartesianMotionForce({}, {}, {}, 1, 1, 1, 1); }),
            "runtime_error: [ostrel::orva::Robot::SendCartesianMotionForce] Robot is not "
            "operational: System booting");
}

}  // namespace
}  // namespace ostrel::orva
