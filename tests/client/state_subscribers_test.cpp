// The latest-sample owners, fed through their receive buffers and callbacks without DDS.
#include <chrono>

#include <gtest/gtest.h>

#include "client/bexa_data_stream.hpp"
#include "client/bexa_log_event.hpp"
#include "client/realtime_states_sub.hpp"
#include "logger/logger.hpp"

namespace ostrel::orva_impl {
namespace {

// A stream that has had no callback returns empty joint vectors, while fixed-size fields such as
// timestamp, pose and wrench come back all zero.
TEST(BexaDataStream, BeforeAnySampleEverythingIsEmptyOrZero) {
  const BexaDataStream stream;
  const orva::RobotStates states = stream.robot_states();
  EXPECT_TRUE(states.q.empty() && states.dtheta.empty() && states.temperature.empty());
  EXPECT_EQ(states.timestamp, (std::array<std::int32_t, 2>{0, 0}));
  EXPECT_EQ(states.tcp_pose, (std::array<double, 7>{}));
  EXPECT_EQ(states.ext_wrench_in_world, (std::array<double, 6>{}));
  EXPECT_EQ(stream.safety_controller_state(), 0);
  EXPECT_FALSE(stream.safety_inputs()[7]);
  EXPECT_TRUE(stream.robot_actions().q_d.empty());
}

TEST(BexaDataStream, ConvertsTheLatestSamples) {
  BexaDataStream stream;
  auto& basic = stream.basic_buffer();
  // Status fields pass through unchanged, including a negative safety state, and feed
  // system_state, safety_controller_state and digital_inputs.
  basic.status().system_state(4);
  basic.status().safety_state(-1);
  basic.status().digital_inputs()[17] = true;
  basic.joint_states().q({0.5F, -1.25F});
  basic.joint_states().tau_d({3.0F, 4.0F});
  basic.joint_states().temperature({40.0F});
  // The quaternion part of this pose is all zero, which leaves the wrench unrotated, so the world
  // raw wrench checked below equals the raw TCP wrench set on the next line.
  basic.cartesian_states().tcp_pose({1, 2, 3, 0, 0, 0, 0});
  basic.cartesian_states().ext_wrench_in_tcp_raw({1, 2, 3, 4, 5, 6});
  basic.stamp().sec(12);
  basic.stamp().nanosec(345);
  stream.OnBasicStreamData();
  basic.joint_states().q({9.0F});  // a later take into the buffer is not seen until its callback
  auto& extra = stream.extra_buffer();
  extra.joint_targets().q_d({0.25F, 0.5F});
  extra.cartesian_targets().ext_wrench_d()[5] = 7.0F;
  stream.OnExtraStreamData();

  const orva::RobotStates states = stream.robot_states();
  EXPECT_EQ(states.q, (std::vector<double>{0.5, -1.25}));
  EXPECT_EQ(states.temperature, (std::vector<double>{40.0}));
  EXPECT_EQ(states.timestamp, (std::array<std::int32_t, 2>{12, 345}));
  EXPECT_EQ(states.tcp_pose[2], 3.0);
  EXPECT_EQ(states.ext_wrench_in_world_raw, (std::array<double, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(stream.system_state(), 4);
  EXPECT_EQ(stream.safety_controller_state(), -1);
  EXPECT_TRUE(stream.digital_inputs()[17]);
  const orva::RobotActions actions = stream.robot_actions();
  // tau_d is taken from the basic stream's joint states, while q_d and ext_wrench_d come from the
  // extra stream, so the actions merge both callbacks.
  EXPECT_EQ(actions.tau_d, (std::vector<double>{3.0, 4.0}));
  EXPECT_EQ(actions.q_d, (std::vector<double>{0.25, 0.5}));
  EXPECT_EQ(actions.ext_wrench_d[5], 7.0);
}

TEST(RealtimeStatesSub, CountsSamplesAndReadsTheLatest) {
  RealtimeStatesSub sub;
  EXPECT_EQ(sub.gripper_states().width, 0.0);
  auto& flags = sub.buffer().flags();
  flags.mode(-1);
  flags.busy(true);
  // 2^40 does not fit in 32 bits, so reading it back unchanged shows the count keeps its full
  // width.
  flags.missed_cmd_count(1ULL << 40);
  sub.buffer().gripper().width(0.5F);
  sub.buffer().gripper().is_moving(true);
  // Two callbacks on one unchanged buffer count twice: receive_count tallies callbacks, not
  // distinct samples.
  sub.OnRealtimeStates();
  sub.OnRealtimeStates();
  EXPECT_EQ(sub.receive_count, 2U);
  EXPECT_EQ(sub.mode(), -1);
  EXPECT_TRUE(sub.busy());
  EXPECT_EQ(sub.missed_cmd_count(), 1ULL << 40);
  const orva::GripperStates gripper = sub.gripper_states();
  EXPECT_EQ(gripper.width, 0.5);
  EXPECT_TRUE(gripper.is_moving);
}

TEST(BexaLogEvent, KeepsEveryEventButPrintsOnlyKnownLevels) {
  using middleware2::Logger;
  BexaLogEvent log;
  // The logger is a shared singleton, so growth is measured from its current size rather than from
  // zero.
  const std::size_t lines_before = Logger::Instance().History().size();
  const auto before = std::chrono::system_clock::now();
  // All three levels 0, 5 and 3 are stored, but only the level-3 event adds a logger line; the ids
  // become 40, 45 and 43.
  for (const std::uint16_t level : {0, 5, 3}) {
    log.buffer().level(level);
    log.buffer().id(40 + level);
    log.buffer().description("what " + std::to_string(level));
    log.buffer().recommended_actions("act");
    log.OnEventLog();
  }
  const auto events = log.events();
  ASSERT_EQ(events.size(), 3U);
  EXPECT_EQ(events[1].level, static_cast<orva::EventLevel>(5));  // stored as it came
  EXPECT_EQ(events[2].level, orva::EventLevel::ERROR);
  EXPECT_EQ(events[2].id, 43);
  EXPECT_EQ(events[2].recommended_actions, "act");
  // The event time comes from the system clock, so it is not earlier than the time taken before
  // the loop.
  EXPECT_GE(events[0].timestamp, before);
  EXPECT_EQ(log.events().size(), 3U);  // reading does not clear the list

  const auto history = Logger::Instance().History();
  ASSERT_EQ(history.size(), lines_before + 1);
  EXPECT_EQ(history.back().level, 3);
  // The printed line holds the id and description only; the recommended actions are stored but not
  // printed.
  EXPECT_EQ(history.back().text, "[Event Log] [43] what 3");
}

}  // namespace
}  // namespace ostrel::orva_impl
