#pragma once

// Argument checks of the Robot commands: pure functions of the arguments and the robot's
// description, throwing std::invalid_argument (std::length_error for texts) with the command's
// tagged text. Every range test is written so that NaN fails it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <ostrel/orva/data.hpp>

namespace ostrel {
namespace orva_impl {

using orva::CoordType;
using orva::Mode;
using orva::NrtCartesianCmd;
using orva::RobotInfo;

// "[ostrel::orva::Robot::" + method + "]"; built only when a text is needed.
std::string CommandTag(const char* method);

// Largest text the robot accepts in one request.
inline constexpr std::size_t kMaxRequestText = 10000;

// Closed interval; false for NaN.
inline bool InRange(double x, double lo, double hi) { return lo <= x && x <= hi; }
// "Greater than 0" as the robot reads it: at least 2^-52; false for NaN.
inline bool Positive(double x) { return x >= 2.220446049250313e-16; }

// The robot takes `mode` as a target; `robot_model` is a Robot::Impl::RobotModel.
void CheckSwitchModeInput(Mode mode, std::int32_t robot_model);

void CheckStreamJointTorque(std::size_t dof, const std::vector<double>& torques,
                            double friction_comp_scale);
void CheckStreamJointPosition(std::size_t dof, const std::vector<double>& positions,
                              const std::vector<double>& velocities,
                              const std::vector<double>& accelerations);
void CheckSendJointPosition(std::size_t dof, const std::vector<double>& positions,
                            const std::vector<double>& velocities,
                            const std::vector<double>& max_vel, const std::vector<double>& max_acc);
void CheckSendCartesianMotionForce(double max_linear_vel, double max_angular_vel,
                                   double max_linear_acc, double max_angular_acc);
void CheckSendMultiCartesianMotionForce(std::size_t dof,
                                        const std::vector<NrtCartesianCmd>& cart_cmds,
                                        const std::vector<std::vector<double>>& joint_pos);

void CheckVelocityScale(unsigned int velocity_scale);
// Returns the damping ratios to send: Z_q, or 0.7 per joint when it is empty.
std::vector<double> CheckJointImpedance(const RobotInfo& info, const std::vector<double>& K_q,
                                        const std::vector<double>& Z_q);
void CheckMaxContactTorque(const RobotInfo& info, const std::vector<double>& max_torques);
void CheckJointInertiaScale(const RobotInfo& info, const std::vector<double>& inertia_scales);
void CheckCartesianImpedance(const RobotInfo& info, const std::array<double, 6>& K_x,
                             const std::array<double, 6>& Z_x);
void CheckMaxContactWrench(const std::array<double, 6>& max_wrench);
void CheckNullSpacePosture(const RobotInfo& info, const std::vector<double>& ref_positions);
void CheckNullSpaceObjectives(double linear_manipulability, double angular_manipulability,
                              double ref_positions_tracking);
void CheckForceControlAxis(const std::array<double, 3>& max_linear_vel);
// Returns the frame's name as the robot reads it.
std::string ForceControlFrameName(CoordType root_coord);
// Returns the 18 port levels to send: 1 or 0 for a port in the map, -1 for the others.
std::vector<std::int32_t> DigitalOutputLevels(const std::map<unsigned int, bool>& digital_outputs);

// A text the robot would cut at a NUL or at kMaxRequestText characters, running something else:
// std::length_error tag + " " + subject + " is too long to transmit (requires N/10000 bytes of
// bandwidth)", then std::invalid_argument for an embedded NUL.
void CheckTextToSend(const char* method, const char* subject, const std::string& text);

}  // namespace orva_impl
}  // namespace ostrel
