// A faulty peer writes malformed samples on every topic the client subscribes to. The client
// must not crash, must keep the latest valid state, must not count garbage as a sign of life,
// and must still take the valid samples that follow.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fastrtps/xmlparser/XMLProfileManager.h>
#include <gtest/gtest.h>
#include <fastdds/dds/domain/DomainParticipantFactory.hpp>

#include "client/topic_prefixes.hpp"
#include "connected_robot.hpp"
#include "malformed_cases.hpp"
#include "messages/payload.hpp"
#include "middleware/nodes.hpp"
#include "raw_writer.hpp"

namespace ostrel::faults {
namespace {

using namespace std::chrono_literals;
using orva::Mode;
using orva::RobotActions;
using orva::RobotStates;
using test::RawWriter;
using test::RawWriterOf;
namespace bexa_msg = ostrel_bexa_msgs::msg;
namespace orva_msg = orva_msgs::msg;

struct Topic {
  std::string name;
  std::unique_ptr<RawWriter> writer;
  std::vector<MalformedCase> cases;
};

// Valid payloads the malformed cases are derived from; every sequence has items.
orva_msg::RealtimeStates SomeRealtimeStates() {
  orva_msg::RealtimeStates m;
  m.flags().busy(true);
  m.flags().missed_cmd_count(5);
  m.flags().mode(3);
  m.gripper().width(0.01F);
  return m;
}

bexa_msg::AllBasicStreamData SomeBasicStreamData(std::size_t joints, float value) {
  bexa_msg::AllBasicStreamData m;
  m.status().system_state(4);
  m.status().safety_state(12);
  auto& js = m.joint_states();
  for (auto* v : {&js.q(), &js.theta(), &js.dq(), &js.dtheta(), &js.tau(), &js.tau_dot(),
                  &js.tau_ext(), &js.tau_interact(), &js.tau_d(), &js.temperature()}) {
    v->assign(joints, value);
  }
  m.cartesian_states().tcp_pose() = {0.1F, 0.2F, 0.3F, 1.0F, 0.0F, 0.0F, 0.0F};
  return m;
}

bexa_msg::AllExtraStreamData SomeExtraStreamData(float value) {
  bexa_msg::AllExtraStreamData m;
  m.joint_targets().q_d().assign(7, value);
  m.joint_targets().dq_d().assign(7, value);
  return m;
}

bexa_msg::EventLog SomeEvent(const std::string& description) {
  bexa_msg::EventLog m;
  m.level(1);
  m.id(9);
  m.description(description);
  return m;
}

orva_msg::RPCReply SomeOrvaReply(std::uint32_t cmd_id, const std::string& text) {
  orva_msg::RPCReply m;
  m.cmd_id(cmd_id);
  m.success(true);
  m.int_container() = {1};
  m.string_container() = {text};
  return m;
}

bexa_msg::RPCReply SomeBexaReply(std::uint16_t cmd_id, const std::string& text) {
  bexa_msg::RPCReply m;
  m.cmd_id(cmd_id);
  m.success(true);
  m.string_container() = {text};
  return m;
}

std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

void ExpectSameStates(const RobotStates& a, const RobotStates& b) {
  EXPECT_EQ(a.timestamp, b.timestamp);
  EXPECT_EQ(a.q, b.q);
  EXPECT_EQ(a.theta, b.theta);
  EXPECT_EQ(a.dq, b.dq);
  EXPECT_EQ(a.dtheta, b.dtheta);
  EXPECT_EQ(a.tau, b.tau);
  EXPECT_EQ(a.tau_ext, b.tau_ext);
  EXPECT_EQ(a.temperature, b.temperature);
  EXPECT_EQ(a.tcp_pose, b.tcp_pose);
  EXPECT_EQ(a.flange_pose, b.flange_pose);
  EXPECT_EQ(a.ext_wrench_in_world, b.ext_wrench_in_world);
}

void ExpectSameActions(const RobotActions& a, const RobotActions& b) {
  EXPECT_EQ(a.q_d, b.q_d);
  EXPECT_EQ(a.dq_d, b.dq_d);
  EXPECT_EQ(a.tau_d, b.tau_d);
  EXPECT_EQ(a.tcp_pose_d, b.tcp_pose_d);
}

constexpr test::RobotSetup kSetup{"Talvo4s-FLT01"};

class MalformedSamplesTest : public test::ConnectedRobotTest<kSetup> {
 protected:
  static void SetUpTestSuite() {
    // Everything crosses UDP, as from a faulty peer on the network: large garbage arrives in
    // fragments, which delivery inside the process would skip.
    eprosima::fastdds::dds::DomainParticipantFactory::get_instance()->load_profiles();
    eprosima::fastrtps::LibrarySettingsAttributes settings;
    settings.intraprocess_delivery = eprosima::fastrtps::INTRAPROCESS_OFF;
    eprosima::fastrtps::xmlparser::XMLProfileManager::library_settings(settings);
    ConnectedRobotTest::SetUpTestSuite();
    rogue_ = std::make_unique<middleware2::DefaultNode>("faults_rogue", 0, 10, test::kLoopback);
    const std::string suffix = sim_->topic_suffix();
    realtime_ = Add<orva_msg::RealtimeStates>(orva_impl::kRealtimeStatesTopicPrefix + suffix,
                                              SomeRealtimeStates(), {{}, 4}, 0);
    basic_ = Add<bexa_msg::AllBasicStreamData>(orva_impl::kBasicStreamDataTopicPrefix + suffix,
                                               SomeBasicStreamData(7, 0.5F), {36, 8}, 7);
    extra_ = Add<bexa_msg::AllExtraStreamData>(orva_impl::kExtraStreamDataTopicPrefix + suffix,
                                               SomeExtraStreamData(0.5F), {4, {}}, 7);
    events_ = Add<bexa_msg::EventLog>(orva_impl::kRobotLogTopicPrefix + suffix, SomeEvent("x"),
                                      {12, {}}, 2);
    orva_replies_ =
        Add<orva_msg::RPCReply>(orva_impl::kOperationsRpcTopicPrefix + suffix + "_reply",
                                SomeOrvaReply(60, "a"), {12, 8}, 1);
    bexa_replies_ = Add<bexa_msg::RPCReply>(
        orva_impl::kDataServerRpcTopicPrefix + suffix + "_reply", SomeBexaReply(2, "a"), {8, 6}, 1);
  }
  static void TearDownTestSuite() {
    topics_.clear();
    rogue_.reset();
    ConnectedRobotTest::TearDownTestSuite();
  }

  // Makes the raw writer of a topic and its malformed cases; checks that the forged count
  // really replaces a count of the valid payload.
  template <class Message>
  static Topic* Add(const std::string& topic, const Message& valid, const Layout& layout,
                    std::uint32_t first_count) {
    const std::vector<std::uint8_t> bytes = messages::EncodePayload(valid);
    if (layout.first_count) {
      EXPECT_EQ(U32At(bytes, *layout.first_count), first_count) << topic;
    }
    std::vector<MalformedCase> cases = MalformedCases(bytes, layout);
    for (const MalformedCase& c : cases) {
      // Still malformed once a sender has padded it to a multiple of 4 bytes.
      std::vector<std::uint8_t> padded = c.bytes;
      padded.resize((padded.size() + 3) / 4 * 4, 0);
      Message decoded;
      EXPECT_FALSE(messages::DecodePayload(padded, decoded)) << topic << ": " << c.name;
    }
    auto writer = std::make_unique<RawWriterOf<Message>>(rogue_->participant(), topic);
    EXPECT_TRUE(WaitFor([&writer] { return writer->matched_readers() > 0; }, 3s)) << topic;
    topics_.push_back(
        std::make_unique<Topic>(Topic{topic, std::move(writer), MalformedCases(bytes, layout)}));
    return topics_.back().get();
  }

  // Writes every malformed case of the topics, round after round, for `duration`.
  static void Flood(const std::vector<Topic*>& topics, std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    do {
      for (Topic* topic : topics) {
        for (const MalformedCase& c : topic->cases) {
          EXPECT_TRUE(topic->writer->Publish(c.bytes)) << topic->name << ": " << c.name;
        }
      }
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < end);
  }

  // Writes a valid sample until `seen` holds.
  template <class Message>
  static bool DeliverValid(Topic* topic, const Message& message,
                           const std::function<bool()>& seen) {
    const std::vector<std::uint8_t> bytes = messages::EncodePayload(message);
    return WaitFor(
        [&] {
          topic->writer->Publish(bytes);
          std::this_thread::sleep_for(10ms);
          return seen();
        },
        2s);
  }

  static inline std::unique_ptr<middleware2::DefaultNode> rogue_;
  static inline std::vector<std::unique_ptr<Topic>> topics_;
  static inline Topic* realtime_ = nullptr;
  static inline Topic* basic_ = nullptr;
  static inline Topic* extra_ = nullptr;
  static inline Topic* events_ = nullptr;
  static inline Topic* orva_replies_ = nullptr;
  static inline Topic* bexa_replies_ = nullptr;
};

TEST_F(MalformedSamplesTest, StateTopicsKeepTheLatestValidState) {
  const std::vector<double> q = {0.1, -0.2, 0.3, -0.4, 0.5, -0.6, 0.7};
  sim_->Update([&q](sim::SimState& s) {
    s.q = q;
    s.q_d = q;
    s.stamp = {{1234, 5678}};
    s.mode = sim::kModeRtJointPosition;
    s.busy = true;
    s.gripper_width = 0.042;
    s.digital_inputs[3] = true;
  });
  sim_->PublishEvent({1, 77, "before", "", "", ""});
  // Every stream has delivered a sample of the edited state, so none from before it can follow:
  // what still arrives after the pause carries the same state.
  std::vector<double> q_d_sent;
  for (const double value : q) q_d_sent.push_back(static_cast<float>(value));
  ASSERT_TRUE(WaitFor(
      [&q_d_sent] {
        const auto log = robot_->event_log();
        return robot_->states().timestamp == std::array<std::int32_t, 2>{1234, 5678} &&
               robot_->actions().q_d == q_d_sent && robot_->busy() &&
               robot_->mode() == Mode::RT_JOINT_POSITION && !log.empty() &&
               log.back().description == "before";
      },
      3s));
  for (auto stream : {sim::Stream::kRealtimeStates, sim::Stream::kBasicStreamData,
                      sim::Stream::kExtraStreamData}) {
    sim_->Pause(stream);
  }
  const RobotStates states = robot_->states();
  const RobotActions actions = robot_->actions();
  const auto gripper = Client().rt_states_sub.gripper_states();
  const auto missed = Client().rt_states_sub.missed_cmd_count();
  const auto events = robot_->event_log().size();
  const auto status = robot_->operational_status();

  // Longer than the connection monitor's quiet time: garbage alone must not keep the robot
  // connected.
  Flood({realtime_, basic_, extra_, events_}, 1500ms);

  EXPECT_FALSE(robot_->connected());
  ExpectSameStates(robot_->states(), states);
  ExpectSameActions(robot_->actions(), actions);
  EXPECT_EQ(robot_->mode(), Mode::RT_JOINT_POSITION);
  EXPECT_TRUE(robot_->busy());
  EXPECT_EQ(robot_->operational_status(), status);
  EXPECT_TRUE(robot_->digital_inputs()[3]);
  EXPECT_EQ(Client().rt_states_sub.gripper_states().width, gripper.width);
  EXPECT_EQ(Client().rt_states_sub.missed_cmd_count(), missed);
  EXPECT_EQ(robot_->event_log().size(), events);

  // The same writers deliver valid samples, so the garbage did reach the readers. A valid
  // sample whose joint vectors do not match the robot is carried over as it is.
  orva_msg::RealtimeStates rt;
  rt.flags().mode(3);
  rt.gripper().width(0.077F);
  EXPECT_TRUE(
      DeliverValid(realtime_, rt, [] { return robot_->mode() == Mode::RT_JOINT_IMPEDANCE; }));
  EXPECT_TRUE(WaitFor([] { return robot_->connected(); }, 1s));
  EXPECT_FALSE(robot_->busy());
  EXPECT_FLOAT_EQ(static_cast<float>(Client().rt_states_sub.gripper_states().width), 0.077F);

  auto basic = SomeBasicStreamData(3, 0.25F);
  basic.stamp().sec(4321);
  EXPECT_TRUE(DeliverValid(basic_, basic, [] { return robot_->states().timestamp[0] == 4321; }));
  const RobotStates odd = robot_->states();
  EXPECT_EQ(odd.q, std::vector<double>(3, 0.25));
  EXPECT_FALSE(robot_->stopped());  // |dtheta| = 0.25 on each of the three joints
  EXPECT_EQ(robot_->operational_status(), orva::OperationalStatus::READY);

  EXPECT_TRUE(DeliverValid(extra_, SomeExtraStreamData(0.75F),
                           [] { return robot_->actions().q_d == std::vector<double>(7, 0.75); }));
  EXPECT_TRUE(DeliverValid(events_, SomeEvent("after"),
                           [] { return robot_->event_log().back().description == "after"; }));

  for (auto stream : {sim::Stream::kRealtimeStates, sim::Stream::kBasicStreamData,
                      sim::Stream::kExtraStreamData}) {
    sim_->Resume(stream);
  }
  sim_->Update([](sim::SimState& s) {
    s.stamp.reset();
    s.mode = sim::kModeIdle;
    s.busy = false;
  });
  EXPECT_TRUE(WaitFor([] { return robot_->states().q.size() == 7 && robot_->connected(); }, 2s));
}

TEST_F(MalformedSamplesTest, MalformedRepliesCompleteNoCall) {
  // Both servers stay silent; only the faulty peer answers, first with garbage, then with one
  // valid reply each. Each waiting call must return exactly that valid reply.
  sim_->ScriptOrva(60, sim::OrvaReplyScript::Never());
  sim_->ScriptBexa(2, sim::BexaReplyScript::Never());
  sim_->ClearLogs();
  orva_impl::RpcResult orva_result{false, "not run"};
  orva_impl::RpcResult bexa_result{false, "not run"};
  std::vector<std::string> orva_out;
  std::vector<std::string> bexa_out;
  std::thread orva_call([&] { orva_result = Client().operations_rpc.GetStringList(60, orva_out); });
  std::thread bexa_call([&] { bexa_result = Client().bexa_data_rpc.RequestStrings(2, bexa_out); });
  EXPECT_TRUE(
      WaitFor([] { return sim_->orva_request_count() > 0 && sim_->bexa_request_count() > 0; }, 1s));

  Flood({orva_replies_, bexa_replies_}, 1000ms);
  const auto orva_valid = messages::EncodePayload(SomeOrvaReply(60, "rogue"));
  const auto bexa_valid = messages::EncodePayload(SomeBexaReply(2, "rogue"));
  EXPECT_TRUE(orva_replies_->writer->Publish(orva_valid));
  EXPECT_TRUE(bexa_replies_->writer->Publish(bexa_valid));
  orva_call.join();
  bexa_call.join();
  sim_->ClearScripts();

  EXPECT_TRUE(orva_result.ok) << orva_result.message;
  EXPECT_EQ(orva_out, std::vector<std::string>{"rogue"});
  EXPECT_EQ(sim_->orva_request_count(), 1U);  // completed within its first attempt
  EXPECT_TRUE(bexa_result.ok) << bexa_result.message;
  EXPECT_EQ(bexa_out, std::vector<std::string>{"rogue"});

  std::string version;
  EXPECT_TRUE(Client().operations_rpc.GetServerVersion(version).ok);
  EXPECT_EQ(version, "v1.9.4");
}

}  // namespace
}  // namespace ostrel::faults
