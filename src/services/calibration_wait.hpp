#pragma once

// The preconditions and waits of the calibrations. Each wait ends early when the robot faults or
// the connection is lost, so a calibration never waits forever on a robot that cannot finish it.

#include <chrono>
#include <string_view>

#include <ostrel/orva/robot.hpp>

namespace ostrel {
namespace orva_impl {
namespace services {

using orva::Mode;
using orva::Robot;

// A calibration needs the stream data to see a fault and the monitor to see a lost connection;
// a lite Robot has neither, so it would report a faulted calibration as a success. Throws
// std::logic_error on a lite Robot.
void RequireFullConnection(const Robot& robot, std::string_view scope);

// Throws the calibration's fault text when the robot reports a fault, and a runtime_error when
// the connection is lost.
void GuardCalibration(const Robot& robot, std::string_view scope);

// After a mode switch: polls every 10 ms, for at most 2 s, until the robot reports `mode`, so
// the next check cannot read the mode from before the switch.
void AwaitMode(const Robot& robot, Mode mode, std::string_view scope);

// A full sleep; std::this_thread::sleep_for resumes after a signal with the remaining time.
void SleepSeconds(int seconds);

// Repeats {sleep one second; GuardCalibration} until `done()` holds; `done` is first asked after
// a sleep.
template <typename Done>
void PollEverySecond(const Robot& robot, std::string_view scope, Done done) {
  do {
    SleepSeconds(1);
    GuardCalibration(robot, scope);
  } while (!done());
}

// Sleeps one second at a time while the robot reports busy; checks before the first sleep.
void AwaitNotBusy(const Robot& robot, std::string_view scope);

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
