/*
 * Runs the joint torque sensor calibration and reads and writes the PTP configuration through the
 * robot's shared client. Construction fails with std::logic_error when the robot's model has no
 * default calibration posture. The calibration keeps a fixed order: state checks, posture check, a
 * switch to primitive execution, a MoveJ to the posture, the calibration primitive, a fault check,
 * a save command and a stop.
 */
#include <ostrel/orva/maintenance.hpp>

#include <map>
#include <stdexcept>
#include <string>
#include <variant>

#include <ostrel/orva/robot.hpp>

#include "api/robot_access.hpp"
#include "logger/logger.hpp"
#include "service_base/service_support.hpp"
#include "services/calibration_wait.hpp"
#include "services/maintenance_support.hpp"

namespace ostrel {
namespace orva {

using orva_impl::services::Tagged;

namespace {

// Names and parameter keys of the two primitives the calibration runs, and the state key polled
// after the MoveJ.
const std::string kMoveJ = "MoveJ";
const std::string kCalibrationPrimitive = "caliJointStaticTorqueChannelOffset";
const std::string kTarget = "target";
const std::string kWaitTime = "waitTime";
const std::string kReachedTarget = "reachedTarget";
// Passed as the calibration primitive's waitTime; kSaveCalibrationId is the command id sent to
// store the result.
constexpr double kWaitTimeValue = 5.0;
constexpr std::uint16_t kSaveCalibrationId = 110;

// Throws std::bad_variant_access when the robot reports the state as another type.
bool TargetReached(const Robot& robot) {
  // Takes a fresh snapshot of the primitive states on each call, so each poll sees current values;
  // a missing key counts as not reached.
  const auto states = robot.primitive_states();
  const auto it = states.find(kReachedTarget);
  return it != states.end() && std::get<int>(it->second) != 0;
}

}  // namespace

class Maintenance::Impl {
 public:
  explicit Impl(const Robot& owner)
      : client(orva_impl::services::AcquireClient(owner, "Maintenance")), robot(&owner) {
    std::optional<std::vector<double>> posture =
        orva_impl::services::DefaultCalibrationPosture(RobotAccess::Model(owner));
    if (!posture) {
      throw std::logic_error(Tagged("Maintenance", "Default calibration posture of robot model [" +
                                                       RobotAccess::ModelName(owner) +
                                                       "] is not specified"));
    }
    default_posture = std::move(*posture);
  }
  virtual ~Impl() = default;

  // An empty posture selects the model's default, which is not checked.
  const std::vector<double>& Posture(const std::vector<double>& cali_posture,
                                     std::string_view scope) const {
    // Returns a reference either to the member or to the argument, so the caller must not keep it
    // past the argument's lifetime.
    if (cali_posture.empty()) return default_posture;
    const RobotInfo info = robot->info();
    if (cali_posture.size() != info.DoF) {
      throw std::invalid_argument(
          Tagged(scope, "Size of input vector [cali_posture] does not match robot DoF"));
    }
    // The negated test refuses NaN as well as values outside [q_min, q_max].
    for (std::size_t i = 0; i < cali_posture.size(); ++i) {
      if (!(info.q_min[i] <= cali_posture[i] && cali_posture[i] <= info.q_max[i])) {
        throw std::invalid_argument(
            Tagged(scope, "Input parameter [cali_posture] contains value outside the valid range"));
      }
    }
    return cali_posture;
  }

  void CalibrateJointTorqueSensors(const std::vector<double>& cali_posture) {
    constexpr std::string_view kScope = "Maintenance::CalibrateJointTorqueSensors";
    // The calibration drives the robot through its commands; they write nothing of the Robot
    // object itself, only of the shared client behind it.
    Robot& r = const_cast<Robot&>(*robot);
    orva_impl::services::RequireIdle(r, kScope);
    orva_impl::services::RequireFullConnection(r, kScope);
    // The posture is checked before the mode switch, so a bad argument throws without the robot
    // moving.
    const std::vector<double>& posture = Posture(cali_posture, kScope);
    r.SwitchMode(Mode::NRT_PRIMITIVE_EXECUTION);
    orva_impl::services::AwaitMode(r, Mode::NRT_PRIMITIVE_EXECUTION, kScope);
    r.ExecutePrimitive(kMoveJ, {{kTarget, orva_impl::services::CalibrationTarget(posture)}}, true);
    // Waits until the robot reports reachedTarget as nonzero before the calibration primitive
    // runs.
    orva_impl::services::PollEverySecond(r, kScope, [&r] { return TargetReached(r); });
    r.ExecutePrimitive(kCalibrationPrimitive, {{kWaitTime, kWaitTimeValue}}, true);
    // Sleeps before the first look: the robot may raise busy only a while after the reply.
    orva_impl::services::PollEverySecond(r, kScope, [&r] { return !r.busy(); });
    // One more second before the fault flag is read; a fault during calibration becomes
    // std::runtime_error and the result is not saved.
    orva_impl::services::SleepSeconds(1);
    if (r.fault()) {
      throw std::runtime_error(Tagged(kScope, "Fault occurred during the calibration"));
    }
    if (!client->operations_rpc.SendCommand(kSaveCalibrationId, "", {}, {}, {}).ok) {
      throw std::runtime_error(Tagged(kScope, "Failed to save the calibration result"));
    }
    // Reached only after a successful save.
    r.Stop();
  }

  std::shared_ptr<orva_impl::OrvaClient> client;
  const Robot* robot;
  std::vector<double> default_posture;
};

Maintenance::Maintenance(const Robot& robot) : pimpl(std::make_unique<Impl>(robot)) {}

Maintenance::~Maintenance() = default;

void Maintenance::CalibrateJointTorqueSensors(const std::vector<double>& cali_posture) {
  pimpl->CalibrateJointTorqueSensors(cali_posture);
}

PtpConfig Maintenance::ptp_config() const {
  PtpConfig config;
  // GetPtpConfig fills config in place; its content is returned only when the reply is ok.
  if (!pimpl->client->operations_rpc.GetPtpConfig(config).ok) {
    throw std::runtime_error(
        Tagged("Maintenance::ptp_config", "Failed to get the PTP configuration"));
  }
  return config;
}

void Maintenance::SetPtpConfig(const PtpConfig& config) {
  // Validation runs before the RPC, so a refused configuration is never sent; the reboot warning
  // is logged only after the robot has accepted the new one.
  orva_impl::services::CheckPtpConfig(config);
  if (!pimpl->client->operations_rpc.SetPtpConfig(config).ok) {
    throw std::runtime_error(
        Tagged("Maintenance::SetPtpConfig", "Failed to update the PTP configuration"));
  }
  middleware2::Logger::LogWarn(
      "[ostrel::orva::Maintenance::SetPtpConfig] The control box needs to be rebooted for the new "
      "PTP configuration to take effect");
}

}  // namespace orva
}  // namespace ostrel
