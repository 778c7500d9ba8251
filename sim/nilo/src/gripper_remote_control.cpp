/*
 * Implements GripperRemoteControl by recording every call with its formatted arguments and
 * building results from the reply scripted for that method. Getters read the reply's numbers and
 * texts at fixed positions and fall back to zero, false or an empty string for any position the
 * script leaves out. instance returns robot pool slot idx, or null past the pool's end.
 */
#include <ostrel/nilo/gripper_remote_control.hpp>

#include "recorder.hpp"

namespace ostrel {
namespace nilo {

using standin::Call;
using standin::Number;

namespace {
const std::string kGripper = "GripperRemoteControl::";
}

GripperRemoteControl::GripperRemoteControl(const TransparentCartesianTeleopWAN& teleop,
                                           const NetworkCfgPro& network_cfg_pro, bool verbose)
    : teleop_(teleop) {
  Call(kGripper + "GripperRemoteControl", teleop, network_cfg_pro, verbose);
  // Logs the received network configuration as a record of its own, right after the constructor's
  // call record.
  standin::Note("GripperRemoteControl read " + standin::Fmt(network_cfg_pro));
}
GripperRemoteControl::~GripperRemoteControl() { standin::Note("~GripperRemoteControl()"); }
bool GripperRemoteControl::fault(unsigned int idx) const {
  return standin::Flag(Call(kGripper + "fault", idx), 0);
}
ostrel::orva::GripperStates GripperRemoteControl::states(unsigned int idx) {
  const auto r = Call(kGripper + "states", idx);
  ostrel::orva::GripperStates out;
  out.width = Number(r, 0);
  out.force = Number(r, 1);
  // Numbers 0 to 2 give width, force and is_moving, e.g. {0.04, 20, 1} yields a moving gripper of
  // width 0.04 and force 20.
  out.is_moving = standin::Flag(r, 2);
  return out;
}
ostrel::orva::GripperParams GripperRemoteControl::params(unsigned int idx) {
  const auto r = Call(kGripper + "params", idx);
  ostrel::orva::GripperParams out;
  // The name comes from texts, whose index runs separately from numbers, so numbers 0 to 5 still
  // map to min_width through max_force.
  out.name = standin::Text(r, 0);
  out.min_width = Number(r, 0);
  out.max_width = Number(r, 1);
  out.min_vel = Number(r, 2);
  out.max_vel = Number(r, 3);
  out.min_force = Number(r, 4);
  out.max_force = Number(r, 5);
  return out;
}
void GripperRemoteControl::Enable(unsigned int idx, const std::string& gripper_name) {
  Call(kGripper + "Enable", idx, gripper_name);
}
void GripperRemoteControl::Disable(unsigned int idx) { Call(kGripper + "Disable", idx); }
void GripperRemoteControl::Init(unsigned int idx) { Call(kGripper + "Init", idx); }
void GripperRemoteControl::EnableLocal(unsigned int idx, const std::string& gripper_name) {
  Call(kGripper + "EnableLocal", idx, gripper_name);
}
void GripperRemoteControl::Move(unsigned int idx, double width, double velocity,
                                double force_limit) {
  Call(kGripper + "Move", idx, width, velocity, force_limit);
}
void GripperRemoteControl::Grasp(unsigned int idx, double force) {
  Call(kGripper + "Grasp", idx, force);
}
void GripperRemoteControl::Stop(unsigned int idx) { Call(kGripper + "Stop", idx); }
RobotPtr GripperRemoteControl::instance(unsigned int idx) const {
  Call(kGripper + "instance", idx);
  return standin::RobotAt(idx);
}

}  // namespace nilo
}  // namespace ostrel
