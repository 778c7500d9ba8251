// The commands the simulated controller understands, one handler per command id. Add a
// command by writing its handler and listing it in its protocol's table below.
#include <cstdint>

#include "file_handlers.hpp"
#include "motion.hpp"
#include "protocols.hpp"
#include "robot_description.hpp"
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
  FillRobotInfo(core.options(), reply);
  return true;
}

// The new mode reaches the real-time states before the reply, so a client that reads the mode
// after a switch sees it.
bool SwitchMode(SimCore& core, const OrvaRequest& request, OrvaReply&) {
  const auto& ints = request.int_container();
  if (ints.size() != 1 || ints[0] < kModeIdle || ints[0] > kModeAutoRecovery) return false;
  core.Update([mode = ints[0]](SimState& state) {
    state.mode = static_cast<std::int16_t>(mode);
    HoldPosition(state);
  });
  core.PublishRealtimeStates();
  return true;
}

bool BexaServerVersion(SimCore& core, const BexaRequest&, BexaReply& reply) {
  reply.string_container() = {core.options().bexa_version};
  return true;
}

bool PlanInfo(SimCore& core, const BexaRequest&, BexaReply& reply) {
  reply.string_container() = core.state().plan_info;
  return true;
}

}  // namespace

const HandlerTable<OrvaProtocol>& OrvaHandlers() {
  static const HandlerTable<OrvaProtocol> table = [] {
    HandlerTable<OrvaProtocol> t{
        {3, &OrvaServerVersion},
        {6, &RobotInfo},
        {7, &SwitchMode},
    };
    AddFileHandlers(t);
    return t;
  }();
  return table;
}

const HandlerTable<BexaProtocol>& BexaHandlers() {
  static const HandlerTable<BexaProtocol> table{
      {1, &BexaServerVersion},
      {3, &PlanInfo},
  };
  return table;
}

}  // namespace ostrel::sim
