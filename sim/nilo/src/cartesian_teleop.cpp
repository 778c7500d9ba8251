/*
 * Implements both Cartesian teleoperation classes. Each method hands Call a name built from a
 * class prefix and the method name, together with its arguments. It then turns the reply into the
 * declared return type with Flag, Flags, Number, Text, FlagList or Status. Robots are fetched by
 * slot number through RobotAt instead of being held by the object. Beyond that, an object keeps
 * only its serial pairs, the WAN role and the axis-lock commands that SetAxisLockCmd stores and
 * GetAxisLockState hands back.
 */
#include <ostrel/nilo/cartesian_teleop.hpp>

#include "recorder.hpp"

namespace ostrel {
namespace nilo {

using standin::Call;
using standin::Flag;
using standin::Flags;

namespace {
// Every call name starts with one of these, e.g. "TransparentCartesianTeleopLAN::Start"; the
// destructors write their own Note text instead.
const std::string kLan = "TransparentCartesianTeleopLAN::";
const std::string kWan = "TransparentCartesianTeleopWAN::";

// Gives a default AxisLock (COORD_UNKNOWN, no axis locked) for an index never stored, so reading
// an unset pair stays in bounds.
AxisLock LockAt(const std::vector<AxisLock>& locks, unsigned int idx) {
  return idx < locks.size() ? locks[idx] : AxisLock{};
}
// Grows the vector to idx + 1 with default locks before writing; storing at index 2 into an empty
// vector leaves slots 0 and 1 default.
void StoreLock(std::vector<AxisLock>& locks, unsigned int idx, const AxisLock& cmd) {
  if (locks.size() <= idx) locks.resize(idx + 1);
  locks[idx] = cmd;
}
}  // namespace

// The pairs are copied before the call so that ClearFault can size its reply; the whitelist is
// only passed to Call and not kept.
TransparentCartesianTeleopLAN::TransparentCartesianTeleopLAN(
    const RobotPairs& robot_pairs_sn, const std::vector<std::string>& network_interface_whitelist)
    : pairs_(robot_pairs_sn) {
  Call(kLan + "TransparentCartesianTeleopLAN", robot_pairs_sn, network_interface_whitelist);
}
TransparentCartesianTeleopLAN::~TransparentCartesianTeleopLAN() {
  standin::Note("~TransparentCartesianTeleopLAN()");
}
std::pair<DigitalInputs, DigitalInputs> TransparentCartesianTeleopLAN::digital_inputs(
    unsigned int idx) const {
  // Reads 18 flags from offset 0 for the first arm and 18 from offset kIOPorts for the second, so
  // the reply carries 36 flags in a row.
  const auto r = Call(kLan + "digital_inputs", idx);
  return {Flags<kIOPorts>(r, 0), Flags<kIOPorts>(r, kIOPorts)};
}
std::pair<bool, bool> TransparentCartesianTeleopLAN::fault(unsigned int idx) const {
  // Flags 0 and 1 of one reply give the two arms of pair idx.
  const auto r = Call(kLan + "fault", idx);
  return {Flag(r, 0), Flag(r, 1)};
}
bool TransparentCartesianTeleopLAN::any_fault() const { return Flag(Call(kLan + "any_fault"), 0); }
bool TransparentCartesianTeleopLAN::stopped(unsigned int idx) const {
  return Flag(Call(kLan + "stopped", idx), 0, true);
}
std::pair<RobotPtr, RobotPtr> TransparentCartesianTeleopLAN::instances(unsigned int idx) const {
  // The call is still made for the record, but the result ignores the reply: pair 1 yields robot
  // slots 2 and 3.
  Call(kLan + "instances", idx);
  return {standin::RobotAt(2 * idx), standin::RobotAt(2 * idx + 1)};
}
void TransparentCartesianTeleopLAN::Init(bool limit_wrist_singular, ZeroFTSensor zero_ft_sensor) {
  Call(kLan + "Init", limit_wrist_singular, zero_ft_sensor);
}
void TransparentCartesianTeleopLAN::Start() { Call(kLan + "Start"); }
void TransparentCartesianTeleopLAN::Stop() { Call(kLan + "Stop"); }
void TransparentCartesianTeleopLAN::HomeAll() { Call(kLan + "HomeAll"); }
void TransparentCartesianTeleopLAN::InitWithIdx(unsigned int idx, bool limit_wrist_singular,
                                                ZeroFTSensor zero_ft_sensor) {
  Call(kLan + "InitWithIdx", idx, limit_wrist_singular, zero_ft_sensor);
}
void TransparentCartesianTeleopLAN::StartWithIdx(unsigned int idx) {
  Call(kLan + "StartWithIdx", idx);
}
void TransparentCartesianTeleopLAN::StopWithIdx(unsigned int idx) {
  Call(kLan + "StopWithIdx", idx);
}
void TransparentCartesianTeleopLAN::Engage(unsigned int idx, bool engaged) {
  Call(kLan + "Engage", idx, engaged);
}
void TransparentCartesianTeleopLAN::SetRepulsiveForce(unsigned int idx,
                                                      const std::array<double, 3>& repulsive_force,
                                                      bool in_world) {
  Call(kLan + "SetRepulsiveForce", idx, repulsive_force, in_world);
}
void TransparentCartesianTeleopLAN::SetWrenchFeedbackScalingFactor(unsigned int idx,
                                                                   double factor) {
  Call(kLan + "SetWrenchFeedbackScalingFactor", idx, factor);
}
void TransparentCartesianTeleopLAN::SetAxisLockCmd(unsigned int idx, const AxisLock& cmd) {
  // The lock is stored only after Call returns, so a call that throws leaves the earlier lock of
  // that pair in place.
  Call(kLan + "SetAxisLockCmd", idx, cmd);
  StoreLock(locks_, idx, cmd);
}
AxisLock TransparentCartesianTeleopLAN::GetAxisLockState(unsigned int idx) {
  // The result is the last command stored for idx, not anything read from the reply.
  Call(kLan + "GetAxisLockState", idx);
  return LockAt(locks_, idx);
}
TeleopStatus TransparentCartesianTeleopLAN::GetTeleopStatus(unsigned int idx) const {
  return standin::Status(Call(kLan + "GetTeleopStatus", idx));
}
void TransparentCartesianTeleopLAN::SetLeaderNullSpacePosture(
    unsigned int idx, const std::vector<double>& ref_joint_positions) {
  Call(kLan + "SetLeaderNullSpacePosture", idx, ref_joint_positions);
}
void TransparentCartesianTeleopLAN::SetFollowerNullSpacePosture(
    unsigned int idx, const std::vector<double>& ref_joint_positions) {
  Call(kLan + "SetFollowerNullSpacePosture", idx, ref_joint_positions);
}
void TransparentCartesianTeleopLAN::SetFollowerMaxContactWrench(
    unsigned int idx, const std::array<double, kCartDoF>& max_wrench) {
  Call(kLan + "SetFollowerMaxContactWrench", idx, max_wrench);
}
void TransparentCartesianTeleopLAN::SetLeaderMaxContactWrench(
    unsigned int idx, const std::array<double, kCartDoF>& max_wrench) {
  Call(kLan + "SetLeaderMaxContactWrench", idx, max_wrench);
}
// Both SetFollowerCartStiff overloads are recorded under the same name and differ only in the
// argument, one scale or six values.
void TransparentCartesianTeleopLAN::SetFollowerCartStiff(unsigned int idx, double stiff_scale) {
  Call(kLan + "SetFollowerCartStiff", idx, stiff_scale);
}
void TransparentCartesianTeleopLAN::SetFollowerCartStiff(unsigned int idx,
                                                         const std::array<double, kCartDoF>& K_x) {
  Call(kLan + "SetFollowerCartStiff", idx, K_x);
}
std::vector<std::pair<bool, bool>> TransparentCartesianTeleopLAN::ClearFault(
    unsigned int timeout_sec) {
  // Asks for two flags per pair, e.g. 4 for 2 pairs.
  const auto flags =
      standin::FlagList(Call(kLan + "ClearFault", timeout_sec), 2 * pairs_.size(), true);
  std::vector<std::pair<bool, bool>> out;
  // The i + 1 < size test drops an unpaired last flag and, being unsigned, avoids the underflow
  // that size - 1 would give on an empty list.
  for (std::size_t i = 0; i + 1 < flags.size(); i += 2) out.emplace_back(flags[i], flags[i + 1]);
  return out;
}

TransparentCartesianTeleopWAN::TransparentCartesianTeleopWAN(const RobotPairs& robot_pairs_sn,
                                                             Role role,
                                                             const NetworkCfgStd& network_cfg,
                                                             bool verbose)
    : pairs_(robot_pairs_sn), role_(role) {
  // Pairs and role are stored before the call, so role() and robot_pair_sn see them even though
  // they ignore or only partly use the reply.
  Call(kWan + "TransparentCartesianTeleopWAN", robot_pairs_sn, role, network_cfg, verbose);
  // A real library goes on reading its configuration while it connects.
  standin::Note("TransparentCartesianTeleopWAN read " + standin::Fmt(network_cfg));
}
TransparentCartesianTeleopWAN::TransparentCartesianTeleopWAN(const RobotPairs& robot_pairs_sn,
                                                             Role role,
                                                             const NetworkCfgPro& network_cfg_pro,
                                                             bool verbose)
    : pairs_(robot_pairs_sn), role_(role) {
  // Same order as the NetworkCfgStd overload: the call first, then a second read of the
  // configuration formatted into a note.
  Call(kWan + "TransparentCartesianTeleopWAN", robot_pairs_sn, role, network_cfg_pro, verbose);
  standin::Note("TransparentCartesianTeleopWAN read " + standin::Fmt(network_cfg_pro));
}
TransparentCartesianTeleopWAN::~TransparentCartesianTeleopWAN() {
  standin::Note("~TransparentCartesianTeleopWAN()");
}
bool TransparentCartesianTeleopWAN::CheckTeleopConnectionLatency(unsigned int idx,
                                                                 double& latency_ms) const {
  // The incoming latency_ms goes into the call; it is then replaced from number 1 of the reply,
  // and flag 0 becomes the result.
  const auto r = Call(kWan + "CheckTeleopConnectionLatency", idx, latency_ms);
  latency_ms = standin::Number(r, 1, latency_ms);
  return Flag(r, 0);
}
bool TransparentCartesianTeleopWAN::fault(unsigned int idx) const {
  return Flag(Call(kWan + "fault", idx), 0);
}
DigitalInputs TransparentCartesianTeleopWAN::digital_inputs(unsigned int idx) const {
  return Flags<kIOPorts>(Call(kWan + "digital_inputs", idx), 0);
}
Role TransparentCartesianTeleopWAN::role() const {
  // Records the call, but the result is always the role stored at construction.
  Call(kWan + "role");
  return role_;
}
std::pair<std::string, std::string> TransparentCartesianTeleopWAN::robot_pair_sn(
    unsigned int idx) const {
  const auto r = Call(kWan + "robot_pair_sn", idx);
  // An idx past the stored pairs gives an empty pair, so Text is handed empty serials rather than
  // an out-of-range element.
  const auto pair = idx < pairs_.size() ? pairs_[idx] : std::pair<std::string, std::string>{};
  return {standin::Text(r, 0, pair.first), standin::Text(r, 1, pair.second)};
}
bool TransparentCartesianTeleopWAN::stopped(unsigned int idx) const {
  return Flag(Call(kWan + "stopped", idx), 0, true);
}
RobotPtr TransparentCartesianTeleopWAN::instance(unsigned int idx) const {
  // One robot per pair here, so slot idx is used directly, unlike the 2*idx mapping of the LAN
  // class.
  Call(kWan + "instance", idx);
  return standin::RobotAt(idx);
}
void TransparentCartesianTeleopWAN::Init(bool limit_wrist_singular, ZeroFTSensor zero_ft_sensor) {
  Call(kWan + "Init", limit_wrist_singular, zero_ft_sensor);
}
void TransparentCartesianTeleopWAN::Start() { Call(kWan + "Start"); }
void TransparentCartesianTeleopWAN::Stop() { Call(kWan + "Stop"); }
void TransparentCartesianTeleopWAN::HomeAll() { Call(kWan + "HomeAll"); }
void TransparentCartesianTeleopWAN::InitWithIdx(unsigned int idx, bool limit_wrist_singular,
                                                ZeroFTSensor zero_ft_sensor) {
  Call(kWan + "InitWithIdx", idx, limit_wrist_singular, zero_ft_sensor);
}
void TransparentCartesianTeleopWAN::StartWithIdx(unsigned int idx) {
  Call(kWan + "StartWithIdx", idx);
}
void TransparentCartesianTeleopWAN::StopWithIdx(unsigned int idx) {
  Call(kWan + "StopWithIdx", idx);
}
void TransparentCartesianTeleopWAN::Engage(unsigned int idx, bool engaged) {
  Call(kWan + "Engage", idx, engaged);
}
void TransparentCartesianTeleopWAN::SetNullSpacePosture(
    unsigned int idx, const std::vector<double>& ref_joint_positions) {
  Call(kWan + "SetNullSpacePosture", idx, ref_joint_positions);
}
void TransparentCartesianTeleopWAN::SetMaxContactWrench(
    unsigned int idx, const std::array<double, kCartDoF>& max_wrench) {
  Call(kWan + "SetMaxContactWrench", idx, max_wrench);
}
void TransparentCartesianTeleopWAN::SetTeleopLatencyLimit(unsigned int idx, double threshold_ms) {
  Call(kWan + "SetTeleopLatencyLimit", idx, threshold_ms);
}
void TransparentCartesianTeleopWAN::SetAxisLockCmd(unsigned int idx, const AxisLock& cmd) {
  // Same rule as the LAN class: stored after the call, grown to idx + 1 with defaults.
  Call(kWan + "SetAxisLockCmd", idx, cmd);
  StoreLock(locks_, idx, cmd);
}
AxisLock TransparentCartesianTeleopWAN::GetAxisLockState(unsigned int idx) {
  Call(kWan + "GetAxisLockState", idx);
  return LockAt(locks_, idx);
}
TeleopStatus TransparentCartesianTeleopWAN::GetTeleopStatus(unsigned int idx) const {
  return standin::Status(Call(kWan + "GetTeleopStatus", idx));
}
std::vector<bool> TransparentCartesianTeleopWAN::ClearFault(unsigned int timeout_sec) {
  // One flag per pair rather than two, matching the single robot per WAN pair.
  return standin::FlagList(Call(kWan + "ClearFault", timeout_sec), pairs_.size(), true);
}

}  // namespace nilo
}  // namespace ostrel
