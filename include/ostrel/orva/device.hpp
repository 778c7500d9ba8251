#pragma once

/**
 * @file
 * Devices managed by the robot controller, with their parameter and command maps.
 */

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <ostrel/orva/export.hpp>

namespace ostrel {
namespace orva {

/** Value of a device parameter as read back from the robot; the alternatives' index order is part
 * of the interface. */
using DeviceParamValue =
    std::variant<int, double, std::string, std::vector<double>, std::vector<std::string>>;

/** Parameters of a device, by name. */
using DeviceParams = std::map<std::string, DeviceParamValue>;

/** Value of one device command parameter; the alternatives' index order is part of the
 * interface. */
using DeviceCommandValue = std::variant<bool, int, double>;

/** Parameters of a device command, by name. */
using DeviceCommands = std::map<std::string, DeviceCommandValue>;

class Robot;

/**
 * The named peripheral devices of a robot (grippers and other end-of-arm or external devices).
 *
 * The device names are fetched once, at construction: a device attached later is known only to
 * a new Device. Every named operation first checks the name against that list and sends nothing
 * for an unknown one. Each request is an operations request: up to 3 attempts of 2 s, so alone
 * at most about 6 s. No control-mode check; calls are not serialised by the object.
 *
 * The Robot and every service object built from it share one operations channel: concurrent
 * requests take turns one attempt at a time, so other threads' requests lengthen the "up to 6 s"
 * of a request (see Robot).
 */
class OSTREL_ORVA_API Device {
 public:
  /**
   * Shares the robot's connection and fetches the device names (one operations request, up to 6 s).
   * @param robot the connected robot; it may be destroyed before the Device.
   * @throw std::runtime_error when the Robot has no connection, or the list request fails.
   */
  explicit Device(const Robot& robot);
  /** Releases the shared connection; sends nothing and disables no device. */
  virtual ~Device();
  /** Neither copyable nor movable. */
  Device(const Device&) = delete;
  /** Neither copyable nor movable. */
  Device& operator=(const Device&) = delete;

  /**
   * The device names fetched at construction. Sends nothing.
   * @return the names, in the robot's order.
   */
  std::vector<std::string> list() const;
  /**
   * Whether a device of that name was listed at construction. Sends nothing.
   * @param name device name, compared byte for byte.
   * @return true when listed.
   */
  bool exist(const std::string& name) const;

  /**
   * Whether the device is enabled. One operations request (up to 6 s).
   * @param name a listed device name.
   * @return the robot's answer.
   * @throw std::invalid_argument when the name is not listed.
   * @throw std::runtime_error when the request fails.
   */
  bool enabled(const std::string& name) const;
  /**
   * Whether the device is connected. One operations request (up to 6 s).
   * @param name a listed device name.
   * @return the robot's answer.
   * @throw std::invalid_argument when the name is not listed.
   * @throw std::runtime_error when the request fails.
   */
  bool connected(const std::string& name) const;
  /**
   * Enables the device. One operations request (up to 6 s).
   * @param name a listed device name.
   * @throw std::invalid_argument when the name is not listed.
   * @throw std::runtime_error when the request fails.
   */
  void Enable(const std::string& name);
  /**
   * Disables the device. One operations request (up to 6 s).
   * @param name a listed device name.
   * @throw std::invalid_argument when the name is not listed.
   * @throw std::runtime_error when the request fails.
   */
  void Disable(const std::string& name);
  /**
   * The device's parameters. Asks for the parameter names, then for each value: 1 + n
   * operations requests for n parameters, each up to 6 s. A parameter whose value the robot refuses
   * is left out with a warning in the log; one whose value the robot accepts but sends empty (no
   * integer, number or text) is left out without a warning.
   * @param name a listed device name.
   * @return the parameters by name; a single number or text comes back as int, double or
   *   std::string, several as a vector.
   * @throw std::invalid_argument when the name is not listed.
   * @throw std::runtime_error when a request gets no reply, the names are refused, or a value
   *   holds several integers.
   */
  DeviceParams params(const std::string& name) const;
  /**
   * Sends a command with typed parameters to the device. One operations request (up to 6 s); the
   * parameters travel in ascending name order, doubles as 32-bit floats.
   * @param name a listed device name.
   * @param commands parameter values by name; may be empty.
   * @throw std::invalid_argument when the name is not listed.
   * @throw std::logic_error when a value holds no alternative.
   * @throw std::runtime_error when the request fails.
   */
  void Command(const std::string& name, const DeviceCommands& commands);

 private:
  class Impl;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
