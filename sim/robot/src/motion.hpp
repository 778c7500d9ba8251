// How the simulated joints move: they follow their target with a first-order lag.
#pragma once

#include "ostrel/sim/sim_state.hpp"
#include "ostrel/sim/wire.hpp"

namespace ostrel::sim {

// A joint-position command sent under the current mode, with one position per joint, becomes
// the joints' target. Anything else leaves the state alone, as a robot ignores commands meant
// for another mode.
void ApplyMotionCommand(const orva_msgs::msg::MotionCommands& command, SimState& state);

// Moves q a step of `dt` seconds toward the target and sets the velocities to match; the
// motor side follows the link side exactly.
void FollowTarget(double dt, double time_constant, SimState& state);

// Stops following: the joints hold where they are.
void HoldPosition(SimState& state);

}  // namespace ostrel::sim
