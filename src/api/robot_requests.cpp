// Commands that each send one operations request after checking the robot's state and the
// arguments.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <ostrel/orva/robot.hpp>

#include "api/command_checks.hpp"
#include "api/command_support.hpp"
#include "api/robot_impl.hpp"

namespace ostrel {
namespace orva {

using orva_impl::CheckCartesianImpedance;
using orva_impl::CheckForceControlAxis;
using orva_impl::CheckJointImpedance;
using orva_impl::CheckJointInertiaScale;
using orva_impl::CheckMaxContactTorque;
using orva_impl::CheckMaxContactWrench;
using orva_impl::CheckNullSpaceObjectives;
using orva_impl::CheckNullSpacePosture;
using orva_impl::CheckTextToSend;
using orva_impl::CheckVelocityScale;
using orva_impl::CommandTag;
using orva_impl::CurrentMode;
using orva_impl::DigitalOutputLevels;
using orva_impl::ForceControlFrameName;
using orva_impl::RequireIdle;
using orva_impl::RequireMode;
using orva_impl::RequireOperational;
using orva_impl::SendRequest;
using orva_impl::SleepMs;

namespace {

// Fixed pause after ExecutePlan when block_until_started, not a confirmation that the plan has
// started.
constexpr int kPlanStartWaitMs = 300;
// ClearFault tests fault() once per second.
constexpr int kFaultPollMs = 1000;

// Booleans go out as 1 or 0 in the integer list.
std::int32_t AsInt(bool flag) { return flag ? 1 : 0; }

// Narrows each element to float, in order, for the float payloads.
template <typename Values>
std::vector<float> Floats(const Values& values) {
  return std::vector<float>(values.begin(), values.end());
}

// Modes in which the Cartesian settings below are accepted; kJointImpedanceModes plays the same
// role for the joint settings.
const std::initializer_list<Mode> kCartesianModes = {
    Mode::RT_CARTESIAN_MOTION_FORCE, Mode::NRT_CARTESIAN_MOTION_FORCE, Mode::NRT_SUPER_PRIMITIVE};
const std::initializer_list<Mode> kJointImpedanceModes = {Mode::RT_JOINT_IMPEDANCE,
                                                          Mode::NRT_JOINT_IMPEDANCE};

}  // namespace

void Robot::Enable() {
  // The connection is checked before the E-stop, and both before the request is sent.
  if (!connected()) throw std::logic_error(CommandTag("Enable") + " Robot is not connected");
  if (!estop_released()) throw std::logic_error(CommandTag("Enable") + " E-stop is not released");
  SendRequest(*pimpl, "Enable", 1);
}

bool Robot::ClearFault(unsigned int timeout_sec) {
  // The request is sent before any waiting. With timeout_sec 3, fault() is tested after 1, 2 and 3
  // s; with 0 the result is false without any test.
  SendRequest(*pimpl, "ClearFault", 2);
  for (unsigned int i = 0; i < timeout_sec; ++i) {
    SleepMs(kFaultPollMs);
    if (!fault()) return true;
  }
  return false;
}

void Robot::SetDigitalOutputs(const std::map<unsigned int, bool>& digital_outputs) {
  // Sent with no state or mode check; DigitalOutputLevels turns the map into the integer payload.
  SendRequest(*pimpl, "SetDigitalOutputs", 8, DigitalOutputLevels(digital_outputs));
}

void Robot::Brake(bool engage) {
  const char* const method = "Brake";
  // Only the kTalvo4M model accepts this request, and only while stopped() holds.
  if (pimpl->model != Impl::kTalvo4M) {
    throw std::logic_error(CommandTag(method) +
                           " This function is only available to medical robots");
  }
  if (!stopped()) throw std::logic_error(CommandTag(method) + " Robot is not fully stopped");
  // The last argument names the action that failed, engage or release.
  SendRequest(
      *pimpl, method, 9, {AsInt(engage)}, {}, {}, {},
      CommandTag(method) + " Failed to " + (engage ? "engage" : "release") + " the robot brakes");
}

void Robot::LockExternalAxes(bool toggle) {
  RequireIdle(*pimpl, "LockExternalAxes");
  SendRequest(*pimpl, "LockExternalAxes", 13, {AsInt(toggle)});
}

void Robot::SyncWithPositioner(bool sync) {
  SendRequest(*pimpl, "SyncWithPositioner", 14, {AsInt(sync)});
}

void Robot::SetVelocityScale(unsigned int velocity_scale) {
  // The mode is checked before the scale's value.
  RequireMode(CurrentMode(*pimpl), "SetVelocityScale",
              {Mode::NRT_PLAN_EXECUTION, Mode::NRT_PRIMITIVE_EXECUTION});
  CheckVelocityScale(velocity_scale);
  SendRequest(*pimpl, "SetVelocityScale", 20, {static_cast<std::int32_t>(velocity_scale)});
}

void Robot::ExecutePlan(const std::string& plan_name, bool continue_exec,
                        bool block_until_started) {
  const char* const method = "ExecutePlan";
  // As in ExecutePrimitive, lite instances skip only the operational check.
  if (!pimpl->lite) RequireOperational(*pimpl, method);
  RequireMode(CurrentMode(*pimpl), method, {Mode::NRT_PLAN_EXECUTION});
  CheckTextToSend(method, "Input parameter [plan_name]", plan_name);
  // continue_exec goes as the single integer and plan_name as the text.
  SendRequest(*pimpl, method, 22, {AsInt(continue_exec)}, {}, {}, plan_name);
  if (block_until_started) SleepMs(kPlanStartWaitMs);
}

void Robot::ExecutePlan(unsigned int index, bool continue_exec, bool block_until_started) {
  // The list is fetched on every call and before any state check, which the name overload makes
  // afterwards. An index equal to the list size or above throws std::invalid_argument.
  const std::vector<std::string> plans = plan_list();
  if (index >= plans.size()) {
    throw std::invalid_argument(CommandTag("ExecutePlan") +
                                " Input parameter [index] is outside the valid range");
  }
  ExecutePlan(plans[index], continue_exec, block_until_started);
}

std::vector<std::string> Robot::plan_list() const {
  std::vector<std::string> plans;
  if (!pimpl->client->operations_rpc.GetStringList(23, plans).ok) {
    throw std::runtime_error(CommandTag("plan_list") + " No reply from the robot");
  }
  return plans;
}

void Robot::PausePlan(bool pause) {
  const char* const method = "PausePlan";
  RequireMode(CurrentMode(*pimpl), method, {Mode::NRT_PLAN_EXECUTION});
  // Pause and resume are separate requests, 24 and 25, chosen by the flag.
  SendRequest(
      *pimpl, method, pause ? 24 : 25, {}, {}, {}, {},
      CommandTag(method) + " Failed to execute " + (pause ? "pause" : "resume") + " request");
}

void Robot::StopPlan() {
  RequireMode(CurrentMode(*pimpl), "StopPlan", {Mode::NRT_PLAN_EXECUTION});
  SendRequest(*pimpl, "StopPlan", 26);
}

void Robot::SetBreakpointMode(bool is_enabled) {
  RequireMode(CurrentMode(*pimpl), "SetBreakpointMode", {Mode::NRT_PLAN_EXECUTION});
  SendRequest(*pimpl, "SetBreakpointMode", 27, {AsInt(is_enabled)});
}

void Robot::StepBreakpoint() {
  RequireMode(CurrentMode(*pimpl), "StepBreakpoint", {Mode::NRT_PLAN_EXECUTION});
  SendRequest(*pimpl, "StepBreakpoint", 28);
}

void Robot::SetCartesianImpedance(const std::array<double, 6>& K_x,
                                  const std::array<double, 6>& Z_x) {
  RequireMode(CurrentMode(*pimpl), "SetCartesianImpedance", kCartesianModes);
  CheckCartesianImpedance(pimpl->info, K_x, Z_x);
  // The payload is the six stiffness values followed by the six damping values: 12 floats.
  std::vector<float> floats = Floats(K_x);
  floats.insert(floats.end(), Z_x.begin(), Z_x.end());
  SendRequest(*pimpl, "SetCartesianImpedance", 70, {}, floats);
}

void Robot::SetJointImpedance(const std::vector<double>& K_q, const std::vector<double>& Z_q) {
  RequireMode(CurrentMode(*pimpl), "SetJointImpedance", kJointImpedanceModes);
  // The damping returned by CheckJointImpedance, not Z_q as passed, goes after K_q in the payload.
  const std::vector<double> damping = CheckJointImpedance(pimpl->info, K_q, Z_q);
  std::vector<float> floats = Floats(K_q);
  floats.insert(floats.end(), damping.begin(), damping.end());
  SendRequest(*pimpl, "SetJointImpedance", 71, {}, floats);
}

void Robot::SetMaxContactWrench(const std::array<double, 6>& max_wrench) {
  RequireMode(CurrentMode(*pimpl), "SetMaxContactWrench", kCartesianModes);
  CheckMaxContactWrench(max_wrench);
  SendRequest(*pimpl, "SetMaxContactWrench", 72, {}, Floats(max_wrench));
}

void Robot::SetNullSpacePosture(const std::vector<double>& ref_positions) {
  RequireMode(CurrentMode(*pimpl), "SetNullSpacePosture", kCartesianModes);
  CheckNullSpacePosture(pimpl->info, ref_positions);
  SendRequest(*pimpl, "SetNullSpacePosture", 73, {}, Floats(ref_positions));
}

void Robot::SetNullSpaceObjectives(double linear_manipulability, double angular_manipulability,
                                   double ref_positions_tracking) {
  RequireMode(CurrentMode(*pimpl), "SetNullSpaceObjectives", kCartesianModes);
  CheckNullSpaceObjectives(linear_manipulability, angular_manipulability, ref_positions_tracking);
  // Packed in argument order: linear, angular, then tracking.
  SendRequest(*pimpl, "SetNullSpaceObjectives", 74, {},
              Floats(std::array<double, 3>{linear_manipulability, angular_manipulability,
                                           ref_positions_tracking}));
}

void Robot::SetJointInertiaScale(const std::vector<double>& inertia_scales) {
  RequireMode(CurrentMode(*pimpl), "SetJointInertiaScale", kJointImpedanceModes);
  CheckJointInertiaScale(pimpl->info, inertia_scales);
  SendRequest(*pimpl, "SetJointInertiaScale", 75, {}, Floats(inertia_scales));
}

void Robot::SetMaxContactTorque(const std::vector<double>& max_torques) {
  RequireMode(CurrentMode(*pimpl), "SetMaxContactTorque", kJointImpedanceModes);
  CheckMaxContactTorque(pimpl->info, max_torques);
  SendRequest(*pimpl, "SetMaxContactTorque", 76, {}, Floats(max_torques));
}

void Robot::SetForceControlAxis(const std::array<bool, 6>& enabled_axes,
                                const std::array<double, 3>& max_linear_vel) {
  RequireMode(CurrentMode(*pimpl), "SetForceControlAxis", kCartesianModes);
  CheckForceControlAxis(max_linear_vel);
  std::vector<std::int32_t> flags;
  // One integer per axis in enabled_axes order, followed by the three max_linear_vel floats.
  for (const bool axis : enabled_axes) flags.push_back(AsInt(axis));
  SendRequest(*pimpl, "SetForceControlAxis", 80, flags, Floats(max_linear_vel));
}

void Robot::SetForceControlFrame(CoordType root_coord, const std::array<double, 7>& T_in_root) {
  RequireMode(CurrentMode(*pimpl), "SetForceControlFrame", kCartesianModes);
  // root_coord travels as a frame name in the text list, next to the seven values of T_in_root.
  const std::string frame = ForceControlFrameName(root_coord);
  SendRequest(*pimpl, "SetForceControlFrame", 81, {}, Floats(T_in_root), {frame});
}

void Robot::SetPassiveForceControl(bool is_enabled) {
  // As with LockExternalAxes, accepted only after RequireIdle.
  RequireIdle(*pimpl, "SetPassiveForceControl");
  SendRequest(*pimpl, "SetPassiveForceControl", 82, {AsInt(is_enabled)});
}

}  // namespace orva
}  // namespace ostrel
