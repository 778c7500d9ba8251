// The commands of the service classes: tools, devices and the gripper, work coordinates,
// safety limits, maintenance, and the calibration plan and primitives.
#pragma once

#include "protocols.hpp"

namespace ostrel::sim {

// Adds these handlers to the operations protocol's table.
void AddServiceHandlers(HandlerTable<OrvaProtocol>& table);

}  // namespace ostrel::sim
