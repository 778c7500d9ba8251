#pragma once

// One in-process simulated controller and one Robot connected to it, shared by the cases of a
// test binary (construction takes over a second).

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <ostrel/orva/robot.hpp>
#include <ostrel/sim/sim_robot.hpp>

#include "api/robot_access.hpp"
#include "client/orva_client.hpp"

namespace ostrel::faults {

inline const std::vector<std::string> kLoopback{"127.0.0.1"};

class SimSession : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    sim::SimOptions options;
    options.serial = "Talvo4s-FLT01";
    sim_ = std::make_unique<sim::SimRobot>(options);
    robot_ = std::make_unique<orva::Robot>(options.serial, kLoopback, false, false);
  }
  static void TearDownTestSuite() {
    robot_.reset();
    sim_.reset();
  }

  static orva_impl::OrvaClient& Client() { return *orva::RobotAccess::Client(*robot_); }

  // Polls every 2 ms; false when `done` still fails after `timeout`.
  static bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  static inline std::unique_ptr<sim::SimRobot> sim_;
  static inline std::unique_ptr<orva::Robot> robot_;
};

}  // namespace ostrel::faults
