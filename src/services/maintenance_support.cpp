/*
 * Holds the robot-free parts of the calibration and the PTP check: a lookup from model number to
 * posture, the radian-to-degree conversion into a JPos, and the PTP argument checks.
 */
#include "services/maintenance_support.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "service_base/service_support.hpp"

namespace ostrel {
namespace orva_impl {
namespace services {

using orva::JPos;
using orva::PtpConfig;

namespace {

constexpr double kPi = 3.141592653589793;

const std::vector<double> kTalvoPosture{0, 0, 0, 0, 0, 0.34777, 0};
const std::vector<double> kOmbrinePosture{0, 0, 0};
const std::vector<double> kCorvanePosture{0, 0, 0, 0, 0, 0, 0};

// Same six characters as std::isspace in the C locale, but it takes a plain char, so a negative
// byte value is handled without any conversion.
bool IsWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::optional<std::vector<double>> DefaultCalibrationPosture(int robot_model) {
  // Models 1 to 8 share one 7-entry posture, 9 has 3 entries, and 10 and 11 have 7 zeros; any
  // other number gets none, which Maintenance turns into std::logic_error.
  if (robot_model >= 1 && robot_model <= 8) return kTalvoPosture;
  if (robot_model == 9) return kOmbrinePosture;
  if (robot_model == 10 || robot_model == 11) return kCorvanePosture;
  return std::nullopt;
}

JPos CalibrationTarget(const std::vector<double>& posture) {
  JPos target;
  const std::size_t arm = std::min(posture.size(), target.q_m.size());
  // Copies at most as many entries as q_m holds; for example a posture value of pi/2 becomes 90.
  for (std::size_t i = 0; i < arm; ++i) target.q_m[i] = posture[i] / kPi * 180;
  return target;
}

void CheckPtpConfig(const PtpConfig& config) {
  constexpr std::string_view kScope = "Maintenance::SetPtpConfig";
  // As unsigned, so that a negative value is refused too.
  if (static_cast<std::uint32_t>(config.network_port) > 2) {
    throw std::invalid_argument(
        Tagged(kScope, "Input parameter [config.network_port] is not a valid NetworkPort"));
  }
  const std::string& zone = config.time_zone;
  if (zone.empty() || std::any_of(zone.begin(), zone.end(), IsWhitespace)) {
    throw std::invalid_argument(
        Tagged(kScope, "Input parameter [config.time_zone] is empty or contains whitespace"));
  }
}

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
