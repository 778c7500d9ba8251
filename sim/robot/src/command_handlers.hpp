// The commands a client's Robot sends beyond start-up: mode switches, requests, plans,
// primitives and global variables, and the controller's own later changes.
#pragma once

#include <chrono>

#include "ostrel/sim/sim_state.hpp"
#include "ostrel/sim/wire.hpp"
#include "protocols.hpp"

namespace ostrel::sim {

// Adds the handlers of these commands to the protocols' tables.
void AddCommandHandlers(HandlerTable<OrvaProtocol>& table);
void AddCommandHandlers(HandlerTable<BexaProtocol>& table);

// Applies the timed changes that are due and the joints' stopping speed; called by the
// streaming thread after each motion step.
void ApplyTimedChanges(std::chrono::steady_clock::time_point now, SimState& state);

// Counts a real-time motion command that comes later than the late-command gap after the
// previous one.
void CountLateCommand(const orva_msgs::msg::MotionCommands& command,
                      std::chrono::steady_clock::time_point now, SimState& state);

}  // namespace ostrel::sim
