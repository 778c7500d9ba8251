#pragma once

// Devices managed by the robot controller, with their parameter and command maps.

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

/** The named peripheral devices of a robot. The device names are fetched once, at construction:
 * a device attached later is known only to a new Device. */
class OSTREL_ORVA_API Device {
 public:
  explicit Device(const Robot& robot);
  virtual ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  /** The device names, in the robot's order. Sends nothing. */
  std::vector<std::string> list() const;
  /** Whether the name is listed. Sends nothing. */
  bool exist(const std::string& name) const;

  bool enabled(const std::string& name) const;
  bool connected(const std::string& name) const;
  void Enable(const std::string& name);
  void Disable(const std::string& name);
  /** Asks for the parameter names, then for each value: one request per parameter. */
  DeviceParams params(const std::string& name) const;
  /** Sends the commands in ascending name order; doubles travel as 32-bit floats. */
  void Command(const std::string& name, const DeviceCommands& commands);

 private:
  class Impl;
  std::unique_ptr<Impl> pimpl;
};

}  // namespace orva
}  // namespace ostrel
