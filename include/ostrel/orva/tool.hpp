#pragma once

/**
 * @file
 * Tools stored on the robot and their record.
 */

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <ostrel/orva/export.hpp>

namespace ostrel {
namespace orva {

/**
 * Parameters of one tool. They travel to and from the robot as 32-bit floats, unchecked.
 */
struct ToolParams {
  /** Mass [kg]. */
  double mass = 0.0;
  /** Centre of mass (x, y, z) in the flange frame [m]. */
  std::array<double, 3> com = {};
  /** Inertia about the centre of mass: Ixx, Iyy, Izz, Ixy, Ixz, Iyz [kg·m^2]. */
  std::array<double, 6> inertia = {};
  /** TCP pose in the flange frame: position [m], then unit quaternion (qw, qx, qy, qz). */
  std::array<double, 7> tcp_location = {};
};

class Robot;

/**
 * The robot's tools: list, read, add, update, remove, switch, and payload calibration. The
 * built-in tool "Flange" stands for the bare flange. Keeps no tool data: every call asks the
 * robot, each request an operations request of up to 3 attempts of 2 s; an existence test and
 * the change after it are separate requests. No lock. The Robot must outlive the Tool.
 *
 * The Robot and every service object built from it share one operations channel: concurrent
 * requests take turns one attempt at a time, so other threads' requests lengthen the "up to 6 s"
 * of a request (see Robot).
 */
class OSTREL_ORVA_API Tool {
 public:
  /**
   * Shares the robot's connection. Sends nothing.
   * @param robot the connected robot; it must outlive this object.
   * @throw std::runtime_error when the Robot has no connection.
   */
  explicit Tool(const Robot& robot);
  /** Releases the shared connection; sends nothing. */
  virtual ~Tool();
  /** Neither copyable nor movable. */
  Tool(const Tool&) = delete;
  /** Neither copyable nor movable. */
  Tool& operator=(const Tool&) = delete;

  /**
   * Names of the tools stored on the robot. One operations request (up to 6 s).
   * @return the names, in the robot's order.
   * @throw std::runtime_error when the request fails.
   */
  std::vector<std::string> list() const;
  /**
   * Whether the robot stores a tool of that name. One operations request (up to 6 s).
   * @param name tool name, compared byte for byte.
   * @return true when listed.
   * @throw std::runtime_error when the request fails.
   */
  bool exist(const std::string& name) const;
  /**
   * Name of the tool in use. One operations request (up to 6 s).
   * @return the name; "Flange" when no tool is mounted.
   * @throw std::runtime_error when the request fails.
   */
  std::string name() const;
  /**
   * Parameters of the tool in use. One operations request (up to 6 s).
   * @return the parameters.
   * @throw std::runtime_error when the request fails.
   */
  ToolParams params() const;
  /**
   * Parameters of a stored tool: the list request, then the parameter request.
   * @param name a stored tool's name.
   * @return the parameters.
   * @throw std::invalid_argument when no tool has that name.
   * @throw std::runtime_error when a request fails.
   */
  ToolParams params(const std::string& name) const;

  /**
   * Stores a new tool: the list request, then the change; returns 100 ms after the robot's
   * reply.
   * @param name a name no stored tool has.
   * @param params the tool's parameters.
   * @throw std::logic_error when the robot is not in Mode::IDLE.
   * @throw std::invalid_argument when a tool of that name exists.
   * @throw std::runtime_error when a request fails.
   */
  void Add(const std::string& name, const ToolParams& params);
  /**
   * Changes a stored tool's parameters: the list request, then the change; returns 100 ms
   * after the robot's reply. The model of a Model is not updated; call Model::Reload.
   * @param name a stored tool's name.
   * @param params the new parameters.
   * @throw std::logic_error when the robot is not in Mode::IDLE.
   * @throw std::invalid_argument when no tool has that name.
   * @throw std::runtime_error when a request fails.
   */
  void Update(const std::string& name, const ToolParams& params);
  /**
   * Removes a stored tool: the list request, then the change; returns 100 ms after the robot's
   * reply.
   * @param name a stored tool's name other than "Flange".
   * @throw std::logic_error when the robot is not in Mode::IDLE, or the name is "Flange".
   * @throw std::invalid_argument when no tool has that name.
   * @throw std::runtime_error when a request fails.
   */
  void Remove(const std::string& name);
  /**
   * Makes a stored tool the tool in use: the list request, then the change; returns 100 ms
   * after the robot's reply. The model of a Model is not updated; call Model::Reload.
   * @param name a stored tool's name.
   * @throw std::logic_error when the robot is not in Mode::IDLE.
   * @throw std::invalid_argument when no tool has that name.
   * @throw std::runtime_error when a request fails.
   */
  void Switch(const std::string& name);

  /**
   * Identifies the payload on the flange by running one of the robot's calibration plans.
   * Switches to Mode::NRT_PLAN_EXECUTION, starts the plan with Robot::ExecutePlan, which waits
   * 300 ms after the robot accepted it, then polls busy() once a second while it is set, reads
   * the result and stops (Robot::Stop). The wait relies on the robot raising busy within those
   * 300 ms: busy() is first read right after them, and when the robot raises it later the plan
   * is not waited for, the result is read at once. While busy is set the call blocks for the
   * whole plan, without a time limit while the robot stays connected and free of faults. After a
   * failure past the mode switch the robot is left in its mode; call Robot::Stop.
   * @param tool_mounted whether a tool is mounted; selects the plan.
   * @return the identified mass, centre of mass and inertia; tcp_location is zero.
   * @throw std::logic_error when the robot is not in Mode::IDLE, or, before anything is sent,
   *   when the Robot is a lite connection: it receives no stream data, so it cannot see a fault.
   * @throw std::runtime_error when the robot does not show the plan mode within 2 s of the
   *   switch, reports a fault or loses the connection during the plan, or the result cannot be
   *   read.
   * @note The exceptions of Robot::SwitchMode and Robot::ExecutePlan pass through.
   */
  ToolParams CalibratePayloadParams(bool tool_mounted);

 private:
  class Impl;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
