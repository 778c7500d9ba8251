/*
 * Exposes the robot's safety configuration. A Safety is built only when the password is accepted
 * and the model has default limits. Current limits are read from the robot description and the
 * data stream. Each setter requires an idle robot, checks its arguments against the model's
 * defaults and sends one numbered command whose values travel as floats; a failed delivery throws
 * through ThrowNotDelivered.
 */
#include <ostrel/orva/safety.hpp>

#include <stdexcept>

#include <ostrel/orva/robot.hpp>

#include "api/robot_access.hpp"
#include "service_base/service_support.hpp"
#include "services/safety_limits.hpp"
#include "services/safety_password.hpp"

namespace ostrel {
namespace orva {

using orva_impl::services::Tagged;

namespace {

// Command ids of the four setters; each is sent through SendCommand with an empty string and the
// values in the int and float lists.
constexpr std::uint16_t kPositionLimitsId = 100;
constexpr std::uint16_t kNormalVelocityLimitsId = 101;
constexpr std::uint16_t kReducedVelocityLimitsId = 102;
constexpr std::uint16_t kTorqueRegulatorId = 103;

// Narrows each double to float, because the command's value list is float; precision beyond
// float's is lost.
std::vector<float> ToFloats(const std::vector<double>& values) {
  return std::vector<float>(values.begin(), values.end());
}

}  // namespace

class Safety::Impl {
 public:
  Impl(const Robot& owner, const std::string& password)
      : client(orva_impl::services::AcquireClient(owner, "Safety")), robot(&owner) {
    // The password is checked before the defaults are looked up, so a wrong password fails with
    // std::invalid_argument for any model.
    if (!orva_impl::services::SafetyPasswordAccepted(password)) {
      throw std::invalid_argument(Tagged("Safety", "The provided password is incorrect"));
    }
    std::optional<SafetyLimits> limits =
        orva_impl::services::DefaultSafetyLimits(RobotAccess::Model(owner));
    if (!limits) {
      throw std::logic_error(Tagged("Safety", "Default safety limits of robot model [" +
                                                  RobotAccess::ModelName(owner) +
                                                  "] is not finalized"));
    }
    defaults = std::move(*limits);
  }
  virtual ~Impl() = default;

  void SetVelocityLimits(std::uint16_t cmd_id, std::string_view scope,
                         const std::vector<double>& max_velocities) {
    orva_impl::services::RequireIdle(*robot, scope);
    orva_impl::services::CheckVelocityLimits(scope, robot->info().DoF_m, defaults, max_velocities);
    // The velocities go as the float list alone, one per arm joint.
    Send(cmd_id, scope, {}, ToFloats(max_velocities));
  }

  void Send(std::uint16_t cmd_id, std::string_view scope, const std::vector<std::int32_t>& ints,
            const std::vector<float>& floats) {
    if (!client->operations_rpc.SendCommand(cmd_id, "", ints, floats, {}).ok) {
      orva_impl::services::ThrowNotDelivered(scope);
    }
  }

  std::shared_ptr<orva_impl::OrvaClient> client;
  const Robot* robot;
  SafetyLimits defaults;
};

Safety::Safety(const Robot& robot, const std::string& password)
    : pimpl(std::make_unique<Impl>(robot, password)) {}

Safety::~Safety() = default;

// Returns a copy of the defaults loaded at construction.
SafetyLimits Safety::default_limits() const { return pimpl->defaults; }

SafetyLimits Safety::current_limits() const {
  // Reads the robot's description and the data stream's state on each call; nothing is cached.
  return orva_impl::services::CurrentSafetyLimits(
      pimpl->robot->info(), pimpl->client->bexa_data_stream.safety_controller_state());
}

std::array<bool, 8> Safety::safety_inputs() const {
  return pimpl->client->bexa_data_stream.safety_inputs();
}

void Safety::SetJointPositionLimits(const std::vector<double>& min_positions,
                                    const std::vector<double>& max_positions) {
  constexpr std::string_view kScope = "Safety::SetJointPositionLimits";
  orva_impl::services::RequireIdle(*pimpl->robot, kScope);
  orva_impl::services::CheckPositionLimits(kScope, pimpl->robot->info().DoF_m, pimpl->defaults,
                                           min_positions, max_positions);
  // The payload is all minimums followed by all maximums; with 7 arm joints that makes 14 floats,
  // and index 7 holds the first maximum.
  std::vector<float> floats = ToFloats(min_positions);
  floats.insert(floats.end(), max_positions.begin(), max_positions.end());
  pimpl->Send(kPositionLimitsId, kScope, {}, floats);
}

void Safety::SetJointVelocityNormalLimits(const std::vector<double>& max_velocities) {
  pimpl->SetVelocityLimits(kNormalVelocityLimitsId, "Safety::SetJointVelocityNormalLimits",
                           max_velocities);
}

void Safety::SetJointVelocityReducedLimits(const std::vector<double>& max_velocities) {
  pimpl->SetVelocityLimits(kReducedVelocityLimitsId, "Safety::SetJointVelocityReducedLimits",
                           max_velocities);
}

void Safety::SetJointOutputTorqueRegulator(double limiting_factor, unsigned int error_threshold) {
  constexpr std::string_view kScope = "Safety::SetJointOutputTorqueRegulator";
  orva_impl::services::RequireIdle(*pimpl->robot, kScope);
  orva_impl::services::CheckTorqueRegulator(kScope, limiting_factor, error_threshold);
  // The threshold has been checked to fit in int32, so this cast keeps its value.
  pimpl->Send(kTorqueRegulatorId, kScope, {static_cast<std::int32_t>(error_threshold)},
              {static_cast<float>(limiting_factor)});
}

}  // namespace orva
}  // namespace ostrel
