#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ostrel/orva/data.hpp>
#include <ostrel/orva/robot.hpp>

#include "client/orva_client.hpp"

namespace ostrel {
namespace orva {

// State of one Robot: its client, model and description. The Robot's commands and the service
// classes work on these members directly.
class Robot::Impl {
 public:
  enum RobotModel : std::int32_t {
    kUnknown = 0,
    kTalvo4,
    kTalvo4s,
    kTalvo4R,
    kTalvo4sR,
    kTalvo4M,
    kTalvo10,
    kTalvo10s,
    kTalvo10R,
    kOmbrine,
    kCorvaneL,
    kCorvaneH,
  };

  Impl(const std::string& serial_num, const std::vector<std::string>& network_interface_whitelist,
       bool verbose, bool lite);
  virtual ~Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Fetches the robot's description and adds what the client knows of the model.
  void InitRobotInfo(const RobotModel& robot_model, const std::string& serial, RobotInfo& info);

  OperationalStatus operational_status() const;
  bool stopped() const;
  // Switches the control mode, through IDLE unless the robot is in IDLE already.
  void SwitchMode(Mode mode);

  std::array<std::string, 12> model_names;
  std::shared_ptr<orva_impl::OrvaClient> client;
  RobotModel model = kUnknown;
  RobotInfo info;
  bool verbose;
  bool lite;
};

}  // namespace orva
}  // namespace ostrel
