#pragma once

/**
 * @file
 * Work coordinates: named coordinate systems stored on the robot.
 */

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <ostrel/orva/export.hpp>

namespace ostrel {
namespace orva {

class Robot;

/**
 * The robot's work coordinates. Keeps nothing: every call asks the robot, each request an
 * operations request of up to 3 attempts of 2 s; an existence test and the change after it are
 * separate requests. Poses are position [m], then quaternion (qw, qx, qy, qz), and travel as
 * 32-bit floats, unchecked. No lock. The Robot must outlive the WorkCoord.
 *
 * The Robot and every service object built from it share one operations channel: concurrent
 * requests take turns one attempt at a time, so other threads' requests lengthen the "up to 6 s"
 * of a request (see Robot).
 */
class OSTREL_ORVA_API WorkCoord {
 public:
  /**
   * Shares the robot's connection. Sends nothing.
   * @param robot the connected robot; it must outlive this object.
   * @throw std::runtime_error when the Robot has no connection.
   */
  explicit WorkCoord(const Robot& robot);
  /** Releases the shared connection; sends nothing. */
  virtual ~WorkCoord();
  /** Neither copyable nor movable. */
  WorkCoord(const WorkCoord&) = delete;
  /** Neither copyable nor movable. */
  WorkCoord& operator=(const WorkCoord&) = delete;

  /**
   * Names of the work coordinates stored on the robot. One operations request (up to 6 s).
   * @return the names, in the robot's order.
   * @throw std::runtime_error when the request fails.
   */
  std::vector<std::string> list() const;
  /**
   * Whether the robot stores a work coordinate of that name. One operations request (up to 6 s).
   * @param name work coordinate name, compared byte for byte.
   * @return true when listed.
   * @throw std::runtime_error when the request fails.
   */
  bool exist(const std::string& name) const;
  /**
   * Pose of a work coordinate. One operations request (up to 6 s); the name is not looked up first.
   * @param name a stored work coordinate's name.
   * @return position [m], then quaternion (qw, qx, qy, qz), with 32-bit float precision.
   * @throw std::runtime_error when the request fails or the reply does not hold 7 values.
   */
  std::array<double, 7> pose(const std::string& name) const;

  /**
   * Stores a new work coordinate: the list request, then the change.
   * @param name a name no stored work coordinate has.
   * @param pose position [m], then quaternion (qw, qx, qy, qz).
   * @throw std::logic_error when the robot is not in Mode::IDLE.
   * @throw std::invalid_argument when a work coordinate of that name exists.
   * @throw std::runtime_error when a request fails.
   */
  void Add(const std::string& name, const std::array<double, 7>& pose);
  /**
   * Changes a stored work coordinate's pose: the list request, then the change.
   * @param name a stored work coordinate's name.
   * @param pose position [m], then quaternion (qw, qx, qy, qz).
   * @throw std::logic_error when the robot is not in Mode::IDLE.
   * @throw std::invalid_argument when no work coordinate has that name.
   * @throw std::runtime_error when a request fails.
   */
  void Update(const std::string& name, const std::array<double, 7>& pose);
  /**
   * Removes a stored work coordinate: the list request, then the change.
   * @param name a stored work coordinate's name.
   * @throw std::logic_error when the robot is not in Mode::IDLE.
   * @throw std::invalid_argument when no work coordinate has that name.
   * @throw std::runtime_error when a request fails.
   */
  void Remove(const std::string& name);

 private:
  class Impl;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
