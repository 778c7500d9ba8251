/*
 * Declares JointTeleopLAN, a non-copyable joint-space teleoperation class built from
 * leader/follower serial pairs and an optional interface whitelist. Per-pair methods take an index
 * idx, and queries such as fault, digital_inputs and instances return one value per arm as a
 * std::pair. The only state it declares is the list of pairs.
 */
#pragma once

// Joint-space robot-robot teleoperation of robot pairs on one LAN.

#include <cstddef>
#include <utility>
#include <vector>

#include <ostrel/nilo/cartesian_teleop.hpp>

namespace ostrel {
namespace nilo {

class JointTeleopLAN {
 public:
  JointTeleopLAN(const std::vector<std::pair<std::string, std::string>>& robot_pairs_sn,
                 const std::vector<std::string>& network_interface_whitelist = {});
  virtual ~JointTeleopLAN();
  JointTeleopLAN(const JointTeleopLAN&) = delete;
  JointTeleopLAN& operator=(const JointTeleopLAN&) = delete;

  void Init();
  // With the default empty vector, sync_positions carries no joint values.
  void SyncPose(unsigned int idx, const std::vector<double>& sync_positions = {});
  void Start();
  void Stop();
  void HomeAll();
  void Activate(unsigned int idx, bool activated);
  void SetSoftLimit(unsigned int idx, double zone_degrees);
  void SetJointImpedance(unsigned int idx, const std::vector<double>& K_q_ratio,
                         const std::vector<double>& Z_q);
  void SetInertiaShaping(unsigned int idx,
                         const std::vector<std::pair<bool, double>>& shaped_joint_inertia);
  std::size_t DoF(unsigned int idx) const;
  std::pair<bool, bool> fault(unsigned int idx) const;
  bool any_fault() const;
  // One pair of flags per robot pair; the default timeout is 30 seconds.
  std::vector<std::pair<bool, bool>> ClearFault(unsigned int timeout_sec = 30);
  std::pair<std::array<bool, kIOPorts>, std::array<bool, kIOPorts>> digital_inputs(
      unsigned int idx) const;
  std::pair<std::shared_ptr<ostrel::orva::Robot>, std::shared_ptr<ostrel::orva::Robot>> instances(
      unsigned int idx) const;

 private:
  // Serial pairs as given to the constructor, one entry per idx.
  std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace nilo
}  // namespace ostrel
