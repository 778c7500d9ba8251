/*
 * Maps the raw safety-controller and system-state codes of the basic data stream to one
 * OperationalStatus. The safety state is tested first. Only its normal (12) and CAT_2_STOP (136)
 * codes defer to the system state through FromSystemState.
 */
#include "api/operational_status.hpp"

namespace ostrel {
namespace orva_impl {

using orva::OperationalStatus;

namespace {

// External-auto stop and work (4, 5) give READY, the manual and auto stopped, execute, rewind and
// freedrive codes give their mode, and 13 to 15 give MINOR_FAULT. INIT, 8 and the recovery codes
// 16 to 18 fall to UNKNOWN.
OperationalStatus FromSystemState(std::uint16_t y) {
  switch (y) {
    case 4:
    case 5:
      return OperationalStatus::READY;
    case 2:
    case 6:
    case 9:
    case 11:
      return OperationalStatus::IN_MANUAL_MODE;
    case 3:
    case 7:
    case 10:
    case 12:
      return OperationalStatus::IN_AUTO_MODE;
    case 13:
    case 14:
    case 15:
      return OperationalStatus::MINOR_FAULT;
    default:
      return OperationalStatus::UNKNOWN;
  }
}

}  // namespace

OperationalStatus ToOperationalStatus(std::int16_t safety_state, std::uint16_t system_state,
                                      bool estop_pressed) {
  switch (safety_state) {
    case 24:
      return OperationalStatus::RELEASING_BRAKE;
    case 9:
      return OperationalStatus::IN_RECOVERY_STATE;
    case 0:
      return OperationalStatus::BOOTING;
    case 10:
      return OperationalStatus::IN_REDUCED_STATE;
    case 40:
      return OperationalStatus::CRITICAL_FAULT;
    case 72:
      // A CAT_1_STOP reads as an unreleased E-stop only while the E-stop is pressed, otherwise as
      // not enabled.
      return estop_pressed ? OperationalStatus::ESTOP_NOT_RELEASED : OperationalStatus::NOT_ENABLED;
    case 12:
    case 136:
      return FromSystemState(system_state);
    default:
      return OperationalStatus::UNKNOWN;
  }
}

}  // namespace orva_impl
}  // namespace ostrel
