#pragma once

#include <memory>
#include <string>
#include <vector>

#include <ostrel/orva/export.hpp>

namespace ostrel {
namespace orva {

class RobotAccess;

// One connection to one robot, found on the network by its serial number. Construction blocks
// until the robot answers (or throws); the getters read the latest samples the robot sent.
class OSTREL_ORVA_API Robot {
 public:
  // `network_interface_whitelist` lists the local IPv4 addresses DDS may use; empty means all.
  // A lite connection has no heartbeat, streams, event log or monitors.
  explicit Robot(const std::string& serial_num,
                 const std::vector<std::string>& network_interface_whitelist = {},
                 bool verbose = true, bool lite = false);
  virtual ~Robot();

  Robot(const Robot&) = delete;
  Robot& operator=(const Robot&) = delete;

  bool connected() const;
  bool lite() const;
  bool stopped() const;
  bool operational() const;
  bool busy() const;
  bool fault() const;
  bool reduced() const;
  bool recovery() const;
  bool estop_released() const;
  bool enabling_button_pressed() const;
  bool reached_timeliness_failure_limit() const;

  void SetTimelinessFailureLimit(double percentage);

  class Impl;

 private:
  friend class RobotAccess;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
