// The commands the simulated controller understands, one handler per command id. Add a
// command by writing its handler and listing it in its protocol's table below.
#include <cstdint>

#include "command_handlers.hpp"
#include "file_handlers.hpp"
#include "protocols.hpp"
#include "robot_description.hpp"
#include "service_handlers.hpp"
#include "sim_core.hpp"

namespace ostrel::sim {
namespace {

using OrvaRequest = OrvaProtocol::Request;
using OrvaReply = OrvaProtocol::Reply;
using BexaRequest = BexaProtocol::Request;
using BexaReply = BexaProtocol::Reply;

bool OrvaServerVersion(SimCore& core, const OrvaRequest&, OrvaReply& reply) {
  reply.string_container() = {core.options().orva_version};
  return true;
}

bool RobotInfo(SimCore& core, const OrvaRequest&, OrvaReply& reply) {
  // The reply's contents are built from the options alone, so they stay the same for the whole
  // run.
  FillRobotInfo(core.options(), reply);
  return true;
}

bool BexaServerVersion(SimCore& core, const BexaRequest&, BexaReply& reply) {
  reply.string_container() = {core.options().bexa_version};
  return true;
}

bool PlanInfo(SimCore& core, const BexaRequest&, BexaReply& reply) {
  // The plan-info texts include the velocity scale that the set-velocity-scale command wrote at
  // index 6.
  reply.string_container() = core.state().plan_info;
  return true;
}

}  // namespace

const HandlerTable<OrvaProtocol>& OrvaHandlers() {
  // The table is built once, on the first call, as a function-local static. The two base ids come
  // first, then the file, command and service handlers are added in that order.
  static const HandlerTable<OrvaProtocol> table = [] {
    HandlerTable<OrvaProtocol> t{
        {3, &OrvaServerVersion},
        {6, &RobotInfo},
    };
    AddFileHandlers(t);
    AddCommandHandlers(t);
    AddServiceHandlers(t);
    return t;
  }();
  return table;
}

const HandlerTable<BexaProtocol>& BexaHandlers() {
  // Only the command handlers add entries here; the file and service handlers are Orva-only.
  static const HandlerTable<BexaProtocol> table = [] {
    HandlerTable<BexaProtocol> t{
        {1, &BexaServerVersion},
        {3, &PlanInfo},
    };
    AddCommandHandlers(t);
    return t;
  }();
  return table;
}

}  // namespace ostrel::sim
