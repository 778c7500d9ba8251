/*
 * Implements Robot's accessors as thin reads through the pimpl. Most of them forward to the
 * client's real-time state subscriber or basic data stream and turn raw codes into enums or flags,
 * so consecutive calls can see different samples. plan_info and SetTimelinessFailureLimit are the
 * members here that validate and throw.
 */
#include <ostrel/orva/robot.hpp>

#include <stdexcept>

#include "api/operational_status.hpp"
#include "api/robot_impl.hpp"

namespace ostrel {
namespace orva {

Robot::Robot(const std::string& serial_num,
             const std::vector<std::string>& network_interface_whitelist, bool verbose, bool lite)
    : pimpl(std::make_unique<Impl>(serial_num, network_interface_whitelist, verbose, lite)) {}

// Defaulted here, where Impl is a complete type, because unique_ptr needs the full type to destroy
// it.
Robot::~Robot() = default;

bool Robot::connected() const { return pimpl->client->connected; }

bool Robot::lite() const { return pimpl->lite; }

RobotInfo Robot::info() const { return pimpl->info; }

Mode Robot::mode() const {
  const std::int16_t value = pimpl->client->rt_states_sub.mode();
  // A code outside 0 to AUTO_RECOVERY (12) becomes UNKNOWN, so the returned enum always holds one
  // of the listed modes.
  return value >= 0 && value <= static_cast<int>(Mode::AUTO_RECOVERY) ? static_cast<Mode>(value)
                                                                      : Mode::UNKNOWN;
}

RobotStates Robot::states() const { return pimpl->client->bexa_data_stream.robot_states(); }

RobotActions Robot::actions() const { return pimpl->client->bexa_data_stream.robot_actions(); }

bool Robot::stopped() const { return pimpl->stopped(); }

OperationalStatus Robot::operational_status() const { return pimpl->operational_status(); }

bool Robot::operational() const { return orva_impl::IsOperational(pimpl->operational_status()); }

bool Robot::busy() const { return pimpl->client->rt_states_sub.busy(); }

bool Robot::fault() const {
  const std::uint16_t state = pimpl->client->bexa_data_stream.system_state();
  // Codes 13 to 15 are the three FAULT system states of kSystemStateNames.
  return state >= 13 && state <= 15;
}

bool Robot::reduced() const {
  return pimpl->client->bexa_data_stream.safety_controller_state() == 10;
}

bool Robot::recovery() const {
  return pimpl->client->bexa_data_stream.safety_controller_state() == 9;
}

// Released means that safety input 7 is clear; input 5 is read directly as the enabling-button
// flag below.
bool Robot::estop_released() const { return !pimpl->client->bexa_data_stream.safety_inputs()[7]; }

bool Robot::enabling_button_pressed() const {
  return pimpl->client->bexa_data_stream.safety_inputs()[5];
}

bool Robot::reached_timeliness_failure_limit() const { return pimpl->client->timeliness_failure; }

std::vector<RobotEvent> Robot::event_log() const { return pimpl->client->bexa_log_event.events(); }

std::array<bool, 18> Robot::digital_inputs() const {
  return pimpl->client->bexa_data_stream.digital_inputs();
}

PlanInfo Robot::plan_info() const {
  if (pimpl->client->rt_states_sub.mode() != static_cast<int>(Mode::NRT_PLAN_EXECUTION)) {
    throw std::logic_error(
        "[ostrel::orva::Robot::plan_info] Robot is not in an applicable control mode");
  }
  PlanInfo plan_info;
  // A failed RPC is reported as a runtime_error for no reply, distinct from the logic_error of the
  // mode check above.
  if (!pimpl->client->bexa_data_rpc.GetPlanInfo(plan_info).ok) {
    throw std::runtime_error("[ostrel::orva::Robot::plan_info] No reply from the robot");
  }
  return plan_info;
}

void Robot::SetTimelinessFailureLimit(double percentage) {
  // Written so that NaN is refused too: it would switch the monitor off silently.
  if (!(percentage >= 0 && percentage <= 100)) {
    throw std::invalid_argument(
        "[ostrel::orva::Robot::SetTimelinessFailureLimit] Input parameter [percentage] is "
        "outside the valid range");
  }
  // Both ends, 0 and 100, pass the check and are stored unchanged on the client.
  pimpl->client->timeliness_failure_limit = percentage;
}

}  // namespace orva
}  // namespace ostrel
