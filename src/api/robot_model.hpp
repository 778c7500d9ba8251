#pragma once

#include <array>
#include <string>

namespace ostrel {
namespace orva_impl {

// Robot-model names, indexed by the model number the service classes read.
extern const std::array<std::string, 12> kRobotModelNames;

// Checks that the serial number has exactly one separator ('-' or '_') and returns it without
// blanks and with '-' as the separator. Throws std::invalid_argument otherwise.
std::string NormalizeSerial(const std::string& serial);

// Index in kRobotModelNames of the normalised serial's model prefix (1 to 11). Throws
// std::logic_error for an unknown, empty or "Unknown" prefix.
int RobotModelOf(const std::string& normalized_serial);

}  // namespace orva_impl
}  // namespace ostrel
