#pragma once

// Work coordinates: named coordinate systems stored on the robot.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <ostrel/orva/export.hpp>

namespace ostrel {
namespace orva {

class Robot;

/** The robot's work coordinates. Keeps nothing: every call asks the robot. Poses are position
 * [m] then quaternion (w, x, y, z) and travel as 32-bit floats, unchecked. The Robot must outlive
 * the WorkCoord. */
class OSTREL_ORVA_API WorkCoord {
 public:
  explicit WorkCoord(const Robot& robot);
  virtual ~WorkCoord();
  WorkCoord(const WorkCoord&) = delete;
  WorkCoord& operator=(const WorkCoord&) = delete;

  std::vector<std::string> list() const;
  bool exist(const std::string& name) const;
  std::array<double, 7> pose(const std::string& name) const;

  /** The changes need IDLE mode. */
  void Add(const std::string& name, const std::array<double, 7>& pose);
  void Update(const std::string& name, const std::array<double, 7>& pose);
  void Remove(const std::string& name);

 private:
  class Impl;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
