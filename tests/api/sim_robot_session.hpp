// One simulated controller and one connected Robot shared by every case of a test binary
// (construction alone takes over a second). Each case starts from a ready robot in IDLE with
// empty logs and no scripts.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <ostrel/orva/robot.hpp>
#include <ostrel/sim/sim_robot.hpp>

#include "api/robot_access.hpp"

namespace ostrel::orva {

using namespace std::chrono_literals;
using sim::SimRobot;
using sim::SimState;

// How a call ended: "ok", or the exception's kind and text.
inline std::string Outcome(const std::function<void()>& call) {
  try {
    call();
    return "ok";
  } catch (const std::length_error& e) {
    return std::string("length_error: ") + e.what();
  } catch (const std::invalid_argument& e) {
    return std::string("invalid_argument: ") + e.what();
  } catch (const std::logic_error& e) {
    return std::string("logic_error: ") + e.what();
  } catch (const std::runtime_error& e) {
    return std::string("runtime_error: ") + e.what();
  }
}

class SimRobotSession : public testing::Test {
 protected:
  static constexpr const char* kSerial = "Talvo4s-CMD01";

  static void SetUpTestSuite() {
    sim::SimOptions options;
    options.serial = kSerial;
    sim_ = std::make_unique<SimRobot>(options);
    robot_ = std::make_unique<Robot>(kSerial, std::vector<std::string>{"127.0.0.1"}, false);
    home_ = sim_->state().q;
  }
  static void TearDownTestSuite() {
    robot_.reset();
    sim_.reset();
  }

  void SetUp() override {
    sim_->ClearScripts();
    Apply([](SimState& s) {
      const SimState fresh;
      s.mode = sim::kModeIdle;
      s.system_state = fresh.system_state;
      s.safety_state = fresh.safety_state;
      s.safety_inputs = {};
      s.q = home_;
      s.q_target = home_;
      s.stopping_speed = 0;
      s.stopping_time = {};
      s.stopping_until = {};
      s.mode_switch_delay = {};
      s.fault_persists = false;
      s.fault_clear_time = {};
      s.timed_changes.clear();
    });
    sim_->ClearLogs();
  }

  // Applies an edit to the simulated robot and waits until the client has seen it.
  static void Apply(const std::function<void(SimState&)>& edit) {
    sim_->Update(edit);
    auto& received = RobotAccess::Client(*robot_)->rt_states_sub.receive_count;
    const auto count = received.load();
    ASSERT_TRUE(sim_->WaitUntil([&] { return received > count + 5; }, 2s));
    std::this_thread::sleep_for(20ms);  // the stream data follow at the same rate
  }

  static void EnterMode(std::int16_t mode) {
    Apply([mode](SimState& s) { s.mode = mode; });
  }

  // The integer argument of every mode-switch request, in order.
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
    return sim_->WaitUntil([count] { return sim_->motion_command_count() >= count; }, 2s);
  }

  static std::unique_ptr<SimRobot> sim_;
  static std::unique_ptr<Robot> robot_;
  static std::vector<double> home_;
};

inline std::unique_ptr<SimRobot> SimRobotSession::sim_;
inline std::unique_ptr<Robot> SimRobotSession::robot_;
inline std::vector<double> SimRobotSession::home_;

}  // namespace ostrel::orva
