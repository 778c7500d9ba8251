#pragma once

// The safety limits known without a robot: each model's factory defaults, the limits in force
// derived from a robot description, and the checks of new limits against the defaults.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <ostrel/orva/data.hpp>
#include <ostrel/orva/safety.hpp>

namespace ostrel {
namespace orva_impl {
namespace services {

using orva::RobotInfo;
using orva::SafetyLimits;

// Lowest joint velocity limit a setter accepts [rad/s].
constexpr double kMinVelocityLimit = 0.872665;

// In radians; none for a model without a table.
std::optional<SafetyLimits> DefaultSafetyLimits(int robot_model);

// The description's limits widened by the controller's margins, cut to the arm joints; only the
// velocity limits of the safety controller's current state are filled.
SafetyLimits CurrentSafetyLimits(const RobotInfo& info, std::int16_t safety_controller_state);

// Each throws std::invalid_argument with the operation's text. A robot with more arm joints
// than the defaults have entries is refused with the size text.
void CheckPositionLimits(std::string_view scope, std::size_t dof_m, const SafetyLimits& defaults,
                         const std::vector<double>& min_positions,
                         const std::vector<double>& max_positions);
void CheckVelocityLimits(std::string_view scope, std::size_t dof_m, const SafetyLimits& defaults,
                         const std::vector<double>& max_velocities);
void CheckTorqueRegulator(std::string_view scope, double limiting_factor,
                          unsigned int error_threshold);

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
