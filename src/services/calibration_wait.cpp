/*
 * Implements the calibration preconditions and the polling waits; each wait loop calls
 * GuardCalibration between polls, so a fault or a lost connection ends it with a runtime_error.
 */
#include "services/calibration_wait.hpp"

#include <stdexcept>
#include <thread>

#include "service_base/service_support.hpp"

namespace ostrel {
namespace orva_impl {
namespace services {

using orva::Mode;
using orva::Robot;

void RequireFullConnection(const Robot& robot, std::string_view scope) {
  if (robot.lite()) throw std::logic_error(Tagged(scope, "Not available on a lite Robot instance"));
}

void GuardCalibration(const Robot& robot, std::string_view scope) {
  if (robot.fault()) {
    throw std::runtime_error(Tagged(scope, "Fault occurred during the calibration"));
  }
  if (!robot.connected()) {
    throw std::runtime_error(Tagged(scope, "Lost connection to the robot during the calibration"));
  }
}

void AwaitMode(const Robot& robot, Mode mode, std::string_view scope) {
  constexpr auto kPeriod = std::chrono::milliseconds(10);
  constexpr int kPolls = 200;
  // The mode is tested before the guard, so a robot already in `mode` returns at once with no
  // sleep. After 200 sleeps of 10 ms, about 2 s, poll equals kPolls, and because that test comes
  // before the sleep, the last failed check throws instead of sleeping again.
  for (int poll = 0; robot.mode() != mode; ++poll) {
    GuardCalibration(robot, scope);
    if (poll == kPolls) {
      throw std::runtime_error(
          Tagged(scope, "Robot did not report the required control mode in time"));
    }
    std::this_thread::sleep_for(kPeriod);
  }
}

void SleepSeconds(int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }

void AwaitNotBusy(const Robot& robot, std::string_view scope) {
  while (robot.busy()) {
    SleepSeconds(1);
    GuardCalibration(robot, scope);
  }
}

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
