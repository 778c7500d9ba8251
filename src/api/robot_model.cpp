/*
 * Turns a user-given serial number into a canonical form and maps its prefix to a model number,
 * which is also an index into kRobotModelNames. Robot::Impl's constructor calls NormalizeSerial
 * first and passes the result to RobotModelOf.
 */
#include "api/robot_model.hpp"

#include <algorithm>
#include <stdexcept>

namespace ostrel {
namespace orva_impl {

const std::array<std::string, 12> kRobotModelNames = {
    "Unknown", "Talvo4",   "Talvo4s",  "Talvo4R", "Talvo4sR", "Talvo4M",
    "Talvo10", "Talvo10s", "Talvo10R", "Ombrine", "CorvaneL", "CorvaneH"};

std::string NormalizeSerial(const std::string& serial) {
  const auto underscores = std::count(serial.begin(), serial.end(), '_');
  const auto dashes = std::count(serial.begin(), serial.end(), '-');
  // Blanks are removed only after this count, so 'Talvo4 _ 01' passes and becomes 'Talvo4-01'.
  if (underscores + dashes != 1) {
    throw std::invalid_argument(
        "[ostrel::orva::Robot] Format of the provided robot serial number [" + serial +
        "] is invalid");
  }
  std::string normalized;
  normalized.reserve(serial.size());
  for (const char c : serial) {
    if (c != ' ') normalized.push_back(c == '_' ? '-' : c);
  }
  return normalized;
}

int RobotModelOf(const std::string& normalized_serial) {
  // With no '-', find gives npos and substr takes the whole string.
  const std::string prefix = normalized_serial.substr(0, normalized_serial.find('-'));
  for (std::size_t i = 1; i < kRobotModelNames.size(); ++i) {
    if (prefix == kRobotModelNames[i]) return static_cast<int>(i);
  }
  throw std::logic_error("[ostrel::orva::Robot] Robot model [" + prefix + "] is not supported");
}

}  // namespace orva_impl
}  // namespace ostrel
