#pragma once

// Device parameter and command maps.

#include <map>
#include <string>
#include <variant>
#include <vector>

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

}  // namespace orva
}  // namespace ostrel
