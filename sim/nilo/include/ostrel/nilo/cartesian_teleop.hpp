/*
 * Declares the LAN and WAN Cartesian leader/follower teleoperation classes. Each is built from a
 * list of serial-number pairs and addressed per pair by idx. In the implementation each method
 * hands a class-qualified name and its arguments to Call and builds its result from the reply.
 * Each object keeps its pairs and the last axis-lock command per pair, which GetAxisLockState
 * returns, and the WAN class also keeps its Role. Neither class can be copied.
 */
#pragma once

// Transparent Cartesian leader/follower teleoperation over a LAN or across a WAN.

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/nilo/types.hpp>
#include <ostrel/orva/robot.hpp>

namespace ostrel {
namespace nilo {

// One object serves every listed pair; queries about both arms of pair idx return a std::pair with
// one value per arm.
class TransparentCartesianTeleopLAN {
 public:
  TransparentCartesianTeleopLAN(
      const std::vector<std::pair<std::string, std::string>>& robot_pairs_sn,
      const std::vector<std::string>& network_interface_whitelist = {});
  virtual ~TransparentCartesianTeleopLAN();
  TransparentCartesianTeleopLAN(const TransparentCartesianTeleopLAN&) = delete;
  TransparentCartesianTeleopLAN& operator=(const TransparentCartesianTeleopLAN&) = delete;

  // Both arrays come from one reply: the first from flags 0 to 17, the second from flags 18 to 35.
  std::pair<std::array<bool, kIOPorts>, std::array<bool, kIOPorts>> digital_inputs(
      unsigned int idx) const;
  std::pair<bool, bool> fault(unsigned int idx) const;
  bool any_fault() const;
  bool stopped(unsigned int idx) const;
  // Pair idx maps to robot slots 2*idx and 2*idx+1, so pair 1 gives the robots in slots 2 and 3.
  std::pair<std::shared_ptr<ostrel::orva::Robot>, std::shared_ptr<ostrel::orva::Robot>> instances(
      unsigned int idx) const;
  void Init(bool limit_wrist_singular = true, ZeroFTSensor zero_ft_sensor = ZeroFTSensor::Enable);
  void Start();
  void Stop();
  void HomeAll();
  void InitWithIdx(unsigned int idx, bool limit_wrist_singular = true,
                   ZeroFTSensor zero_ft_sensor = ZeroFTSensor::Enable);
  void StartWithIdx(unsigned int idx);
  void StopWithIdx(unsigned int idx);
  void Engage(unsigned int idx, bool engaged);
  void SetRepulsiveForce(unsigned int idx, const std::array<double, 3>& repulsive_force,
                         bool in_world = true);
  void SetWrenchFeedbackScalingFactor(unsigned int idx, double factor = 1.0);
  void SetAxisLockCmd(unsigned int idx, const AxisLock& cmd);
  AxisLock GetAxisLockState(unsigned int idx);
  TeleopStatus GetTeleopStatus(unsigned int idx) const;
  void SetLeaderNullSpacePosture(unsigned int idx, const std::vector<double>& ref_joint_positions);
  void SetFollowerNullSpacePosture(unsigned int idx,
                                   const std::vector<double>& ref_joint_positions);
  void SetFollowerMaxContactWrench(unsigned int idx,
                                   const std::array<double, kCartDoF>& max_wrench);
  void SetLeaderMaxContactWrench(unsigned int idx, const std::array<double, kCartDoF>& max_wrench);
  void SetFollowerCartStiff(unsigned int idx, double stiff_scale);
  void SetFollowerCartStiff(unsigned int idx, const std::array<double, kCartDoF>& K_x);
  // Two flags per robot pair: with 2 pairs the reply is read as 4 flags and grouped as (0,1) and
  // (2,3).
  std::vector<std::pair<bool, bool>> ClearFault(unsigned int timeout_sec = 30);

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
  // Last axis-lock command per pair index, grown on demand; an index never set reads back as a
  // default AxisLock, COORD_UNKNOWN with no axis locked.
  std::vector<AxisLock> locks_;
};

// Unlike the LAN class, each pair idx here maps to the single robot slot idx, and queries return
// one value rather than a pair.
class TransparentCartesianTeleopWAN {
 public:
  TransparentCartesianTeleopWAN(
      const std::vector<std::pair<std::string, std::string>>& robot_pairs_sn, Role role,
      const NetworkCfgStd& network_cfg, bool verbose = true);
  TransparentCartesianTeleopWAN(
      const std::vector<std::pair<std::string, std::string>>& robot_pairs_sn, Role role,
      const NetworkCfgPro& network_cfg_pro, bool verbose = true);
  virtual ~TransparentCartesianTeleopWAN();
  TransparentCartesianTeleopWAN(const TransparentCartesianTeleopWAN&) = delete;
  TransparentCartesianTeleopWAN& operator=(const TransparentCartesianTeleopWAN&) = delete;

  // Returns flag 0 of the reply and overwrites latency_ms with number 1 of the same reply; the
  // incoming latency_ms is passed along with the call.
  bool CheckTeleopConnectionLatency(unsigned int idx, double& latency_ms) const;
  bool fault(unsigned int idx) const;
  std::array<bool, kIOPorts> digital_inputs(unsigned int idx) const;
  // Returns the role given at construction, whatever the reply holds.
  Role role() const;
  std::pair<std::string, std::string> robot_pair_sn(unsigned int idx) const;
  bool stopped(unsigned int idx) const;
  std::shared_ptr<ostrel::orva::Robot> instance(unsigned int idx) const;
  void Init(bool limit_wrist_singular = true, ZeroFTSensor zero_ft_sensor = ZeroFTSensor::Enable);
  void Start();
  void Stop();
  void HomeAll();
  void InitWithIdx(unsigned int idx, bool limit_wrist_singular = true,
                   ZeroFTSensor zero_ft_sensor = ZeroFTSensor::Enable);
  void StartWithIdx(unsigned int idx);
  void StopWithIdx(unsigned int idx);
  void Engage(unsigned int idx, bool engaged);
  void SetNullSpacePosture(unsigned int idx, const std::vector<double>& ref_joint_positions);
  void SetMaxContactWrench(unsigned int idx, const std::array<double, kCartDoF>& max_wrench);
  void SetTeleopLatencyLimit(unsigned int idx, double threshold_ms = 200.0);
  void SetAxisLockCmd(unsigned int idx, const AxisLock& cmd);
  AxisLock GetAxisLockState(unsigned int idx);
  TeleopStatus GetTeleopStatus(unsigned int idx) const;
  // One flag per robot pair, the count taken from the stored pairs.
  std::vector<bool> ClearFault(unsigned int timeout_sec = 30);

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
  Role role_;
  std::vector<AxisLock> locks_;
};

}  // namespace nilo
}  // namespace ostrel
