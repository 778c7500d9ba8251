/*
 * Holds the safety-limit rules that need no robot: factory tables per model in degrees, converted
 * to radians on request, the limits in force derived from a robot description, and the argument
 * checks used by Safety's setters. The checks use the model defaults as bounds, so
 * CheckPositionLimits and CheckVelocityLimits first make sure the defaults have an entry for each
 * arm joint before indexing them. Every refusal goes through Refuse, which throws
 * std::invalid_argument tagged with the caller's scope.
 */
#include "services/safety_limits.hpp"

#include <limits>
#include <stdexcept>
#include <string>

#include "service_base/service_support.hpp"

namespace ostrel {
namespace orva_impl {
namespace services {

using orva::RobotInfo;
using orva::SafetyLimits;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kPositionMargin = 0.0436332;
constexpr double kVelocityMargin = 0.174533;
constexpr std::int16_t kReducedState = 10;

// Factory defaults in degrees and degrees per second.
struct DegreeTable {
  // The four vectors of each table have one entry per joint of the model.
  std::vector<double> q_min, q_max, dq_max_normal, dq_max_reduced;
};

const DegreeTable kTalvo4Table{{-162.5, -132.5, -172.5, -109.5, -172.5, -82.5, -172.5},
                               {162.5, 132.5, 172.5, 156.5, 172.5, 262.5, 172.5},
                               {130, 130, 150, 150, 290, 290, 290},
                               {75, 75, 75, 75, 75, 75, 75}};
const DegreeTable kTalvo10Table{{-162.5, -155.5, -162.5, -157.5, -172.5, -82.5, -172.5},
                                {162.5, 155.5, 162.5, 157.5, 172.5, 262.5, 172.5},
                                {110, 110, 130, 130, 230, 230, 230},
                                {75, 75, 75, 75, 75, 75, 75}};
const DegreeTable kOmbrineTable{
    {-55, -55, -55}, {68.5, 68.5, 68.5}, {200.5, 200.5, 200.5}, {160.4, 160.4, 160.4}};

std::vector<double> ToRadians(const std::vector<double>& degrees) {
  std::vector<double> out;
  out.reserve(degrees.size());
  for (const double d : degrees) out.push_back(d / 180 * kPi);
  return out;
}

std::vector<double> Widened(const std::vector<double>& values, double margin) {
  std::vector<double> out;
  out.reserve(values.size());
  // A negative margin widens a lower bound downward, as CurrentSafetyLimits does for q_min.
  for (const double v : values) out.push_back(v + margin);
  return out;
}

void KeepLast(std::vector<double>& values, std::size_t count) {
  // Drops leading entries: a vector of 9 with count 7 keeps indices 2 to 8; a shorter one is left
  // as it is.
  if (values.size() > count) values.erase(values.begin(), values.end() - count);
}

// Written so that NaN is outside every range.
bool AllWithin(const std::vector<double>& values, const std::vector<double>& lo,
               const std::vector<double>& hi) {
  // Indexes lo and hi up to values.size(), so callers must first make sure both are at least that
  // long.
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!(lo[i] <= values[i] && values[i] <= hi[i])) return false;
  }
  return true;
}

[[noreturn]] void Refuse(std::string_view scope, const std::string& what) {
  throw std::invalid_argument(Tagged(scope, what));
}

std::string SizeText(const char* input) {
  return std::string("Size of input vector [") + input + "] does not match robot DoF";
}

std::string RangeText(const char* input) {
  return std::string("Input parameter [") + input + "] contains value outside the valid range";
}

}  // namespace

std::optional<SafetyLimits> DefaultSafetyLimits(int robot_model) {
  const DegreeTable* table = nullptr;
  // Models 1 to 5 and 6 to 8 share the two 7-joint tables and 9 has the 3-joint one; other numbers
  // get none, which Safety's constructor turns into std::logic_error.
  if (robot_model >= 1 && robot_model <= 5) {
    table = &kTalvo4Table;
  } else if (robot_model >= 6 && robot_model <= 8) {
    table = &kTalvo10Table;
  } else if (robot_model == 9) {
    table = &kOmbrineTable;
  } else {
    return std::nullopt;
  }
  // Each vector goes through ToRadians; for example 180 degrees becomes pi.
  return SafetyLimits{ToRadians(table->q_min), ToRadians(table->q_max),
                      ToRadians(table->dq_max_normal), ToRadians(table->dq_max_reduced)};
}

SafetyLimits CurrentSafetyLimits(const RobotInfo& info, std::int16_t safety_controller_state) {
  SafetyLimits limits;
  limits.q_min = Widened(info.q_min, -kPositionMargin);
  limits.q_max = Widened(info.q_max, kPositionMargin);
  // Only one velocity vector is filled from info.dq_max; the other stays empty through the
  // trimming below.
  if (safety_controller_state == kReducedState) {
    limits.dq_max_reduced = Widened(info.dq_max, kVelocityMargin);
  } else {
    limits.dq_max_normal = Widened(info.dq_max, kVelocityMargin);
  }
  for (auto* v : {&limits.q_min, &limits.q_max, &limits.dq_max_normal, &limits.dq_max_reduced}) {
    KeepLast(*v, info.DoF_m);
  }
  return limits;
}

void CheckPositionLimits(std::string_view scope, std::size_t dof_m, const SafetyLimits& defaults,
                         const std::vector<double>& min_positions,
                         const std::vector<double>& max_positions) {
  // Checking dof_m against the defaults' size keeps AllWithin in bounds; q_max has the same size
  // as q_min in every table.
  if (min_positions.size() != dof_m || dof_m > defaults.q_min.size()) {
    Refuse(scope, SizeText("min_positions"));
  }
  if (max_positions.size() != min_positions.size()) Refuse(scope, SizeText("max_positions"));
  if (!AllWithin(min_positions, defaults.q_min, defaults.q_max)) {
    Refuse(scope, RangeText("min_positions"));
  }
  if (!AllWithin(max_positions, defaults.q_min, defaults.q_max)) {
    Refuse(scope, RangeText("max_positions"));
  }
}

void CheckVelocityLimits(std::string_view scope, std::size_t dof_m, const SafetyLimits& defaults,
                         const std::vector<double>& max_velocities) {
  if (max_velocities.size() != dof_m || dof_m > defaults.dq_max_normal.size()) {
    Refuse(scope, SizeText("max_velocities"));
  }
  // Reduced-state limits too are bounded by the normal-state defaults.
  const std::vector<double> lowest(max_velocities.size(), kMinVelocityLimit);
  // Every velocity must lie between kMinVelocityLimit and its default normal limit, and NaN fails
  // this too.
  if (!AllWithin(max_velocities, lowest, defaults.dq_max_normal)) {
    Refuse(scope, RangeText("max_velocities"));
  }
}

void CheckTorqueRegulator(std::string_view scope, double limiting_factor,
                          unsigned int error_threshold) {
  // Written as a negated test so that NaN is refused along with zero and negative values.
  if (!(limiting_factor > 0)) Refuse(scope, "Input parameter [limiting_factor] is not positive");
  if (error_threshold == 0) Refuse(scope, "Input parameter [error_threshold] is not positive");
  // The robot reads it as a signed 32-bit int; a larger value would arrive negative.
  if (error_threshold > static_cast<unsigned int>(std::numeric_limits<std::int32_t>::max())) {
    // For example, 3000000000 exceeds 2147483647 and is refused here.
    Refuse(scope, "Input parameter [error_threshold] is outside the valid range");
  }
}

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
