// One simulated controller and one Robot connected to it, shared by every case of a suite:
// constructing a Robot alone takes over a second. Each case starts from the controller's initial
// state, seen by the client, with no scripts and empty logs. Link the test with ostrel_sim_robot.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ostrel/orva/robot.hpp>
#include <ostrel/sim/sim_robot.hpp>

#include "api/robot_access.hpp"
#include "client/orva_client.hpp"

namespace ostrel::test {

// What differs between the suites: the controller they talk to and how the Robot is built.
struct RobotSetup {
  const char* serial;  // the controller's serial number
  bool verbose = false;
  bool lite = false;
  std::size_t dof = 7;
  // The serial number as the Robot is given it, when it is written differently ('_' for '-').
  const char* connect_as = nullptr;
};

inline const std::vector<std::string> kLoopback{"127.0.0.1"};

template <const RobotSetup& Config>
class ConnectedRobotTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sim::SimOptions options;
    options.serial = Config.serial;
    options.dof = Config.dof;
    sim_ = std::make_unique<sim::SimRobot>(options);
    initial_ = sim_->state();
    robot_ = std::make_unique<orva::Robot>(Config.connect_as ? Config.connect_as : Config.serial,
                                           kLoopback, Config.verbose, Config.lite);
  }
  static void TearDownTestSuite() {
    robot_.reset();
    sim_.reset();
  }

  void SetUp() override {
    sim_->ClearScripts();
    for (auto stream : {sim::Stream::kRealtimeStates, sim::Stream::kBasicStreamData,
                        sim::Stream::kExtraStreamData}) {
      sim_->Resume(stream);
    }
    Apply([](sim::SimState& s) {
      // The robot only ever counts late commands up: a step back would read as a burst of them.
      const std::uint64_t missed = s.missed_cmd_count;
      s = initial_;
      s.missed_cmd_count = missed;
    });
    sim_->ClearLogs();
  }

  static sim::SimRobot& sim() { return *sim_; }
  static orva::Robot& robot() { return *robot_; }
  static orva_impl::OrvaClient& Client() { return *orva::RobotAccess::Client(*robot_); }

  static bool WaitFor(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
    return sim_->WaitUntil(done, timeout);
  }

  // Applies an edit to the controller and waits until the client has seen it in both the
  // real-time states and the stream data: every stream sample filled after the edit carries it.
  // A lite Robot has no stream data, so it waits for the real-time states alone.
  static void Apply(const std::function<void(sim::SimState&)>& edit) {
    sim_->Update(edit);
    const auto edited = std::chrono::system_clock::now();
    const auto count = Client().rt_states_sub.receive_count.load();
    ASSERT_TRUE(WaitFor(
        [count, edited] {
          return Client().rt_states_sub.receive_count > count + 5 &&
                 (Config.lite || StampOf(robot_->states()) > edited);
        },
        std::chrono::seconds(10)));
  }

  static void EnterMode(std::int16_t mode) {
    Apply([mode](sim::SimState& s) { s.mode = mode; });
    ASSERT_EQ(Client().rt_states_sub.mode(), mode);
  }
  static void EnterMode(orva::Mode mode) { EnterMode(static_cast<std::int16_t>(mode)); }

  static std::chrono::system_clock::time_point StampOf(const orva::RobotStates& states) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(states.timestamp[0]) +
            std::chrono::nanoseconds(states.timestamp[1])));
  }

  // Command ids of the operations requests logged since the last reset.
  static std::vector<int> SentIds() {
    std::vector<int> ids;
    for (const auto& request : sim_->orva_requests()) ids.push_back(request.cmd_id());
    return ids;
  }

  // The last logged operations request of a command id; fails the test when there is none.
  static orva_msgs::msg::RPCRequest LastRequest(int cmd_id) {
    const auto requests = sim_->orva_requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
      if (it->cmd_id() == cmd_id) return *it;
    }
    ADD_FAILURE() << "no request " << cmd_id;
    return {};
  }

  // The mode number of every mode-switch request, in order.
  static std::vector<std::int32_t> SwitchRequests() {
    std::vector<std::int32_t> modes;
    for (const auto& request : sim_->orva_requests()) {
      if (request.cmd_id() == 7 && request.int_container().size() == 1) {
        modes.push_back(request.int_container()[0]);
      }
    }
    return modes;
  }

  static bool WaitForMotionCommands(std::size_t count) {
    return WaitFor([count] { return sim_->motion_command_count() >= count; });
  }

  static inline std::unique_ptr<sim::SimRobot> sim_;
  static inline std::unique_ptr<orva::Robot> robot_;
  static inline sim::SimState initial_;
};

}  // namespace ostrel::test
