#pragma once

// Remote control of the follower's gripper over the relay link of a WAN teleoperation.

#include <string>

#include <ostrel/nilo/cartesian_teleop.hpp>
#include <ostrel/orva/gripper.hpp>

namespace ostrel {
namespace nilo {

class GripperRemoteControl {
 public:
  // Keeps using `teleop`, which must outlive this object.
  GripperRemoteControl(const TransparentCartesianTeleopWAN& teleop,
                       const NetworkCfgPro& network_cfg_pro, bool verbose = true);
  virtual ~GripperRemoteControl();
  GripperRemoteControl(const GripperRemoteControl&) = delete;
  GripperRemoteControl& operator=(const GripperRemoteControl&) = delete;

  bool fault(unsigned int idx) const;
  ostrel::orva::GripperStates states(unsigned int idx);
  ostrel::orva::GripperParams params(unsigned int idx);
  void Enable(unsigned int idx, const std::string& gripper_name);
  void Disable(unsigned int idx);
  void Init(unsigned int idx);
  void EnableLocal(unsigned int idx, const std::string& gripper_name);
  void Move(unsigned int idx, double width, double velocity, double force_limit);
  void Grasp(unsigned int idx, double force);
  void Stop(unsigned int idx);
  std::shared_ptr<ostrel::orva::Robot> instance(unsigned int idx) const;

 private:
  const TransparentCartesianTeleopWAN& teleop_;
};

}  // namespace nilo
}  // namespace ostrel
