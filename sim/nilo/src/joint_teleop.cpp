/*
 * Implements JointTeleopLAN by recording each call and answering from its scripted reply, treating
 * every index as one pair of robots. Results that cover both robots of a pair are unpacked from
 * consecutive reply numbers or consecutive pool slots. The pair list given to the constructor sets
 * how many fault flags ClearFault returns when nothing is scripted.
 */
#include <ostrel/nilo/joint_teleop.hpp>

#include "recorder.hpp"

namespace ostrel {
namespace nilo {

using standin::Call;
using standin::Flag;

namespace {
const std::string kJoint = "JointTeleopLAN::";
}

JointTeleopLAN::JointTeleopLAN(const RobotPairs& robot_pairs_sn,
                               const std::vector<std::string>& network_interface_whitelist)
    : pairs_(robot_pairs_sn) {
  Call(kJoint + "JointTeleopLAN", robot_pairs_sn, network_interface_whitelist);
}
JointTeleopLAN::~JointTeleopLAN() { standin::Note("~JointTeleopLAN()"); }
void JointTeleopLAN::Init() { Call(kJoint + "Init"); }
void JointTeleopLAN::SyncPose(unsigned int idx, const std::vector<double>& sync_positions) {
  Call(kJoint + "SyncPose", idx, sync_positions);
}
void JointTeleopLAN::Start() { Call(kJoint + "Start"); }
void JointTeleopLAN::Stop() { Call(kJoint + "Stop"); }
void JointTeleopLAN::HomeAll() { Call(kJoint + "HomeAll"); }
void JointTeleopLAN::Activate(unsigned int idx, bool activated) {
  Call(kJoint + "Activate", idx, activated);
}
void JointTeleopLAN::SetSoftLimit(unsigned int idx, double zone_degrees) {
  Call(kJoint + "SetSoftLimit", idx, zone_degrees);
}
void JointTeleopLAN::SetJointImpedance(unsigned int idx, const std::vector<double>& K_q_ratio,
                                       const std::vector<double>& Z_q) {
  Call(kJoint + "SetJointImpedance", idx, K_q_ratio, Z_q);
}
void JointTeleopLAN::SetInertiaShaping(
    unsigned int idx, const std::vector<std::pair<bool, double>>& shaped_joint_inertia) {
  Call(kJoint + "SetInertiaShaping", idx, shaped_joint_inertia);
}
std::size_t JointTeleopLAN::DoF(unsigned int idx) const {
  // With nothing scripted this returns 7; a scripted number is truncated toward zero by the cast.
  return static_cast<std::size_t>(standin::Number(Call(kJoint + "DoF", idx), 0, 7.0));
}
std::pair<bool, bool> JointTeleopLAN::fault(unsigned int idx) const {
  const auto r = Call(kJoint + "fault", idx);
  return {Flag(r, 0), Flag(r, 1)};
}
bool JointTeleopLAN::any_fault() const { return Flag(Call(kJoint + "any_fault"), 0); }
std::vector<std::pair<bool, bool>> JointTeleopLAN::ClearFault(unsigned int timeout_sec) {
  const auto flags =
      standin::FlagList(Call(kJoint + "ClearFault", timeout_sec), 2 * pairs_.size(), true);
  std::vector<std::pair<bool, bool>> out;
  // Pairs consecutive flags; an odd count leaves the last flag unpaired and dropped, e.g. {1, 0,
  // 1} gives one pair (true, false).
  for (std::size_t i = 0; i + 1 < flags.size(); i += 2) out.emplace_back(flags[i], flags[i + 1]);
  return out;
}
std::pair<DigitalInputs, DigitalInputs> JointTeleopLAN::digital_inputs(unsigned int idx) const {
  const auto r = Call(kJoint + "digital_inputs", idx);
  // The first kIOPorts numbers fill the first robot's inputs and the next kIOPorts fill the
  // second's; absent numbers read false.
  return {standin::Flags<kIOPorts>(r, 0), standin::Flags<kIOPorts>(r, kIOPorts)};
}
std::pair<RobotPtr, RobotPtr> JointTeleopLAN::instances(unsigned int idx) const {
  Call(kJoint + "instances", idx);
  // Index 1 maps to pool slots 2 and 3; a slot past the pool's end gives null.
  return {standin::RobotAt(2 * idx), standin::RobotAt(2 * idx + 1)};
}

}  // namespace nilo
}  // namespace ostrel
