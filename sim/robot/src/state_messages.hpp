// Turns the controller's state into the samples it streams.
#pragma once

#include <chrono>

#include "ostrel/sim/sim_state.hpp"
#include "ostrel/sim/wire.hpp"

namespace ostrel::sim {

void FillRealtimeStates(const SimState& state, orva_msgs::msg::RealtimeStates& msg);
void FillBasicStreamData(const SimState& state, std::chrono::system_clock::time_point now,
                         ostrel_bexa_msgs::msg::AllBasicStreamData& msg);
void FillExtraStreamData(const SimState& state, ostrel_bexa_msgs::msg::AllExtraStreamData& msg);

}  // namespace ostrel::sim
