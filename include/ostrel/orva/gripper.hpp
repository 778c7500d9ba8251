#pragma once

// Gripper records. Their field names, order and types are shared with the Python bindings.

#include <iosfwd>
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

}  // namespace orva
}  // namespace ostrel
