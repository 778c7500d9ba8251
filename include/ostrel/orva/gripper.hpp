#pragma once

/**
 * @file
 * Gripper control and its records. The records' field names, order and types are shared with
 * the Python bindings.
 */

#include <iosfwd>
#include <memory>
#include <string>

#include <ostrel/orva/export.hpp>

namespace ostrel {
namespace orva {

/** Live state of the enabled gripper. */
struct GripperStates {
  /** Finger opening width [m]. */
  double width = 0.0;
  /** Gripping force [N]; positive opens, negative closes. */
  double force = 0.0;
  /** The fingers are moving. */
  bool is_moving = false;
};

/** Parameters of the enabled gripper; the empty record (empty name, zeros) when none is. */
struct GripperParams {
  /** Device name of the enabled gripper. */
  std::string name;
  /** Smallest opening width [m]. */
  double min_width = 0.0;
  /** Largest opening width [m]. */
  double max_width = 0.0;
  /** Smallest finger velocity [m/s]. */
  double min_vel = 0.0;
  /** Largest finger velocity [m/s]. */
  double max_vel = 0.0;
  /** Smallest force [N]. */
  double min_force = 0.0;
  /** Largest force [N]. */
  double max_force = 0.0;
};

/**
 * Writes the state as text: "{", the three fields one per line as `"name": value`, "}".
 * Leaves the stream in fixed notation with 3 decimals.
 * @param os the stream.
 * @param states the state.
 * @return os.
 */
OSTREL_ORVA_API std::ostream& operator<<(std::ostream& os, const GripperStates& states);

class Robot;

/**
 * Drives one gripper device at a time, through a Device of its own.
 *
 * Inputs are checked against the enabled gripper's ranges (bounds included) and sent 0.0001
 * inside them. Every operation but states() holds the object's lock for its whole duration,
 * device requests included; each device request is an operations request of up to 3 attempts
 * of 2 s. Destroying a Gripper does not disable the gripper on the robot. A device removed from
 * the robot after the Gripper was built is still known to it; the robot refuses the requests for
 * it, which fail with std::runtime_error "... Failed to deliver the request".
 *
 * The Robot and every service object built from it share one operations channel: concurrent
 * requests take turns one attempt at a time, so other threads' requests lengthen the "up to 6 s"
 * of a request (see Robot).
 */
class OSTREL_ORVA_API Gripper {
 public:
  /**
   * Shares the robot's connection and fetches its device names (one operations request, up to 6 s).
   * @param robot the connected robot; it may be destroyed before the Gripper.
   * @throw std::runtime_error when the Robot has no connection, or the device list request
   *   fails (with the texts of Device).
   */
  explicit Gripper(const Robot& robot);
  /** Releases the shared connection; sends nothing. */
  virtual ~Gripper();
  /** Neither copyable nor movable. */
  Gripper(const Gripper&) = delete;
  /** Neither copyable nor movable. */
  Gripper& operator=(const Gripper&) = delete;

  /**
   * Enables the gripper device and reads its ranges ("minWidth", "maxWidth", "minVel",
   * "maxVel", "minForce", "maxForce"): one operations request to enable, then 1 + n for the n
   * parameters, each up to 6 s. At most one gripper is enabled at a time. Once the device is
   * enabled it counts as enabled, also when reading its ranges fails afterwards: params() then
   * keeps what was read, the empty record when the parameters could not be fetched, or the name
   * and the ranges read before the one missing or not a double (read in the order maxWidth,
   * minWidth, maxForce, minForce, maxVel, minVel, the others left 0); the commands check their
   * inputs against those values. Disable() releases it.
   * @param name the device name.
   * @throw std::logic_error when a gripper is already enabled; nothing is sent.
   * @throw std::invalid_argument when no device has that name.
   * @throw std::runtime_error when a request fails, or a range is missing or not a double.
   */
  void Enable(const std::string& name);
  /**
   * Disables the enabled gripper and clears params(). One operations request (up to 6 s).
   * @throw std::logic_error when no gripper is enabled.
   * @throw std::runtime_error when the request fails; the gripper stays enabled.
   */
  void Disable();
  /**
   * Sends the initialisation command. One operations request (up to 6 s).
   * @throw std::logic_error when no gripper is enabled.
   * @throw std::runtime_error when the request fails.
   */
  void Init();
  /**
   * Grasps with force control. One operations request (up to 6 s).
   * @param force gripping force [N] in [GripperParams::min_force, GripperParams::max_force].
   * @throw std::logic_error when no gripper is enabled.
   * @throw std::invalid_argument when force is outside its range; nothing is sent.
   * @throw std::runtime_error when the request fails.
   */
  void Grasp(double force);
  /**
   * Moves the fingers to a width. One operations request (up to 6 s). The three inputs are
   * checked, in order, before any is sent.
   * @param width target opening width [m] in [GripperParams::min_width,
   *   GripperParams::max_width].
   * @param velocity finger velocity [m/s] in [GripperParams::min_vel, GripperParams::max_vel].
   * @param force_limit force limit [N] in [GripperParams::min_force, GripperParams::max_force].
   * @throw std::logic_error when no gripper is enabled.
   * @throw std::invalid_argument when an input is outside its range; nothing is sent.
   * @throw std::runtime_error when the request fails.
   */
  void Move(double width, double velocity, double force_limit);
  /**
   * Holds the fingers where they are: moves to the current width at the smallest velocity. One
   * operations request (up to 6 s).
   * @throw std::logic_error when no gripper is enabled.
   * @throw std::runtime_error when the request fails.
   */
  void Stop();
  /**
   * The gripper's live state from the latest real-time states sample. Takes no gripper lock and
   * needs no enabled gripper; sends nothing.
   * @return the state.
   */
  GripperStates states() const;
  /**
   * The enabled gripper's parameters, read by Enable(). Sends nothing.
   * @return a copy; the empty record when no gripper is enabled. After an Enable() that failed
   *   once the device was enabled, what that call read (see there).
   */
  GripperParams params() const;

 private:
  class Impl;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
