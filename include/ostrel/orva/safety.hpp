#pragma once

/**
 * @file
 * Joint safety limits of the robot.
 */

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <ostrel/orva/export.hpp>

namespace ostrel {
namespace orva {

/** Joint safety limits, one entry per arm joint. */
struct SafetyLimits {
  /** Lower joint position limits [rad]. */
  std::vector<double> q_min;
  /** Upper joint position limits [rad]. */
  std::vector<double> q_max;
  /** Joint velocity limits of the normal safety state [rad/s]. */
  std::vector<double> dq_max_normal;
  /** Joint velocity limits of the reduced safety state [rad/s]. */
  std::vector<double> dq_max_reduced;
};

class Robot;

/**
 * Reads and sets the robot's joint safety limits; opened with the access password this library
 * was built with. New limits are checked against the factory defaults of the robot's model and
 * take effect on the robot. current_limits() derives from the description the Robot fetched when
 * it was constructed, so new limits never show there; they show in a Safety built on a Robot
 * constructed after the robot's description reports them. The setters need IDLE mode and send
 * one operations request each (up to 3 attempts of 2 s). No lock. The Robot must outlive the
 * Safety.
 *
 * The Robot and every service object built from it share one operations channel: concurrent
 * requests take turns one attempt at a time, so other threads' requests lengthen the "up to 6 s"
 * of a request (see Robot).
 *
 * The password is the build setting OSTREL_ORVA_SAFETY_PASSWORD, which holds only a salted
 * PBKDF2-HMAC-SHA256 digest of it (scripts/safety-password-digest prints one; see the README). A
 * library built without the setting refuses every password, with the text of a wrong one.
 */
class OSTREL_ORVA_API Safety {
 public:
  /**
   * Shares the robot's connection, checks the password and takes the defaults of the robot's
   * model. Sends nothing. Blocks while the digest of the password is derived, as long as the
   * setting's iteration count takes: about 0.2 s at the script's default of 600000.
   * @param robot the connected robot; it must outlive this object.
   * @param password the access password, compared exactly.
   * @throw std::runtime_error when the Robot has no connection.
   * @throw std::invalid_argument when the password is wrong ("The provided password is
   *   incorrect"); without the setting, every password counts as wrong.
   * @throw std::logic_error when the robot model has no default limits (CorvaneL, CorvaneH).
   */
  Safety(const Robot& robot, const std::string& password);
  /** Releases the shared connection; sends nothing. */
  virtual ~Safety();
  /** Neither copyable nor movable. */
  Safety(const Safety&) = delete;
  /** Neither copyable nor movable. */
  Safety& operator=(const Safety&) = delete;

  /**
   * Factory defaults of the robot's model. Sends nothing.
   * @return the four limit vectors, one entry per arm joint.
   */
  SafetyLimits default_limits() const;
  /**
   * Limits in force when the Robot was constructed, from its description, widened by 0.0436332 rad
   * (2.5 degrees) per position limit and 0.174533 rad/s (10 degrees/s) per velocity limit. Sends
   * nothing.
   * @return the limits of the last RobotInfo::DoF_m joints; only the velocity limits of the
   *   current safety state are filled (dq_max_reduced in the reduced state, dq_max_normal
   *   otherwise), the other vector is empty. A lite Robot receives no stream data, so its safety
   *   state always reads as normal there: dq_max_normal is filled.
   */
  SafetyLimits current_limits() const;
  /**
   * The robot's safety inputs at the latest stream sample. Sends nothing.
   * @return eight flags; flag 5 is the enabling button pressed, flag 7 the emergency stop
   *   pressed. All false (every input released) on a lite Robot, which receives no stream data.
   */
  std::array<bool, 8> safety_inputs() const;

  /**
   * Sets the joint position limits. A minimum above its maximum is not refused.
   * @param min_positions lower limits [rad], one per arm joint (RobotInfo::DoF_m), each within
   *   the default [q_min, q_max].
   * @param max_positions upper limits [rad], as many, each within the default [q_min, q_max].
   * @throw std::logic_error when the robot is not in Mode::IDLE.
   * @throw std::invalid_argument when a vector has the wrong size or a value is out of range.
   * @throw std::runtime_error when the request fails.
   */
  void SetJointPositionLimits(const std::vector<double>& min_positions,
                              const std::vector<double>& max_positions);
  /**
   * Sets the joint velocity limits of the normal safety state.
   * @param max_velocities limits [rad/s], one per arm joint, each within [0.872665 (50
   *   degrees/s), default dq_max_normal].
   * @throw std::logic_error when the robot is not in Mode::IDLE.
   * @throw std::invalid_argument when the vector has the wrong size or a value is out of range.
   * @throw std::runtime_error when the request fails.
   */
  void SetJointVelocityNormalLimits(const std::vector<double>& max_velocities);
  /**
   * Sets the joint velocity limits of the reduced safety state.
   * @param max_velocities limits [rad/s], one per arm joint, each within [0.872665 (50
   *   degrees/s), default dq_max_normal]: the normal-state default bounds them too.
   * @throw std::logic_error when the robot is not in Mode::IDLE.
   * @throw std::invalid_argument when the vector has the wrong size or a value is out of range.
   * @throw std::runtime_error when the request fails.
   */
  void SetJointVelocityReducedLimits(const std::vector<double>& max_velocities);
  /**
   * Sets the joint output-torque regulator.
   * @param limiting_factor greater than 0; no upper bound.
   * @param error_threshold greater than 0, at most 2147483647.
   * @throw std::logic_error when the robot is not in Mode::IDLE.
   * @throw std::invalid_argument when a value is out of range.
   * @throw std::runtime_error when the request fails.
   */
  void SetJointOutputTorqueRegulator(double limiting_factor, unsigned int error_threshold);

 private:
  class Impl;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
