// The simulated controller seen from the wire: raw middleware endpoints play the client.
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "client_side.hpp"
#include "ostrel/sim/sim_robot.hpp"

namespace ostrel::sim {
namespace {

using testing::ClientSide;
using testing::Eventually;
using namespace std::chrono_literals;

// Command ids of the operations service; kBexaVersion and kPlanInfo belong to the data-server
// service, so kPlanInfo shares its value with kOrvaVersion without clashing.
constexpr std::uint16_t kOrvaVersion = 3;
constexpr std::uint16_t kRobotInfo = 6;
constexpr std::uint16_t kSwitchMode = 7;
constexpr std::uint16_t kBexaVersion = 1;
constexpr std::uint16_t kPlanInfo = 3;

// One controller and one client serve the whole suite, so discovery is paid for once; SetUp
// restores the shared state before each test.
class SimRobotTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sim_ = new SimRobot(SimOptions{});
    client_ = new ClientSide(sim_->topic_suffix());
    // A copy of the starting state, which SetUp writes back before every test.
    initial_ = new SimState(sim_->state());
    // If matching fails, the suite stops here rather than letting each test time out.
    ASSERT_TRUE(client_->WaitUntilMatched());
  }

  // The client goes first, before the controller it talks to.
  static void TearDownTestSuite() {
    delete client_;
    delete sim_;
    delete initial_;
  }

  // Undoes whatever a previous test left behind: scripts, paused streams, state and logs, so the
  // tests do not depend on their order.
  void SetUp() override {
    sim_->ClearScripts();
    for (Stream s : {Stream::kRealtimeStates, Stream::kBasicStreamData, Stream::kExtraStreamData}) {
      sim_->Resume(s);
    }
    sim_->Update([](SimState& state) { state = *initial_; });
    // Logs are cleared last, after the state restore, so each test starts with empty logs.
    sim_->ClearLogs();
  }

  static SimRobot* sim_;
  static ClientSide* client_;
  static SimState* initial_;
};

SimRobot* SimRobotTest::sim_ = nullptr;
ClientSide* SimRobotTest::client_ = nullptr;
SimState* SimRobotTest::initial_ = nullptr;

TEST_F(SimRobotTest, AnswersWhatConstructionNeeds) {
  orva_msgs::msg::RPCReply version;
  ASSERT_TRUE(client_->CallOrva(kOrvaVersion, version));
  EXPECT_TRUE(version.success());
  EXPECT_EQ(version.cmd_id(), kOrvaVersion);
  ASSERT_EQ(version.string_container().size(), 1u);
  EXPECT_EQ(version.string_container()[0], "v1.9.4");

  ostrel_bexa_msgs::msg::RPCReply bexa_version;
  ASSERT_TRUE(client_->CallBexa(kBexaVersion, bexa_version));
  EXPECT_TRUE(bexa_version.success());
  EXPECT_EQ(bexa_version.cmd_id(), kBexaVersion);
  ASSERT_EQ(bexa_version.string_container().size(), 1u);
  const std::string& text = bexa_version.string_container()[0];
  // The part after the first ':' is the version; with no ':' find gives npos, npos + 1 wraps to 0,
  // and the whole text is compared.
  EXPECT_EQ(text.substr(text.find(':') + 1), "v1.4");

  orva_msgs::msg::RPCReply info;
  ASSERT_TRUE(client_->CallOrva(kRobotInfo, info));
  EXPECT_TRUE(info.success());
  EXPECT_EQ(info.cmd_id(), kRobotInfo);
  EXPECT_EQ(info.string_container(), std::vector<std::string>{"v3.1.4"});
  EXPECT_EQ(info.int_container(), (std::vector<std::int32_t>{0, 7, 7, 1}));
  const auto& f = info.float_container();
  // 28 floats for 7 joints is four groups of seven, indexed as f[7 * group + joint] below.
  ASSERT_EQ(f.size(), 28u);
  for (std::size_t i = 0; i < 7; ++i) {
    // Group 0 must exceed group 1 joint by joint, and groups 2 and 3 must be positive.
    EXPECT_GT(f[i], f[7 + i]) << "joint " << i << ": upper limits come first";
    EXPECT_GT(f[14 + i], 0.0f);
    EXPECT_GT(f[21 + i], 0.0f);
  }
  // The starting posture lies within the limits the robot reports.
  const SimState state = sim_->state();
  // The starting posture is checked against groups 0 and 1 as upper and lower bounds.
  ASSERT_EQ(state.q.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_LE(state.q[i], f[i]);
    EXPECT_GE(state.q[i], f[7 + i]);
  }
}

TEST_F(SimRobotTest, ModeStartsIdleAndFollowsAcceptedSwitchesBeforeTheReply) {
  EXPECT_EQ(sim_->state().mode, kModeIdle);
  // In idle the states stream carries mode 1; the wait also confirms the stream is flowing before
  // the switch.
  ASSERT_TRUE(Eventually([] { return client_->realtime_states.get().flags().mode() == 1; }));

  orva_msgs::msg::RPCReply reply;
  // The target mode travels as the first int of the request.
  ASSERT_TRUE(client_->CallOrva(kSwitchMode, reply, 2.0, {kModeRtJointPosition}));
  EXPECT_TRUE(reply.success());
  EXPECT_EQ(reply.cmd_id(), kSwitchMode);
  // The controller has already switched when the call returns, not just when a later sample shows
  // it.
  EXPECT_EQ(sim_->state().mode, kModeRtJointPosition);
  // In one process the states sample is delivered while it is written, before the reply.
  EXPECT_EQ(client_->realtime_states.get().flags().mode(), kModeRtJointPosition);

  // Refused: a mode outside the table, a missing argument, and a scripted failure.
  struct Case {
    std::vector<std::int32_t> ints;
    bool scripted_failure;
  };
  // Four refusals: 13, 0, no argument, and a valid 3 turned down by a queued Fail that applies to
  // that call only.
  for (const Case& c : {Case{{13}, false}, Case{{0}, false}, Case{{}, false}, Case{{3}, true}}) {
    if (c.scripted_failure) sim_->QueueOrva(kSwitchMode, {OrvaReplyScript::Fail()});
    // The call itself succeeds; only the reply reports failure.
    ASSERT_TRUE(client_->CallOrva(kSwitchMode, reply, 2.0, c.ints));
    EXPECT_FALSE(reply.success());
    // After each refusal the mode is still the one accepted above, so a refused switch changes
    // nothing.
    EXPECT_EQ(sim_->state().mode, kModeRtJointPosition);
  }
}

TEST_F(SimRobotTest, LogsDecodedRequestsBeforeReplying) {
  constexpr std::uint16_t kUnhandled = 199;
  // A default script makes an id with no handler answer successfully; without it such an id is
  // refused, as shown with 250 below.
  sim_->ScriptOrva(kUnhandled, OrvaReplyScript{});
  orva_msgs::msg::RPCRequest request;
  request.cmd_id(kUnhandled);
  request.int_container() = {1, -2, 3};
  request.float_container() = {0.5f, -1.25f};
  request.string_container() = {"a", "", "ccc"};
  // Every field of the request is filled so the log can be checked field by field for full
  // decoding.
  request.text() = std::string("file.traj");
  request.byte_container() = {0, 255, 7};
  request.tool().name("gripper");
  request.tool().mass(1.5f);
  orva_msgs::msg::RPCReply reply;
  ASSERT_TRUE(client_->orva.Call(request, reply, 2.0));
  EXPECT_TRUE(reply.success());

  // No wait: the request was in the log before its reply went out.
  const auto log = sim_->orva_requests();
  ASSERT_EQ(log.size(), 1u);
  const auto& logged = log[0];
  EXPECT_EQ(logged.cmd_id(), kUnhandled);
  EXPECT_EQ(logged.int_container(), request.int_container());
  EXPECT_EQ(logged.float_container(), request.float_container());
  EXPECT_EQ(logged.string_container(), request.string_container());
  EXPECT_EQ(std::string(logged.text().c_str()), "file.traj");
  EXPECT_EQ(logged.byte_container(), request.byte_container());
  EXPECT_EQ(logged.tool().name(), "gripper");
  EXPECT_FLOAT_EQ(logged.tool().mass(), 1.5f);

  ostrel_bexa_msgs::msg::RPCReply bexa_reply;
  ASSERT_TRUE(client_->CallBexa(kPlanInfo, bexa_reply));
  // Data-server requests are logged apart from operations requests, so this log holds just the one
  // call.
  ASSERT_EQ(sim_->bexa_request_count(), 1u);
  EXPECT_EQ(sim_->bexa_requests()[0].cmd_id(), kPlanInfo);
}

TEST_F(SimRobotTest, ScriptedRepliesPerCommandId) {
  orva_msgs::msg::RPCReply body;
  body.string_container() = {"v0.0.1"};
  body.int_container() = {42};
  struct Case {
    const char* name;
    OrvaReplyScript script;
    // Also picks the call's timeout below: 2 s when the reply arrives, 0.3 s when it does not.
    bool arrives;  // within the call's timeout
    bool success;
    std::uint32_t cmd_id;
    std::uint64_t replies;  // how many reach the reply topic in the end
  };
  const std::vector<Case> cases{
      {"normal", OrvaReplyScript{}, true, true, kOrvaVersion, 1},
      {"fail", OrvaReplyScript::Fail(), true, false, kOrvaVersion, 1},
      {"wrong id", OrvaReplyScript::WrongId(65536 + kOrvaVersion), true, true, 65536 + kOrvaVersion,
       1},
      {"twice", OrvaReplyScript::Twice(), true, true, kOrvaVersion, 2},
      {"never", OrvaReplyScript::Never(), false, false, 0, 0},
      {"late", OrvaReplyScript::Late(600ms), false, false, 0, 1},
      {"carrying", OrvaReplyScript::Carrying(body), true, true, kOrvaVersion, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ScriptOrva replaces the standing script for this id, so each case starts from its own
    // script.
    sim_->ScriptOrva(kOrvaVersion, c.script);
    const std::uint64_t before = client_->orva_replies.count();
    const std::size_t requests = sim_->orva_request_count();
    const std::size_t written = sim_->orva_replies().size();
    orva_msgs::msg::RPCReply reply;
    ASSERT_EQ(client_->CallOrva(kOrvaVersion, reply, c.arrives ? 2.0 : 0.3), c.arrives);
    if (c.arrives) {
      EXPECT_EQ(reply.success(), c.success);
      EXPECT_EQ(reply.cmd_id(), c.cmd_id);
    }
    // Counted once the controller has settled the request, its late reply written too: no
    // reply can follow, and the client has taken every one written.
    ASSERT_TRUE(Eventually(
        [&] { return sim_->orva_request_count() > requests && sim_->unsettled_requests() == 0; }));
    EXPECT_EQ(sim_->orva_replies().size() - written, c.replies);
    // First waits for the client to catch up, then checks equality, so a surplus reply fails the
    // test instead of passing the wait.
    EXPECT_TRUE(Eventually([&] { return client_->orva_replies.count() >= before + c.replies; }));
    EXPECT_EQ(client_->orva_replies.count(), before + c.replies);
  }
  // The containers given replace the handler's.
  orva_msgs::msg::RPCReply reply;
  // The standing script is still the last case's Carrying(body), so this reply carries body's
  // containers in place of the handler's.
  ASSERT_TRUE(client_->CallOrva(kOrvaVersion, reply));
  EXPECT_EQ(reply.string_container(), body.string_container());
  EXPECT_EQ(reply.int_container(), body.int_container());
}

TEST_F(SimRobotTest, QueuedRepliesComeFirstThenTheStandingScript) {
  // The queue is used up first, Fail and then a normal reply; after that the standing WrongId(4)
  // answers every call.
  sim_->QueueOrva(kOrvaVersion, {OrvaReplyScript::Fail(), OrvaReplyScript{}});
  sim_->ScriptOrva(kOrvaVersion, OrvaReplyScript::WrongId(4));
  std::vector<std::pair<bool, std::uint32_t>> seen;
  for (int i = 0; i < 4; ++i) {
    orva_msgs::msg::RPCReply reply;
    ASSERT_TRUE(client_->CallOrva(kOrvaVersion, reply));
    seen.emplace_back(reply.success(), reply.cmd_id());
  }
  const std::vector<std::pair<bool, std::uint32_t>> expected{
      {false, kOrvaVersion}, {true, kOrvaVersion}, {true, 4}, {true, 4}};
  EXPECT_EQ(seen, expected);

  // Cleared scripts answer normally again; an id without a handler is refused unless scripted.
  sim_->ClearScripts();
  orva_msgs::msg::RPCReply reply;
  ASSERT_TRUE(client_->CallOrva(kOrvaVersion, reply));
  EXPECT_TRUE(reply.success());
  ASSERT_TRUE(client_->CallOrva(250, reply));
  EXPECT_FALSE(reply.success());
  // A refused unhandled id still echoes its cmd_id in the reply.
  EXPECT_EQ(reply.cmd_id(), 250u);
}

TEST_F(SimRobotTest, DataServerRepliesAreScriptedLikeOperations) {
  ostrel_bexa_msgs::msg::RPCReply body;
  body.string_container() = {"x:y:v1.4"};
  // Three queued replies for three calls: a success carrying body, a failure, and no reply at all.
  sim_->QueueBexa(kBexaVersion, {BexaReplyScript::Carrying(body), BexaReplyScript::Fail(),
                                 BexaReplyScript::Never()});
  ostrel_bexa_msgs::msg::RPCReply reply;
  ASSERT_TRUE(client_->CallBexa(kBexaVersion, reply));
  EXPECT_TRUE(reply.success());
  EXPECT_EQ(reply.string_container(), body.string_container());
  ASSERT_TRUE(client_->CallBexa(kBexaVersion, reply));
  EXPECT_FALSE(reply.success());
  // The Never entry leaves the call to time out after 0.3 s and return false.
  EXPECT_FALSE(client_->CallBexa(kBexaVersion, reply, 0.3));

  const std::vector<std::string> plan{"pt", "node", "path", "1.5", "2", "plan", "55.5", "1"};
  sim_->Update([&](SimState& s) { s.plan_info = plan; });
  ASSERT_TRUE(client_->CallBexa(kPlanInfo, reply));
  EXPECT_TRUE(reply.success());
  // Plan info comes back as the exact strings held in the state, in the same order.
  EXPECT_EQ(reply.string_container(), plan);
}

TEST_F(SimRobotTest, StreamsCarryTheScriptedState) {
  sim_->Update([](SimState& s) {
    s.busy = true;
    s.missed_cmd_count = 42;
    s.gripper_width = 0.05;
    s.gripper_force = 12.5;
    s.gripper_moving = true;
    s.system_state = 14;
    s.safety_state = 72;
    s.safety_inputs[7] = true;
    s.digital_inputs[17] = true;
    s.tau_ext[2] = 3.5;
    s.tcp_pose = {0.1, 0.2, 0.3, 0.0, 1.0, 0.0, 0.0};
    s.ext_wrench_in_tcp = {1, 2, 3, 4, 5, 6};
    s.tcp_pose_d = {0.4, 0.5, 0.6, 1.0, 0.0, 0.0, 0.0};
    s.stamp = {{7, 8}};
  });
  // Streams publish on their own schedule, so this waits until one field from each of the three
  // streams shows the new state.
  ASSERT_TRUE(Eventually([] {
    return client_->realtime_states.get().flags().missed_cmd_count() == 42 &&
           client_->basic.get().status().system_state() == 14 &&
           client_->extra.get().cartesian_targets().tcp_pose_d()[0] == 0.4f;
  }));
  const auto rt = client_->realtime_states.get();
  EXPECT_TRUE(rt.flags().busy());
  // Updating other fields leaves the mode at the restored idle value.
  EXPECT_EQ(rt.flags().mode(), kModeIdle);
  EXPECT_FLOAT_EQ(rt.gripper().width(), 0.05f);
  EXPECT_FLOAT_EQ(rt.gripper().force(), 12.5f);
  EXPECT_TRUE(rt.gripper().is_moving());

  const auto basic = client_->basic.get();
  EXPECT_EQ(basic.status().safety_state(), 72);
  EXPECT_TRUE(basic.status().safety_inputs()[7]);
  // Only the index that was set becomes true; its neighbours keep their restored value.
  EXPECT_FALSE(basic.status().safety_inputs()[5]);
  EXPECT_TRUE(basic.status().digital_inputs()[17]);
  // The default options give seven joints, so every joint vector has seven entries.
  ASSERT_EQ(basic.joint_states().tau_ext().size(), 7u);
  EXPECT_FLOAT_EQ(basic.joint_states().tau_ext()[2], 3.5f);
  EXPECT_EQ(basic.joint_states().q().size(), 7u);
  EXPECT_EQ(basic.joint_states().temperature().size(), 7u);
  EXPECT_FLOAT_EQ(basic.cartesian_states().tcp_pose()[4], 1.0f);
  EXPECT_FLOAT_EQ(basic.cartesian_states().ext_wrench_in_tcp()[5], 6.0f);
  EXPECT_EQ(basic.stamp().sec(), 7);
  EXPECT_EQ(basic.stamp().nanosec(), 8);
}

TEST_F(SimRobotTest, PausedStreamsFallSilentAndResume) {
  sim_->Pause(Stream::kRealtimeStates);
  // Two more samples of the other stream: the streaming thread has passed the pause since, so
  // the paused stream's last sample is out and taken.
  const auto basic_at_pause = sim_->published(Stream::kBasicStreamData);
  ASSERT_TRUE(
      Eventually([&] { return sim_->published(Stream::kBasicStreamData) >= basic_at_pause + 2; }));
  // Both counts are taken only after the wait, when no sample of the paused stream can still be in
  // flight.
  const auto published = sim_->published(Stream::kRealtimeStates);
  const auto received = client_->realtime_states.count();
  const auto basic = client_->basic.count();
  // Over 200 ms neither count may move, while the other stream keeps going.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(sim_->published(Stream::kRealtimeStates), published);
  EXPECT_EQ(client_->realtime_states.count(), received);
  EXPECT_GT(client_->basic.count(), basic) << "only the paused stream stops";

  sim_->Resume(Stream::kRealtimeStates);
  // More than 10 new samples are needed after resuming, not just one that was already in flight.
  EXPECT_TRUE(Eventually([&] { return client_->realtime_states.count() > received + 10; }));
}

TEST_F(SimRobotTest, StreamsRunAtAboutTheirRate) {
  // Counts over a measured stretch, with wide bounds: this catches a wrong period, not jitter.
  const auto start = std::chrono::steady_clock::now();
  const auto published = sim_->published(Stream::kRealtimeStates);
  const auto received = client_->realtime_states.count();
  const auto basic = sim_->published(Stream::kBasicStreamData);
  std::this_thread::sleep_for(500ms);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Both streams are expected at about 1000 samples per second; after a 0.5 s stretch, expected is
  // 500, so the published count must lie between 150 and 602.
  const double expected = 1000.0 * seconds;
  const auto sent = static_cast<double>(sim_->published(Stream::kRealtimeStates) - published);
  EXPECT_GT(sent, 0.3 * expected);
  EXPECT_LT(sent, 1.2 * expected + 2);
  // Received samples only have a lower bound; the basic stream is checked against the same 1000
  // per second.
  EXPECT_GT(static_cast<double>(client_->realtime_states.count() - received), 0.3 * expected);
  EXPECT_GT(static_cast<double>(sim_->published(Stream::kBasicStreamData) - basic), 0.3 * expected);
}

// Builds a joint position command with zero velocities, one per position, so both vectors have the
// same length.
orva_msgs::msg::MotionCommands JointPositionCommand(std::uint64_t seq, std::int16_t mode,
                                                    const std::vector<float>& q) {
  orva_msgs::msg::MotionCommands command;
  command.seq_num(seq);
  command.mode(static_cast<std::uint32_t>(mode));
  command.joint_cmd().positions() = q;
  command.joint_cmd().velocities().assign(q.size(), 0.0f);
  return command;
}

TEST_F(SimRobotTest, JointsFollowJointPositionCommandsOfTheCurrentMode) {
  std::vector<float> target(7);
  // The target is 0, 0.1, …, 0.6 rad for joints 0 to 6.
  for (std::size_t i = 0; i < target.size(); ++i) target[i] = 0.1f * static_cast<float>(i);

  // Sent under a mode the robot is not in: logged, not followed.
  auto ignored = JointPositionCommand(1, kModeRtJointPosition, target);
  ASSERT_TRUE(client_->motion->Publish(ignored));
  ASSERT_TRUE(sim_->WaitUntil([] { return sim_->motion_command_count() == 1; }, 3s));
  EXPECT_EQ(sim_->state().q_target, initial_->q);

  orva_msgs::msg::RPCReply reply;
  ASSERT_TRUE(client_->CallOrva(kSwitchMode, reply, 2.0, {kModeRtJointPosition}));
  ASSERT_TRUE(reply.success());
  // Sequence numbers restart at 1 after the switch, and log[0] holds the ignored command, so
  // log[1] to log[3] are these three.
  for (std::uint64_t seq = 1; seq <= 3; ++seq) {
    auto command = JointPositionCommand(seq, kModeRtJointPosition, target);
    ASSERT_TRUE(client_->motion->Publish(command));
  }
  ASSERT_TRUE(sim_->WaitUntil([] { return sim_->motion_command_count() == 4; }, 3s));
  const auto log = sim_->motion_commands();
  EXPECT_EQ(log[1].seq_num(), 1u);
  EXPECT_EQ(log[3].seq_num(), 3u);
  EXPECT_EQ(log[3].joint_cmd().positions(), target);

  // True when every joint lies within 1e-3 of the target; a vector of a different length never
  // matches.
  const auto near_target = [&](const std::vector<float>& q) {
    if (q.size() != target.size()) return false;
    for (std::size_t i = 0; i < q.size(); ++i) {
      if (std::abs(q[i] - target[i]) > 1e-3f) return false;
    }
    return true;
  };
  EXPECT_TRUE(Eventually([&] { return near_target(client_->basic.get().joint_states().q()); }));
  // The desired joints in the extra stream equal the commanded target exactly, while the measured
  // ones only converge to it.
  EXPECT_EQ(client_->extra.get().joint_targets().q_d(), target);

  // A mode switch makes the robot hold where it is.
  ASSERT_TRUE(client_->CallOrva(kSwitchMode, reply, 2.0, {kModeIdle}));
  // Leaving the mode sets the target to the current posture, so the robot holds still instead of
  // moving on.
  const SimState held = sim_->state();
  EXPECT_EQ(held.q_target, held.q);
}

TEST_F(SimRobotTest, LogsHeartbeatsAndPublishesEvents) {
  std_msgs::msg::Bool beat;
  // Five value-initialised beats, each carrying false.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(client_->heartbeat->Publish(beat));
  ASSERT_TRUE(sim_->WaitUntil([] { return sim_->heartbeat_count() == 5; }, 3s));
  const auto beats = sim_->heartbeats();
  EXPECT_FALSE(beats[4].data);
  // Receive times are logged in arrival order, so the first is not later than the last.
  EXPECT_LE(beats[0].received, beats[4].received);

  SimEvent event{
      3, 1234, "Joint 3 over temperature", "Robot stops", "Cooling failed", "Let it cool down"};
  sim_->PublishEvent(event);
  // No other test here publishes an event and the client's count is never reset, so exactly one is
  // expected.
  ASSERT_TRUE(Eventually([] { return client_->events.count() == 1; }));
  const auto received = client_->events.get();
  EXPECT_EQ(received.level(), 3);
  EXPECT_EQ(received.id(), 1234u);
  EXPECT_EQ(received.description(), event.description);
  EXPECT_EQ(received.consequences(), event.consequences);
  EXPECT_EQ(received.probable_causes(), event.probable_causes);
  EXPECT_EQ(received.recommended_actions(), event.recommended_actions);
}

}  // namespace
}  // namespace ostrel::sim
