#pragma once

// Gripper records. Their field names, order and types are shared with the Python bindings.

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
  std::string name;
  /** Opening width range [m]. */
  double min_width = 0.0;
  double max_width = 0.0;
  /** Finger velocity range [m/s]. */
  double min_vel = 0.0;
  double max_vel = 0.0;
  /** Force range [N]. */
  double min_force = 0.0;
  double max_force = 0.0;
};

/** Writes the state as text; leaves the stream in fixed notation with 3 decimals. */
OSTREL_ORVA_API std::ostream& operator<<(std::ostream& os, const GripperStates& states);

class Robot;

/** Drives one gripper device at a time. Inputs are checked against the enabled gripper's ranges
 * and sent 0.0001 inside them. The operations but states() are serialised per object. */
class OSTREL_ORVA_API Gripper {
 public:
  explicit Gripper(const Robot& robot);
  virtual ~Gripper();
  Gripper(const Gripper&) = delete;
  Gripper& operator=(const Gripper&) = delete;

  /** Enables the device and reads its ranges; at most one gripper is enabled at a time. */
  void Enable(const std::string& name);
  void Disable();
  void Init();
  /** Grasps with force control [N]. */
  void Grasp(double force);
  /** Moves the fingers to a width [m] at a velocity [m/s] with a force limit [N]. */
  void Move(double width, double velocity, double force_limit);
  /** Holds the fingers at their current width. */
  void Stop();
  /** The latest live state; takes no gripper lock and needs no enabled gripper. */
  GripperStates states() const;
  GripperParams params() const;

 private:
  class Impl;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
