#pragma once

/**
 * @file
 * Joint torque sensor calibration and the control box's clock-synchronisation settings.
 */

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ostrel/orva/export.hpp>

namespace ostrel {
namespace orva {

/** Network port of the control box used for clock synchronisation. */
enum class NetworkPort : std::int32_t {
  /** Port 0. */
  PORT_0 = 0,
  /** Port 1. */
  PORT_1 = 1,
  /** Port 2. */
  PORT_2 = 2,
};

/** Clock-synchronisation (PTP) settings of the control box. */
struct PtpConfig {
  /** First flag of the settings, passed to the control box as it is. */
  bool flag_a = false;
  /** Network port used for clock synchronisation. */
  NetworkPort network_port = NetworkPort::PORT_0;
  /** Time zone, for example "UTC+8"; not empty and without white space. */
  std::string time_zone = "UTC-8";
  /** Second flag of the settings, passed to the control box as it is. */
  bool flag_b = true;
};

class Robot;

/**
 * Joint torque sensor calibration and the control box's clock-synchronisation settings. No lock;
 * each request is an operations request of up to 3 attempts of 2 s. The Robot must outlive the
 * Maintenance.
 *
 * The Robot and every service object built from it share one operations channel: concurrent
 * requests take turns one attempt at a time, so other threads' requests lengthen the "up to 6 s"
 * of a request (see Robot).
 */
class OSTREL_ORVA_API Maintenance {
 public:
  /**
   * Shares the robot's connection and picks the robot model's default calibration posture.
   * Sends nothing.
   * @param robot the connected robot; it must outlive this object.
   * @throw std::runtime_error when the Robot has no connection.
   * @throw std::logic_error when the robot model has no default calibration posture.
   */
  explicit Maintenance(const Robot& robot);
  /** Releases the shared connection; sends nothing. */
  virtual ~Maintenance();
  /** Neither copyable nor movable. */
  Maintenance(const Maintenance&) = delete;
  /** Neither copyable nor movable. */
  Maintenance& operator=(const Maintenance&) = delete;

  /**
   * Calibrates the joint torque sensors. Switches to Mode::NRT_PRIMITIVE_EXECUTION, moves the
   * arm to the posture, polls primitive_states() once a second until the target is reached,
   * runs the calibration primitive, waits once a second while the robot is busy and one second
   * more, saves the result and stops (Robot::Stop). Blocks for the whole sequence, several
   * seconds at least, without a time limit while the robot stays connected and free of faults.
   * After a failure past the mode switch the robot is left in its mode; call Robot::Stop.
   * @param cali_posture joint positions [rad], one per joint (RobotInfo::DoF), each within the
   *   robot's limits; empty selects the model's default posture. At most its first 7 values
   *   are sent, in degrees, as the 7 arm joints of the target (any left over as 0); the
   *   external axes are sent as 0.
   * @throw std::logic_error when the robot is not in Mode::IDLE, or, before anything is sent,
   *   when the Robot is a lite connection: it receives no stream data, so it cannot see a fault.
   * @throw std::invalid_argument when the posture has the wrong size or a value outside the
   *   limits.
   * @throw std::runtime_error when the robot reports a fault or the connection is lost during
   *   the calibration, the robot does not show the primitive mode within 2 s of the switch, or
   *   saving the result fails.
   * @throw std::bad_variant_access when the robot reports the target state with a type other
   *   than int.
   * @note The exceptions of Robot::SwitchMode, Robot::ExecutePrimitive and
   *   Robot::primitive_states pass through.
   */
  void CalibrateJointTorqueSensors(const std::vector<double>& cali_posture);
  /**
   * The control box's clock-synchronisation settings. One operations request (up to 6 s).
   * @return the settings.
   * @throw std::runtime_error when the request fails or the reply is malformed.
   */
  PtpConfig ptp_config() const;
  /**
   * Changes the control box's clock-synchronisation settings. One operations request (up to
   * 6 s). Takes effect after the control box is rebooted; a warning in the log says so.
   * @param config the new settings.
   * @throw std::invalid_argument when network_port is not a NetworkPort value, or time_zone is
   *   empty or holds white space.
   * @throw std::runtime_error when the request fails.
   */
  void SetPtpConfig(const PtpConfig& config);

 private:
  class Impl;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
