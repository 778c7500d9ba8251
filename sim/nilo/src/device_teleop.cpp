/*
 * Implements DeviceTeleopLan by recording each call, with its formatted arguments, and answering
 * from the reply scripted for that method name. Start and the destructor also keep a set of held
 * command objects for each object, and instance hands out robots from a shared pool by slot.
 */
#include <ostrel/nilo/device_teleop.hpp>

#include "recorder.hpp"

namespace ostrel {
namespace nilo {

using standin::Call;
using standin::Flag;

namespace {
const std::string kDevice = "DeviceTeleopLan::";
}

DeviceTeleopLan::DeviceTeleopLan(const std::vector<std::string>& robot_sn_vec,
                                 const std::vector<std::string>& network_interface_whitelist)
    : robots_(robot_sn_vec) {
  Call(kDevice + "DeviceTeleopLan", robot_sn_vec, network_interface_whitelist);
}
DeviceTeleopLan::~DeviceTeleopLan() {
  // Releases the command objects this instance still holds from Start, so they do not outlive it
  // in the shared list.
  standin::DropCommands(this);
  standin::Note("~DeviceTeleopLan()");
}
void DeviceTeleopLan::Init(ZeroFTSensor zero_ft_sensor) { Call(kDevice + "Init", zero_ft_sensor); }
void DeviceTeleopLan::Start(const std::vector<std::shared_ptr<MotionControlCmds>>& cmds) {
  Call(kDevice + "Start", cmds);
  // Drops whatever this object held from an earlier Start before holding the new list, so
  // HeldCommands shows only the latest Start of each object.
  standin::DropCommands(this);
  standin::HoldCommands(this, cmds);
}
void DeviceTeleopLan::Stop() { Call(kDevice + "Stop"); }
void DeviceTeleopLan::SetRobotMaxContactWrench(unsigned int idx,
                                               const std::array<double, kCartDoF>& max_wrench) {
  Call(kDevice + "SetRobotMaxContactWrench", idx, max_wrench);
}
void DeviceTeleopLan::SetNullSpacePostures(unsigned int idx,
                                           const std::vector<double>& ref_positions) {
  Call(kDevice + "SetNullSpacePostures", idx, ref_positions);
}
bool DeviceTeleopLan::fault(unsigned int idx) const {
  return Flag(Call(kDevice + "fault", idx), 0);
}
bool DeviceTeleopLan::any_fault() const { return Flag(Call(kDevice + "any_fault"), 0); }
std::vector<bool> DeviceTeleopLan::ClearFault(unsigned int timeout_sec) {
  // Unscripted, this returns one true per robot serial given to the constructor, e.g. two serials
  // give {true, true}; scripted, it returns one flag per number whatever the robot count.
  return standin::FlagList(Call(kDevice + "ClearFault", timeout_sec), robots_.size(), true);
}
DigitalInputs DeviceTeleopLan::digital_inputs(unsigned int idx) const {
  return standin::Flags<kIOPorts>(Call(kDevice + "digital_inputs", idx), 0);
}
RobotPtr DeviceTeleopLan::instance(unsigned int idx) const {
  Call(kDevice + "instance", idx);
  return standin::RobotAt(idx);
}

}  // namespace nilo
}  // namespace ostrel
