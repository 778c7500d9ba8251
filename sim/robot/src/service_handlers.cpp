/*
 * Handles the controller's service commands (tools, devices, work coordinates, safety limits,
 * maintenance settings and calibrations) against the simulated state, and registers them by
 * command id. Commands that change state do their check and change inside core.Update through
 * Edit. Read commands answer from core.state(). Plan and primitive execution is handled here only
 * for the calibrations and MoveJ; everything else is passed to the handler the table held before.
 * Calibrations and MoveJ push timed changes into the state rather than finishing within the call.
 */
#include "service_handlers.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "sim_core.hpp"

namespace ostrel::sim {
namespace {

using Request = OrvaProtocol::Request;
using Reply = OrvaProtocol::Reply;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kExecutePrimitiveId = 21;
constexpr std::uint16_t kExecutePlanId = 22;
// The system state a calibration leaves behind when it is set up to fault.
constexpr std::int16_t kFaultAuto = 14;

// The calibration plans and primitives run here; every other plan or primitive goes to the
// handler registered before these (set once, while the table is built).
Handler<OrvaProtocol> other_plans = nullptr;
Handler<OrvaProtocol> other_primitives = nullptr;

bool Delegate(Handler<OrvaProtocol> handler, SimCore& core, const Request& request, Reply& reply) {
  // With no earlier handler registered, a plan or primitive not handled here fails.
  return handler != nullptr && handler(core, request, reply);
}

template <typename Record>
auto Find(std::vector<Record>& records, const std::string& name) {
  return std::find_if(records.begin(), records.end(),
                      [&](const Record& r) { return r.name == name; });
}

template <typename Record>
bool Holds(const std::vector<Record>& records, const std::string& name) {
  return std::any_of(records.begin(), records.end(),
                     [&](const Record& r) { return r.name == name; });
}

template <typename Record>
std::vector<std::string> NamesOf(const std::vector<Record>& records) {
  std::vector<std::string> names;
  for (const Record& r : records) names.push_back(r.name);
  return names;
}

// Runs `edit` on the service state atomically; returns what it returns.
template <typename Change>
bool Edit(SimCore& core, Change edit) {
  bool ok = false;
  // The lambda writes ok, so the handler's result reflects the state it actually changed.
  core.Update([&](SimState& state) { ok = edit(state.services); });
  return ok;
}

// --- Tools ---

SimTool ToolOf(const orva_msgs::msg::ToolRecord& record) {
  SimTool tool;
  tool.name = record.name();
  tool.mass = record.mass();
  std::copy(record.com().begin(), record.com().end(), tool.com.begin());
  std::copy(record.inertia().begin(), record.inertia().end(), tool.inertia.begin());
  std::copy(record.tcp_location().begin(), record.tcp_location().end(), tool.tcp_location.begin());
  return tool;
}

// Writes exactly 3 centre-of-mass, 6 inertia and 7 TCP values, narrowed to float.
void FillRecord(const SimTool& tool, orva_msgs::msg::ToolRecord& record) {
  record.name(tool.name);
  record.mass(static_cast<float>(tool.mass));
  for (std::size_t i = 0; i < 3; ++i) record.com()[i] = static_cast<float>(tool.com[i]);
  for (std::size_t i = 0; i < 6; ++i) record.inertia()[i] = static_cast<float>(tool.inertia[i]);
  for (std::size_t i = 0; i < 7; ++i) {
    record.tcp_location()[i] = static_cast<float>(tool.tcp_location[i]);
  }
}

bool AddTool(SimCore& core, const Request& request, Reply&) {
  return Edit(core, [&](SimServices& s) {
    // Names stay unique because a duplicate is refused, so Find always returns the only match.
    if (Holds(s.tools, request.tool().name())) return false;
    s.tools.push_back(ToolOf(request.tool()));
    return true;
  });
}

bool UpdateTool(SimCore& core, const Request& request, Reply&) {
  return Edit(core, [&](SimServices& s) {
    const auto tool = Find(s.tools, request.tool().name());
    if (tool == s.tools.end()) return false;
    *tool = ToolOf(request.tool());
    return true;
  });
}

// The flange stays; removing the tool in use falls back to it.
bool RemoveTool(SimCore& core, const Request& request, Reply&) {
  return Edit(core, [&](SimServices& s) {
    const std::string& name = request.tool().name();
    const auto tool = Find(s.tools, name);
    // The flange can never be removed, even when it is in the list.
    if (tool == s.tools.end() || name == "Flange") return false;
    s.tools.erase(tool);
    // Without this fallback, ToolInUse would fail because the current tool would no longer be
    // listed.
    if (s.current_tool == name) s.current_tool = "Flange";
    return true;
  });
}

bool SwitchTool(SimCore& core, const Request& request, Reply&) {
  return Edit(core, [&](SimServices& s) {
    if (!Holds(s.tools, request.tool().name())) return false;
    s.current_tool = request.tool().name();
    return true;
  });
}

bool ToolInUse(SimCore& core, const Request&, Reply& reply) {
  SimServices s = core.state().services;
  const auto tool = Find(s.tools, s.current_tool);
  // Fails when the current tool's name is not in the tool list.
  if (tool == s.tools.end()) return false;
  FillRecord(*tool, reply.tool());
  return true;
}

bool NamedTool(SimCore& core, const Request& request, Reply& reply) {
  SimServices s = core.state().services;
  const auto tool = Find(s.tools, request.tool().name());
  if (tool == s.tools.end()) return false;
  FillRecord(*tool, reply.tool());
  return true;
}

bool ToolList(SimCore& core, const Request&, Reply& reply) {
  reply.string_container() = NamesOf(core.state().services.tools);
  return true;
}

bool CalibratedPayload(SimCore& core, const Request&, Reply& reply) {
  FillRecord(core.state().services.calibrated_payload, reply.tool());
  return true;
}

// --- Devices ---

// The device named by the request's first string, or by its text.
std::string DeviceName(const Request& request, bool from_text) {
  if (from_text) return request.text().c_str();
  // Gives an empty name when no string is sent, and the lookup then fails unless a device has an
  // empty name.
  return request.string_container().empty() ? std::string() : request.string_container()[0];
}

bool DeviceList(SimCore& core, const Request&, Reply& reply) {
  reply.string_container() = NamesOf(core.state().services.devices);
  return true;
}

bool EnableDevice(SimCore& core, const Request& request, Reply&) {
  const auto& ints = request.int_container();
  return Edit(core, [&](SimServices& s) {
    const auto device = Find(s.devices, DeviceName(request, true));
    // Takes exactly one int; any nonzero value enables the device, zero disables it.
    if (device == s.devices.end() || ints.size() != 1) return false;
    device->enabled = ints[0] != 0;
    return true;
  });
}

// An enabled gripper moves at once to the commanded width and force.
bool CommandDevice(SimCore& core, const Request& request, Reply&) {
  const auto& strings = request.string_container();
  const auto& ints = request.int_container();
  const auto& floats = request.float_container();
  // Strings, ints and floats are parallel lists, one entry per parameter. For example, strings
  // {"targetWidth<double>", "targetForce<double>"} with floats {0.05, 20} set width 0.05 and force
  // 20.
  if (ints.size() != strings.size() || floats.size() != strings.size()) return false;
  bool ok = false;
  core.Update([&](SimState& state) {
    const auto device = Find(state.services.devices, DeviceName(request, true));
    // An unknown or disabled device fails. An enabled device that is not a gripper succeeds
    // without any change.
    if (device == state.services.devices.end() || !device->enabled) return;
    ok = true;
    if (!device->gripper) return;
    for (std::size_t i = 0; i < strings.size(); ++i) {
      if (strings[i] == "targetWidth<double>") state.gripper_width = floats[i];
      if (strings[i] == "targetForce<double>") state.gripper_force = floats[i];
    }
    state.gripper_moving = false;
  });
  // Publishing happens after Update returns, so the new gripper values go out at once.
  if (ok) core.PublishRealtimeStates();
  return ok;
}

bool DeviceParamNames(SimCore& core, const Request& request, Reply& reply) {
  SimServices s = core.state().services;
  const auto device = Find(s.devices, DeviceName(request, false));
  if (device == s.devices.end()) return false;
  reply.string_container() = NamesOf(device->params);
  return true;
}

bool DeviceParamValue(SimCore& core, const Request& request, Reply& reply) {
  const auto& strings = request.string_container();
  // The two strings are the device name, then the parameter name.
  if (strings.size() != 2) return false;
  SimServices s = core.state().services;
  const auto device = Find(s.devices, strings[0]);
  if (device == s.devices.end()) return false;
  const auto param = Find(device->params, strings[1]);
  // A parameter marked refused fails even though it exists.
  if (param == device->params.end() || param->refused) return false;
  reply.int_container() = param->ints;
  reply.float_container() = param->floats;
  reply.string_container() = param->strings;
  return true;
}

bool DeviceState(SimCore& core, const Request& request, Reply& reply) {
  SimServices s = core.state().services;
  const auto device = Find(s.devices, DeviceName(request, false));
  if (device == s.devices.end()) return false;
  reply.int_container() = {device->enabled ? 1 : 0, device->connected ? 1 : 0};
  return true;
}

// --- Work coordinates ---

bool ChangeWorkCoord(SimCore& core, const Request& request, bool must_exist, bool remove) {
  const auto& strings = request.string_container();
  const auto& floats = request.float_container();
  // Add and update need one name plus seven pose floats. Remove needs the name and no floats.
  if (strings.size() != 1 || floats.size() != (remove ? 0u : 7u)) return false;
  return Edit(core, [&](SimServices& s) {
    const auto coord = Find(s.work_coords, strings[0]);
    // Add needs the name to be absent, while update and remove need it present. For example,
    // adding an existing name fails.
    if ((coord != s.work_coords.end()) != must_exist) return false;
    if (remove) {
      s.work_coords.erase(coord);
      return true;
    }
    SimWorkCoord updated{strings[0], {}};
    std::copy(floats.begin(), floats.end(), updated.pose.begin());
    if (must_exist) {
      *coord = updated;
    } else {
      s.work_coords.push_back(updated);
    }
    return true;
  });
}

bool AddWorkCoord(SimCore& core, const Request& request, Reply&) {
  return ChangeWorkCoord(core, request, false, false);
}

bool UpdateWorkCoord(SimCore& core, const Request& request, Reply&) {
  return ChangeWorkCoord(core, request, true, false);
}

bool RemoveWorkCoord(SimCore& core, const Request& request, Reply&) {
  return ChangeWorkCoord(core, request, true, true);
}

bool WorkCoordPose(SimCore& core, const Request& request, Reply& reply) {
  SimServices s = core.state().services;
  const auto coord = Find(s.work_coords, DeviceName(request, false));
  if (coord == s.work_coords.end()) return false;
  reply.float_container().assign(coord->pose.begin(), coord->pose.end());
  return true;
}

bool WorkCoordList(SimCore& core, const Request&, Reply& reply) {
  reply.string_container() = NamesOf(core.state().services.work_coords);
  return true;
}

// --- Safety limits ---

bool PositionLimits(SimCore& core, const Request& request, Reply&) {
  const auto& floats = request.float_container();
  // An even count is required because the limits are stored as pairs.
  if (floats.empty() || floats.size() % 2 != 0) return false;
  return Edit(core, [&](SimServices& s) {
    s.position_limits = floats;
    return true;
  });
}

bool NormalVelocityLimits(SimCore& core, const Request& request, Reply&) {
  return Edit(core, [&](SimServices& s) {
    s.normal_velocity_limits = request.float_container();
    return !s.normal_velocity_limits.empty();
  });
}

bool ReducedVelocityLimits(SimCore& core, const Request& request, Reply&) {
  return Edit(core, [&](SimServices& s) {
    s.reduced_velocity_limits = request.float_container();
    return !s.reduced_velocity_limits.empty();
  });
}

bool TorqueRegulator(SimCore& core, const Request& request, Reply&) {
  // Exactly one int and one float, stored as sent.
  if (request.int_container().size() != 1 || request.float_container().size() != 1) return false;
  return Edit(core, [&](SimServices& s) {
    s.torque_regulator_ints = request.int_container();
    s.torque_regulator_floats = request.float_container();
    return true;
  });
}

// --- Maintenance ---

bool SaveTorqueCalibration(SimCore& core, const Request&, Reply&) {
  return Edit(core, [](SimServices& s) {
    // Only counts the saves; no torque data changes.
    ++s.torque_calibrations_saved;
    return true;
  });
}

bool PtpConfig(SimCore& core, const Request&, Reply& reply) {
  const SimServices s = core.state().services;
  // Uses the same int order that SetPtpConfig reads.
  reply.int_container() = {s.ptp_flag_a ? 1 : 0, s.ptp_network_port, s.ptp_flag_b ? 1 : 0};
  reply.string_container() = {s.ptp_time_zone};
  return true;
}

bool SetPtpConfig(SimCore& core, const Request& request, Reply&) {
  const auto& ints = request.int_container();
  const auto& strings = request.string_container();
  if (ints.size() != 3 || strings.size() != 1) return false;
  return Edit(core, [&](SimServices& s) {
    s.ptp_flag_a = ints[0] != 0;
    s.ptp_network_port = ints[1];
    s.ptp_flag_b = ints[2] != 0;
    s.ptp_time_zone = strings[0];
    return true;
  });
}

// --- Calibrations ---

// Busy from `busy_delay` after the request (before the reply when 0) for the duration; ends in a
// fault if so set up.
void RunCalibration(SimCore& core, SimCalibration SimServices::*which) {
  // Taken before Update, so delays are measured from the request, not from when the state lock is
  // taken.
  const auto now = Clock::now();
  // The timed changes outlive this call; the core outlives them.
  const auto set_busy = [core = &core](SimState& s, bool busy) {
    s.busy = busy;
    // Each change records how many Orva requests had arrived at that moment, so a test can tell
    // which request it followed.
    s.busy_changes.push_back({busy, core->orva().log_size()});
  };
  core.Update([&](SimState& state) {
    const SimCalibration calibration = state.services.*which;
    const auto raised = now + calibration.busy_delay;
    // With zero delay, busy is set inside this call, before the handler returns and so before its
    // reply is queued. For example, delay 0.5 s with duration 2 s gives busy from 0.5 s to 2.5 s
    // after the request.
    if (calibration.busy_delay.count() == 0) {
      set_busy(state, true);
    } else {
      state.timed_changes.push_back({raised, [set_busy](SimState& s) { set_busy(s, true); }});
    }
    state.timed_changes.push_back(
        {raised + calibration.duration, [set_busy, faults = calibration.faults](SimState& s) {
           set_busy(s, false);
           if (faults) s.system_state = kFaultAuto;
         }});
  });
  // Publishes right away so an immediate busy flag is seen without waiting.
  core.PublishRealtimeStates();
}

bool ExecutePlan(SimCore& core, const Request& request, Reply& reply) {
  const std::string name = request.text().c_str();
  // Only these two plan names are calibrations; any other name goes to the earlier plan handler.
  if (name != "PLAN-ToolDynCaliWithTool-Orva" && name != "PLAN-ToolDynCaliNoTool-Orva") {
    return Delegate(other_plans, core, request, reply);
  }
  RunCalibration(core, &SimServices::payload_calibration);
  return true;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// MoveJ reports its target reached after the move time.
bool ExecutePrimitive(SimCore& core, const Request& request, Reply& reply) {
  const std::string text = request.text().c_str();
  if (StartsWith(text, "caliJointStaticTorqueChannelOffset(")) {
    RunCalibration(core, &SimServices::torque_sensor_calibration);
    return true;
  }
  // A primitive that is neither this calibration nor MoveJ goes to the earlier primitive handler.
  if (!StartsWith(text, "MoveJ(")) return Delegate(other_primitives, core, request, reply);
  const auto now = Clock::now();
  core.Update([now](SimState& state) {
    // Reset to not reached at once. move_time is read now, so a later change to it does not move
    // this deadline.
    state.primitive_states = {"reachedTarget = 0"};
    state.timed_changes.push_back({now + state.services.move_time, [](SimState& s) {
                                     s.primitive_states = {"reachedTarget = 1"};
                                   }});
  });
  return true;
}

}  // namespace

void AddServiceHandlers(HandlerTable<OrvaProtocol>& table) {
  // Keeps whatever ids 21 and 22 held before replacing them. It must therefore run after those are
  // registered, and only once, since the delegates are globals and a second call would point them
  // back at these handlers.
  if (const auto plans = table.find(kExecutePlanId); plans != table.end()) {
    other_plans = plans->second;
  }
  if (const auto primitives = table.find(kExecutePrimitiveId); primitives != table.end()) {
    other_primitives = primitives->second;
  }
  table[kExecutePrimitiveId] = &ExecutePrimitive;
  table[kExecutePlanId] = &ExecutePlan;
  // Ids are grouped by tens: tools 30s, devices 40s, work coordinates 50s, limits 100s,
  // maintenance 110s.
  table[30] = &AddTool;
  table[31] = &UpdateTool;
  table[32] = &RemoveTool;
  table[33] = &SwitchTool;
  table[34] = &ToolInUse;
  table[35] = &NamedTool;
  table[36] = &ToolList;
  table[37] = &CalibratedPayload;
  table[40] = &DeviceList;
  table[41] = &EnableDevice;
  table[42] = &CommandDevice;
  table[43] = &DeviceParamNames;
  table[44] = &DeviceParamValue;
  table[45] = &DeviceState;
  table[50] = &AddWorkCoord;
  table[51] = &UpdateWorkCoord;
  table[52] = &RemoveWorkCoord;
  table[53] = &WorkCoordPose;
  table[54] = &WorkCoordList;
  table[100] = &PositionLimits;
  table[101] = &NormalVelocityLimits;
  table[102] = &ReducedVelocityLimits;
  table[103] = &TorqueRegulator;
  table[110] = &SaveTorqueCalibration;
  table[111] = &PtpConfig;
  table[112] = &SetPtpConfig;
}

}  // namespace ostrel::sim
