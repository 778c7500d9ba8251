#pragma once

// Joint safety limits of the robot.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <ostrel/orva/export.hpp>

namespace ostrel {
namespace orva {

/** Joint safety limits, one entry per arm joint. */
struct SafetyLimits {
  /** Joint position limits [rad]. */
  std::vector<double> q_min;
  std::vector<double> q_max;
  /** Joint velocity limits of the normal and of the reduced safety state [rad/s]. */
  std::vector<double> dq_max_normal;
  std::vector<double> dq_max_reduced;
};

class Robot;

/** Reads and sets the robot's joint safety limits; opened with the access password this library
 * was built with. The setters need IDLE mode. The Robot must outlive the Safety. */
class OSTREL_ORVA_API Safety {
 public:
  Safety(const Robot& robot, const std::string& password);
  virtual ~Safety();
  Safety(const Safety&) = delete;
  Safety& operator=(const Safety&) = delete;

  /** Factory defaults of the robot's model. */
  SafetyLimits default_limits() const;
  /** Limits in force, from the robot's description; only the velocity limits of the current
   * safety state are filled. */
  SafetyLimits current_limits() const;
  /** Flag 5: enabling button pressed; flag 7: emergency stop pressed. */
  std::array<bool, 8> safety_inputs() const;

  void SetJointPositionLimits(const std::vector<double>& min_positions,
                              const std::vector<double>& max_positions);
  void SetJointVelocityNormalLimits(const std::vector<double>& max_velocities);
  void SetJointVelocityReducedLimits(const std::vector<double>& max_velocities);
  void SetJointOutputTorqueRegulator(double limiting_factor, unsigned int error_threshold);

 private:
  class Impl;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
