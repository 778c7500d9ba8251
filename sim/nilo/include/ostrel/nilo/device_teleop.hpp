#pragma once

// Teleoperation of robots on one LAN by external input devices.

#include <memory>
#include <string>
#include <vector>

#include <ostrel/nilo/cartesian_teleop.hpp>

namespace ostrel {
namespace nilo {

class DeviceTeleopLan {
 public:
  DeviceTeleopLan(const std::vector<std::string>& robot_sn_vec,
                  const std::vector<std::string>& network_interface_whitelist = {});
  virtual ~DeviceTeleopLan();
  DeviceTeleopLan(const DeviceTeleopLan&) = delete;
  DeviceTeleopLan& operator=(const DeviceTeleopLan&) = delete;

  void Init(ZeroFTSensor zero_ft_sensor = ZeroFTSensor::Enable);
  // The control loop keeps reading these very objects after Start returns.
  void Start(const std::vector<std::shared_ptr<MotionControlCmds>>& cmds);
  void Stop();
  void SetRobotMaxContactWrench(unsigned int idx, const std::array<double, kCartDoF>& max_wrench);
  void SetNullSpacePostures(unsigned int idx, const std::vector<double>& ref_positions);
  bool fault(unsigned int idx) const;
  bool any_fault() const;
  std::vector<bool> ClearFault(unsigned int timeout_sec = 30);
  std::array<bool, kIOPorts> digital_inputs(unsigned int idx) const;
  std::shared_ptr<ostrel::orva::Robot> instance(unsigned int idx) const;

 private:
  std::vector<std::string> robots_;
};

}  // namespace nilo
}  // namespace ostrel
