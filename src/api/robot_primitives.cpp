// Primitives and global variables: values travel to and from the robot as text.
#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <ostrel/orva/robot.hpp>

#include "api/command_checks.hpp"
#include "api/command_support.hpp"
#include "api/param_text.hpp"
#include "api/robot_impl.hpp"

namespace ostrel {
namespace orva {

using orva_impl::CheckTextToSend;
using orva_impl::CommandTag;
using orva_impl::CurrentMode;
using orva_impl::MapToString;
using orva_impl::RequireMode;
using orva_impl::RequireOperational;
using orva_impl::SendRequest;
using orva_impl::SleepMs;
using orva_impl::StringsToMap;

namespace {

// Request ids for SendRequest and GetStringList.
constexpr std::uint16_t kExecutePrimitiveId = 21;
constexpr std::uint16_t kGlobalVariablesId = 11;
constexpr std::uint16_t kSetGlobalVariablesId = 12;
// A fixed pause, not a confirmation that the primitive has started.
constexpr int kPrimitiveStartWaitMs = 300;
// Number of attempts primitive_states makes before giving up on corrupted replies.
constexpr int kPrimitiveStatesRequests = 6;

// A reply counts as corrupted when any entry is empty; an empty list is not corrupted.
bool Corrupted(const std::vector<std::string>& entries) {
  return std::any_of(entries.begin(), entries.end(),
                     [](const std::string& entry) { return entry.empty(); });
}

}  // namespace

void Robot::ExecutePrimitive(const std::string& primitive_name,
                             const std::map<std::string, ParamValue>& input_params,
                             bool block_until_started) {
  const char* const method = "ExecutePrimitive";
  // Lite instances skip only the operational check; the primitive-execution mode is still
  // required.
  if (!pimpl->lite) RequireOperational(*pimpl, method);
  RequireMode(CurrentMode(*pimpl), method, {Mode::NRT_PRIMITIVE_EXECUTION});
  // Sent as name(params), with MapToString's text of the map between the parentheses.
  // CheckTextToSend vets the whole text before it is sent.
  const std::string text = primitive_name + "(" + MapToString(input_params) + ")";
  CheckTextToSend(method, "Input map [input_params]", text);
  SendRequest(*pimpl, method, kExecutePrimitiveId, {}, {}, {}, text);
  if (block_until_started) SleepMs(kPrimitiveStartWaitMs);
}

std::map<std::string, ParamValue> Robot::primitive_states() const {
  std::vector<std::string> entries;
  for (int request = 1; request <= kPrimitiveStatesRequests; ++request) {
    // A missing reply throws at once; only corrupted replies are retried, so at most six requests
    // are made.
    if (!pimpl->client->bexa_data_rpc.GetPrimitiveStates(entries).ok) {
      throw std::runtime_error(CommandTag("primitive_states") + " No reply from the robot");
    }
    if (!Corrupted(entries)) return StringsToMap(entries);
  }
  throw std::runtime_error(CommandTag("primitive_states") +
                           " Still received corrupted data after several attempts");
}

std::map<std::string, ParamValue> Robot::global_variables() const {
  std::vector<std::string> entries;
  if (!pimpl->client->operations_rpc.GetStringList(kGlobalVariablesId, entries).ok) {
    throw std::runtime_error(CommandTag("global_variables") + " No reply from the robot");
  }
  return StringsToMap(entries);
}

void Robot::SetGlobalVariables(const std::map<std::string, ParamValue>& global_vars) {
  const char* const method = "SetGlobalVariables";
  if (global_vars.empty()) {
    throw std::length_error(CommandTag(method) + " Input map [global_vars] is empty");
  }
  // Every name is checked against the robot's current variables before anything is sent, so one
  // unknown name rejects the whole map; this costs an extra request.
  const std::map<std::string, ParamValue> existing = global_variables();
  for (const auto& entry : global_vars) {
    if (existing.count(entry.first) == 0) {
      throw std::invalid_argument(CommandTag(method) + " The specified global variable [" +
                                  entry.first + "] does not exist");
    }
  }
  const std::string text = MapToString(global_vars);
  CheckTextToSend(method, "Input map [global_vars]", text);
  SendRequest(*pimpl, method, kSetGlobalVariablesId, {}, {}, {}, text);
}

}  // namespace orva
}  // namespace ostrel
