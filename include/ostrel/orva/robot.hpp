#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <ostrel/orva/data.hpp>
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

  // The getters never test the connection: they return the latest samples received.
  bool connected() const;
  bool lite() const;
  RobotInfo info() const;
  Mode mode() const;
  RobotStates states() const;
  RobotActions actions() const;
  // Every |dtheta| is at most 0.017 rad/s (or there is none).
  bool stopped() const;
  OperationalStatus operational_status() const;
  // READY or IN_REDUCED_STATE.
  bool operational() const;
  bool busy() const;
  bool fault() const;
  bool reduced() const;
  bool recovery() const;
  bool estop_released() const;
  bool enabling_button_pressed() const;
  bool reached_timeliness_failure_limit() const;
  std::vector<RobotEvent> event_log() const;
  std::array<bool, 18> digital_inputs() const;
  // Only in NRT_PLAN_EXECUTION; asks the data server.
  PlanInfo plan_info() const;

  // Share of late real-time commands per second (percent, 0 to 100) above which
  // reached_timeliness_failure_limit() turns true. Default 2.
  void SetTimelinessFailureLimit(double percentage);

  class Impl;

 private:
  friend class RobotAccess;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
