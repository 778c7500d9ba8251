#pragma once

// Tools stored on the robot and their record.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <ostrel/orva/export.hpp>

namespace ostrel {
namespace orva {

/** Parameters of one tool. */
struct ToolParams {
  /** Mass [kg]. */
  double mass = 0.0;
  /** Centre of mass (x, y, z) in the flange frame [m]. */
  std::array<double, 3> com = {};
  /** Inertia about the centre of mass: Ixx, Iyy, Izz, Ixy, Ixz, Iyz [kg m^2]. */
  std::array<double, 6> inertia = {};
  /** TCP pose in the flange frame: position [m], then quaternion (w, x, y, z). */
  std::array<double, 7> tcp_location = {};
};

class Robot;

/** The robot's tools: list, read, add, update, remove, switch, and payload calibration. Keeps no
 * tool data: every call asks the robot. The Robot must outlive the Tool. */
class OSTREL_ORVA_API Tool {
 public:
  explicit Tool(const Robot& robot);
  virtual ~Tool();
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;

  std::vector<std::string> list() const;
  bool exist(const std::string& name) const;
  /** Name of the tool in use. */
  std::string name() const;
  /** Parameters of the tool in use. */
  ToolParams params() const;
  ToolParams params(const std::string& name) const;

  /** The changes need IDLE mode and return 100 ms after the robot's reply. */
  void Add(const std::string& name, const ToolParams& params);
  void Update(const std::string& name, const ToolParams& params);
  void Remove(const std::string& name);
  void Switch(const std::string& name);

  /** Runs the robot's payload calibration plan (needs IDLE mode) and returns the identified mass,
   * centre of mass and inertia; tcp_location stays zero. Blocks for the whole plan. */
  ToolParams CalibratePayloadParams(bool tool_mounted);

 private:
  class Impl;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
