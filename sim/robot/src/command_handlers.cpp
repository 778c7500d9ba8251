/*
 * Registers the Orva and Bexa command handlers, which read or edit SimState through SimCore and
 * return false when the controller refuses a request. A mode switch or fault clear either takes
 * effect inside the handler or queues a TimedChange. ApplyTimedChanges, called on the streaming
 * thread, runs each queued change once it is due, and it also overrides joint speeds while the
 * robot is stopping. CountLateCommand timestamps every real-time motion command in the current
 * mode and counts gaps that are too long into missed_cmd_count.
 */
#include "command_handlers.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "motion.hpp"
#include "sim_core.hpp"

namespace ostrel::sim {
namespace {

using Clock = std::chrono::steady_clock;
using OrvaRequest = OrvaProtocol::Request;
using OrvaReply = OrvaProtocol::Reply;
using BexaRequest = BexaProtocol::Request;
using BexaReply = BexaProtocol::Reply;

// System states 13 through 15 inclusive count as faults, so a ClearFault request only has an
// effect in those states.
bool IsFault(std::uint16_t system_state) { return system_state >= 13 && system_state <= 15; }

// Mode 2 counts as real-time here even though SimMode gives it no name.
bool IsRealtimeMode(std::int64_t mode) {
  return mode == 2 || mode == kModeRtJointImpedance || mode == kModeRtJointPosition ||
         mode == kModeRtCartesianMotionForce;
}

void EnterMode(SimState& state, std::int16_t mode) {
  state.mode = mode;
  // Resetting the timestamp means the first command in the new mode only starts the clock in
  // CountLateCommand, so a gap that spans the switch is never counted as late.
  state.last_realtime_command = {};
  HoldPosition(state);
}

std::string TextOf(const OrvaRequest& request) { return request.text().c_str(); }

// The new mode reaches the real-time states before the reply unless the switch is delayed.
// A switch to IDLE starts the joints' stopping time.
bool SwitchMode(SimCore& core, const OrvaRequest& request, OrvaReply&) {
  const auto& ints = request.int_container();
  // The request must carry exactly one int between 1 and 12. Numbers that SimMode does not name,
  // such as 2, are still accepted.
  if (ints.size() != 1 || ints[0] < kModeIdle || ints[0] > kModeAutoRecovery) return false;
  const auto mode = static_cast<std::int16_t>(ints[0]);
  const auto now = Clock::now();
  bool at_once = false;
  core.Update([&](SimState& state) {
    // The stopping window is measured from the request, even when the switch itself is delayed.
    // For example, with stopping_time = 300 ms every joint reports stopping_speed until 300 ms
    // after the request.
    if (mode == kModeIdle) state.stopping_until = now + state.stopping_time;
    if (state.mode_switch_delay.count() <= 0) {
      EnterMode(state, mode);
      at_once = true;
    } else {
      // The mode is captured by value because the lambda runs later on the streaming thread, after
      // this handler has returned.
      state.timed_changes.push_back(
          {now + state.mode_switch_delay, [mode](SimState& s) { EnterMode(s, mode); }});
    }
  });
  // The flag is set inside the edit and read after it, so the published sample already carries the
  // new mode before the reply goes out.
  if (at_once) core.PublishRealtimeStates();
  return true;
}

bool Enable(SimCore& core, const OrvaRequest&, OrvaReply&) {
  bool ok = false;
  core.Update([&ok](SimState& state) {
    // While safety input 7 is set, enabling is refused. Otherwise a safety state of 72 is put back
    // to 12.
    ok = !state.safety_inputs[7];
    if (ok && state.safety_state == 72) state.safety_state = 12;
  });
  return ok;
}

bool ClearFault(SimCore& core, const OrvaRequest&, OrvaReply&) {
  const auto now = Clock::now();
  core.Update([now](SimState& state) {
    // The request is accepted even when nothing is scheduled, that is, when the robot is not
    // faulted or the fault persists.
    if (!IsFault(state.system_state) || state.fault_persists) return;
    state.timed_changes.push_back({now + state.fault_clear_time, [](SimState& s) {
                                     // The fault is checked again when the change comes due, so a
                                     // state that has already left the fault range in the meantime
                                     // is not overwritten.
                                     if (IsFault(s.system_state)) s.system_state = 4;
                                   }});
  });
  return true;
}

bool SetDigitalOutputs(SimCore& core, const OrvaRequest& request, OrvaReply&) {
  const auto& levels = request.int_container();
  // A request must set all 18 ports at once. A level of -1 leaves that port as it was, so {1, -1,
  // 0, ...} changes ports 0 and 2 and leaves port 1 alone.
  if (levels.size() != 18) return false;
  core.Update([&levels](SimState& state) {
    for (std::size_t port = 0; port < levels.size(); ++port) {
      if (levels[port] != -1) state.digital_outputs[port] = levels[port];
    }
  });
  return true;
}

bool SetVelocityScale(SimCore& core, const OrvaRequest& request, OrvaReply&) {
  const auto& ints = request.int_container();
  if (ints.size() != 1 || ints[0] < 0 || ints[0] > 100) return false;
  core.Update([scale = ints[0]](SimState& state) {
    // The scale is stored as text in the seventh plan-info entry, which defaults to "100". The
    // size check covers a test that has replaced plan_info with a shorter list.
    if (state.plan_info.size() > 6) state.plan_info[6] = std::to_string(scale);
  });
  return true;
}

bool ExecutePlan(SimCore& core, const OrvaRequest& request, OrvaReply&) {
  const std::string name = TextOf(request);
  const auto plans = core.state().plans;
  // The plan only has to appear in the plan list; accepting it changes no state.
  return std::find(plans.begin(), plans.end(), name) != plans.end();
}

bool PlanList(SimCore& core, const OrvaRequest&, OrvaReply& reply) {
  reply.string_container() = core.state().plans;
  return true;
}

bool GlobalVariables(SimCore& core, const OrvaRequest&, OrvaReply& reply) {
  reply.string_container() = core.state().global_variables;
  return true;
}

// The name is the text before the first " = ". An entry that has no " = " counts whole as its own
// name.
std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find(" = ")); }

// "a = 1, b = 2 3": each entry replaces the variable of its name; an unknown name refuses all.
bool SetGlobalVariables(SimCore& core, const OrvaRequest& request, OrvaReply&) {
  std::vector<std::string> entries;
  const std::string text = TextOf(request);
  // "a = 1, b = 2 3" splits at index 5 into "a = 1", and the search then resumes at 7 to take "b =
  // 2 3". Because the loop runs while start <= size, an empty text yields one empty entry and a
  // trailing ", " yields an empty last entry.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find(", ", start), text.size());
    entries.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  bool ok = true;
  core.Update([&](SimState& state) {
    // Edits go to a copy that is stored only after every entry has matched, so one unknown name
    // leaves all variables unchanged. When an entry repeats a name, the later one wins.
    std::vector<std::string> updated = state.global_variables;
    for (const std::string& entry : entries) {
      auto known = std::find_if(updated.begin(), updated.end(),
                                [&](const std::string& v) { return NameOf(v) == NameOf(entry); });
      if (known == updated.end()) {
        ok = false;
        return;
      }
      *known = entry;
    }
    state.global_variables = updated;
  });
  return ok;
}

// Requests the controller takes without a visible effect here.
bool Accept(SimCore&, const OrvaRequest&, OrvaReply&) { return true; }

bool PrimitiveStates(SimCore& core, const BexaRequest&, BexaReply& reply) {
  reply.string_container() = core.state().primitive_states;
  return true;
}

}  // namespace

void AddCommandHandlers(HandlerTable<OrvaProtocol>& table) {
  table[1] = &Enable;
  table[2] = &ClearFault;
  table[7] = &SwitchMode;
  table[8] = &SetDigitalOutputs;
  table[11] = &GlobalVariables;
  table[12] = &SetGlobalVariables;
  table[20] = &SetVelocityScale;
  table[22] = &ExecutePlan;
  table[23] = &PlanList;
  // Brake, external axes, positioner, primitive, plan control, impedance and force control.
  for (const std::uint16_t id :
       {9, 13, 14, 21, 24, 25, 26, 27, 28, 70, 71, 72, 73, 74, 75, 76, 80, 81, 82}) {
    // These ids are accepted without changing any state.
    table[id] = &Accept;
  }
}

void AddCommandHandlers(HandlerTable<BexaProtocol>& table) { table[2] = &PrimitiveStates; }

void ApplyTimedChanges(Clock::time_point now, SimState& state) {
  if (!state.timed_changes.empty()) {
    std::vector<TimedChange> due;
    auto& pending = state.timed_changes;
    // The partition moves changes that are not yet due to the front and keeps their order. A
    // change whose due time equals now counts as due.
    const auto split = std::stable_partition(pending.begin(), pending.end(),
                                             [now](const TimedChange& c) { return c.due > now; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(pending.end()));
    pending.erase(split, pending.end());
    // Due changes are moved out first and run in the order they were queued, so an apply that
    // queues another change adds it to the pending list and not to this loop.
    for (const TimedChange& change : due) change.apply(state);
  }
  if (now < state.stopping_until) {
    // During the stopping window every joint's speed is set to stopping_speed on each step,
    // replacing whatever the motion step computed.
    state.dq.assign(state.q.size(), state.stopping_speed);
    state.dtheta = state.dq;
  }
}

void CountLateCommand(const orva_msgs::msg::MotionCommands& command, Clock::time_point now,
                      SimState& state) {
  // Commands outside a real-time mode, or for a mode other than the current one, are ignored and
  // do not reset the timestamp.
  if (!IsRealtimeMode(command.mode()) || command.mode() != static_cast<std::uint32_t>(state.mode)) {
    return;
  }
  const auto previous = state.last_realtime_command;
  state.last_realtime_command = now;
  // The gap must be strictly greater than the limit. With the default 2000 µs, commands 2.5 ms
  // apart add one miss, while commands exactly 2 ms apart add none.
  if (previous != Clock::time_point{} && now - previous > state.late_command_gap) {
    ++state.missed_cmd_count;
  }
}

}  // namespace ostrel::sim
