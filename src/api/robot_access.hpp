#pragma once

#include <memory>
#include <string>

#include <ostrel/orva/robot.hpp>

#include "api/robot_impl.hpp"

namespace ostrel {
namespace orva {

// What the service classes read of a Robot while they are built. Internal: not exported.
class RobotAccess {
 public:
  static bool HasImpl(const Robot& robot) { return robot.pimpl != nullptr; }
  static const Robot::Impl& Impl(const Robot& robot) { return *robot.pimpl; }
  static std::shared_ptr<orva_impl::OrvaClient> Client(const Robot& robot) {
    return robot.pimpl->client;
  }
  static Robot::Impl::RobotModel Model(const Robot& robot) { return robot.pimpl->model; }
  static const std::string& ModelName(const Robot& robot) {
    return robot.pimpl->model_names[robot.pimpl->model];
  }
  // Tests detach the implementation (or its client) to build services from a hollow Robot.
  static std::unique_ptr<Robot::Impl>& Pimpl(Robot& robot) { return robot.pimpl; }
};

}  // namespace orva
}  // namespace ostrel
