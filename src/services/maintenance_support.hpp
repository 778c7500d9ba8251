#pragma once

// What Maintenance knows without a robot: the default calibration postures, the MoveJ target
// built from a posture and the checks of a PTP configuration.

#include <optional>
#include <vector>

#include <ostrel/orva/data.hpp>
#include <ostrel/orva/maintenance.hpp>

namespace ostrel {
namespace orva_impl {
namespace services {

using orva::JPos;
using orva::PtpConfig;

// In radians; none for a model without one.
std::optional<std::vector<double>> DefaultCalibrationPosture(int robot_model);

// The posture in degrees as the 7 arm values; missing arm values and the external axes are 0,
// and entries past the 7th have no place.
JPos CalibrationTarget(const std::vector<double>& posture);

// Throws std::invalid_argument with SetPtpConfig's texts.
void CheckPtpConfig(const PtpConfig& config);

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
