// One simulated controller and one Robot connected to it, shared by every case of a suite:
// constructing a Robot alone takes over a second. Link the test with ostrel_sim_robot.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ostrel/orva/robot.hpp>
#include <ostrel/sim/sim_robot.hpp>

namespace ostrel::test {

template <const char* Serial>
class ConnectedRobotTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    sim::SimOptions options;
    options.serial = Serial;
    sim_ = std::make_unique<sim::SimRobot>(options);
    robot_ =
        std::make_unique<orva::Robot>(Serial, std::vector<std::string>{"127.0.0.1"}, false, false);
  }
  static void TearDownTestSuite() {
    robot_.reset();
    sim_.reset();
  }

  static inline std::unique_ptr<sim::SimRobot> sim_;
  static inline std::unique_ptr<orva::Robot> robot_;
};

}  // namespace ostrel::test
