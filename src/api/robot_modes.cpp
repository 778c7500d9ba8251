// Control-mode switching, stopping and automatic recovery.
#include <cstddef>
#include <stdexcept>
#include <vector>

#include <ostrel/orva/robot.hpp>

#include "api/command_checks.hpp"
#include "api/command_support.hpp"
#include "api/operational_status.hpp"
#include "api/robot_impl.hpp"
#include "logger/logger.hpp"

namespace ostrel {
namespace orva {

using orva_impl::CheckSwitchModeInput;
using orva_impl::CommandTag;
using orva_impl::SleepMs;

using middleware2::Logger;

namespace {

constexpr int kStopPollMs = 10;
// Upper bound on the wait for the robot to stop after IDLE is requested; reaching it does not stop
// the switch.
constexpr int kStopWaitMs = 700;
constexpr int kRecoveryPollMs = 500;
// How far inside a violated joint limit automatic recovery moves the joint (rad).
constexpr double kRecoveryMargin = 0.18;
// Speed and acceleration limits written into every joint of the recovery command.
constexpr float kRecoveryMaxVel = 0.18F;
constexpr float kRecoveryMaxAcc = 0.5F;

// kModeNames is indexed by the Mode's numeric value.
const std::string& ModeName(Mode mode) { return kModeNames[static_cast<std::size_t>(mode)]; }

}  // namespace

void Robot::Impl::SwitchMode(Mode mode) {
  const char* const method = "SwitchMode";
  CheckSwitchModeInput(mode, model);
  if (!lite) {
    // Lite instances skip the operational check; the mode checks below apply to both kinds.
    const OperationalStatus status = operational_status();
    if (!orva_impl::IsOperational(status)) {
      throw std::logic_error(CommandTag(method) + " Robot is not operational: " +
                             kOperationalStatusNames[static_cast<std::size_t>(status)]);
    }
  }
  const std::int16_t current = client->rt_states_sub.mode();
  // Only values from IDLE through AUTO_RECOVERY are treated as known modes.
  if (!(current >= static_cast<int>(Mode::IDLE) &&
        current <= static_cast<int>(Mode::AUTO_RECOVERY))) {
    throw std::logic_error(CommandTag(method) + " Robot is in an unknown control mode");
  }
  // Any other mode is left through IDLE first; when the robot is already in IDLE no request is
  // sent for it.
  if (current != static_cast<int>(Mode::IDLE)) {
    if (!client->operations_rpc.SwitchMode(static_cast<int>(Mode::IDLE)).ok) {
      throw std::runtime_error(CommandTag(method) + " Failed to switch control mode to IDLE");
    }
    // The states are tested after each 10 ms step up to 690 ms; at 700 ms the wait ends.
    int elapsed = 0;
    while (true) {
      SleepMs(kStopPollMs);
      elapsed += kStopPollMs;
      // Timing out is not an error: the switch to the target mode goes ahead even though stopped()
      // has not reported true.
      if (elapsed == kStopWaitMs || stopped()) break;
    }
    Logger::LogDebugFormat(
        "[ostrel::orva::Robot] Time taken to decelerate and stop the robot: {} ms", elapsed);
  }
  // A target of IDLE needs no second request, since the robot is already there.
  if (mode != Mode::IDLE && !client->operations_rpc.SwitchMode(static_cast<int>(mode)).ok) {
    throw std::runtime_error(CommandTag(method) + " Failed to switch control mode to [" +
                             ModeName(mode) + "]");
  }
  // The publisher is reset after every switch that gets this far, IDLE included.
  client->motion_pub.Reset();
  if (verbose)
    Logger::LogInfoFormat("[ostrel::orva::Robot] Control mode switched to [{}]", ModeName(mode));
}

void Robot::SwitchMode(Mode mode) { pimpl->SwitchMode(mode); }

void Robot::Stop() {
  // A faulted robot is left as it is and no request is sent.
  if (fault()) return;
  pimpl->SwitchMode(Mode::IDLE);
}

void Robot::RunAutoRecovery() {
  const char* const method = "RunAutoRecovery";
  if (!recovery()) {
    Logger::LogDebug(CommandTag(method) +
                     " Robot system is not in recovery state, nothing to be done");
    return;
  }
  const RobotInfo& robot = pimpl->info;
  const std::size_t dof = robot.DoF;
  // Targets are only made from a measured position and both limits for every joint; anything
  // else would command zeros or read past the limits.
  const auto measured_positions = [&] {
    std::vector<double> q = states().q;
    if (q.size() != dof || robot.q_min.size() != dof || robot.q_max.size() != dof) {
      throw std::runtime_error(CommandTag(method) +
                               " Size of measured joint positions does not match robot DoF");
    }
    return q;
  };
  // Checked once before entering AUTO_RECOVERY so a size mismatch throws while the mode is still
  // unchanged; the positions are read again after the switch.
  measured_positions();

  auto& client = *pimpl->client;
  if (!client.operations_rpc.SwitchMode(static_cast<int>(Mode::AUTO_RECOVERY)).ok) {
    throw std::runtime_error(CommandTag(method) + " Failed to enter automatic recovery mode");
  }
  const std::vector<double> q = measured_positions();
  orva_impl::MotionCommandsPub::JointCommand command;
  auto& targets = command.positions();
  targets.resize(dof);
  for (std::size_t i = 0; i < dof; ++i) {
    double target = q[i];
    // A joint past a limit is aimed kRecoveryMargin inside it: with q_max 2.0 and q 2.1 the target
    // is 1.82. A joint within its limits keeps its measured position.
    if (q[i] > robot.q_max[i]) {
      target = robot.q_max[i] - kRecoveryMargin;
    } else if (q[i] < robot.q_min[i]) {
      target = robot.q_min[i] + kRecoveryMargin;
    }
    targets[i] = static_cast<float>(target);
  }
  command.velocities().assign(dof, 0.0F);
  command.accelerations().assign(dof, 0.0F);
  command.max_vel().assign(dof, kRecoveryMaxVel);
  command.max_acc().assign(dof, kRecoveryMaxAcc);
  client.motion_pub.SendJointCommand(static_cast<int>(Mode::AUTO_RECOVERY), command);
  if (pimpl->verbose) Logger::LogInfo(CommandTag(method) + " Automatic recovery in progress ...");

  // As a do-while, stopped() is first tested only after 500 ms, then every 500 ms until every
  // joint is under the stop threshold.
  do {
    SleepMs(kRecoveryPollMs);
    // Without the robot the last states never change: stop instead of waiting forever.
    if (!client.connected) {
      throw std::runtime_error(CommandTag(method) +
                               " Lost connection to the robot before the recovery completed");
    }
  } while (!stopped());
  if (pimpl->verbose) {
    Logger::LogInfo(CommandTag(method) + " Automatic recovery complete, please reboot the robot");
  }
}

}  // namespace orva
}  // namespace ostrel
