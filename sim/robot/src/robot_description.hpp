// What the controller reports about the robot it drives: joint limits by model, the reply to
// the robot-info request and the starting state.
#pragma once

#include <string>
#include <vector>

#include "ostrel/sim/sim_robot.hpp"
#include "ostrel/sim/sim_state.hpp"
#include "ostrel/sim/wire.hpp"

namespace ostrel::sim {

struct JointLimits {
  double q_max;
  double q_min;
  double dq_max;
  double tau_max;
};

// External axes first, then the manipulator joints of the serial's model family.
std::vector<JointLimits> LimitsFor(const SimOptions& options);

// strings [software version]; ints [external axes, manipulator joints, joints, F/T sensor];
// floats: the upper position limits, then the lower ones, velocity and torque limits.
void FillRobotInfo(const SimOptions& options, orva_msgs::msg::RPCReply& reply);

// A robot at rest in its home posture.
SimState InitialState(const SimOptions& options);

}  // namespace ostrel::sim
