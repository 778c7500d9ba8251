// The controller's file commands: its model description, meshes, trajectory files and projects.
#pragma once

#include "protocols.hpp"

namespace ostrel::sim {

void AddFileHandlers(HandlerTable<OrvaProtocol>& table);

}  // namespace ostrel::sim
