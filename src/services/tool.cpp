/*
 * Manages the robot's named tools through the shared client's RPCs and runs the payload
 * calibration plan. Reads go straight to the robot, and the list and existence checks go through
 * kTools. Each change first requires an idle robot and checks the name against the robot's list,
 * then sends one tool command and sleeps 100 ms before returning. The calibration switches to plan
 * execution, runs one of two plans, checks for a fault and fetches the result.
 */
#include <ostrel/orva/tool.hpp>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "service_base/service_support.hpp"
#include "services/calibration_wait.hpp"

namespace ostrel {
namespace orva {

using orva_impl::services::Tagged;

namespace {

const std::string kFlange = "Flange";
const std::string kCalibrationWithTool = "PLAN-ToolDynCaliWithTool-Orva";
const std::string kCalibrationNoTool = "PLAN-ToolDynCaliNoTool-Orva";

constexpr std::uint16_t kAddId = 30;
constexpr std::uint16_t kUpdateId = 31;
constexpr std::uint16_t kRemoveId = 32;
constexpr std::uint16_t kSwitchId = 33;

// Both list() and exist() go through this with the client's RPC object.
constexpr orva_impl::services::NameList kTools{36, "Tool::list", "Tool::exist"};

// The robot applies a tool change after its reply; callers get it settled.
void SettleAfterChange() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

}  // namespace

class Tool::Impl {
 public:
  explicit Impl(const Robot& owner)
      : client(orva_impl::services::AcquireClient(owner, "Tool")), robot(&owner) {}
  virtual ~Impl() = default;

  orva_impl::OperationsRPC& rpc() const { return client->operations_rpc; }

  bool exist(const std::string& name) const { return kTools.Contains(rpc(), name); }

  void RequireListed(const std::string& name, std::string_view scope) const {
    if (!exist(name)) {
      throw std::invalid_argument(
          Tagged(scope, "The specified tool [" + name + "] does not exist"));
    }
  }

  void Send(std::uint16_t cmd_id, const std::string& name, const ToolParams& params,
            std::string_view scope) {
    // The settle sleep runs only after a delivered command; a failed one throws first.
    if (!rpc().SendToolCommand(cmd_id, name, params).ok)
      orva_impl::services::ThrowNotDelivered(scope);
    SettleAfterChange();
  }

  void Switch(const std::string& name) {
    orva_impl::services::RequireIdle(*robot, "Tool::Switch");
    RequireListed(name, "Tool::Switch");
    Send(kSwitchId, name, ToolParams(), "Tool::Switch");
  }

  void Remove(const std::string& name) {
    orva_impl::services::RequireIdle(*robot, "Tool::Remove");
    // Flange is refused before the list lookup, so removing it fails with std::logic_error and
    // sends no RPC.
    if (name == kFlange) {
      throw std::logic_error(Tagged("Tool::Remove", "Removing [" + kFlange + "] is not allowed"));
    }
    RequireListed(name, "Tool::Remove");
    Send(kRemoveId, name, ToolParams(), "Tool::Remove");
  }

  std::shared_ptr<orva_impl::OrvaClient> client;
  const Robot* robot;
};

Tool::Tool(const Robot& robot) : pimpl(std::make_unique<Impl>(robot)) {}

Tool::~Tool() = default;

std::vector<std::string> Tool::list() const { return kTools.Fetch(pimpl->rpc()); }

bool Tool::exist(const std::string& name) const { return pimpl->exist(name); }

std::string Tool::name() const {
  std::string tool_name;
  ToolParams ignored;
  // An empty name is what name() and params() pass when asking without naming a tool; the unused
  // output is discarded.
  if (!pimpl->rpc().GetToolParams("", tool_name, ignored).ok)
    orva_impl::services::ThrowNoReply("Tool::name");
  return tool_name;
}

ToolParams Tool::params() const {
  std::string ignored;
  ToolParams params;
  if (!pimpl->rpc().GetToolParams("", ignored, params).ok)
    orva_impl::services::ThrowNoReply("Tool::params");
  return params;
}

ToolParams Tool::params(const std::string& name) const {
  // Unlike params(), a named lookup checks the list first, so an unknown name gives
  // std::invalid_argument rather than a failed reply.
  pimpl->RequireListed(name, "Tool::params");
  std::string ignored;
  ToolParams params;
  if (!pimpl->rpc().GetToolParams(name, ignored, params).ok) {
    orva_impl::services::ThrowNoReply("Tool::params");
  }
  return params;
}

void Tool::Add(const std::string& name, const ToolParams& params) {
  orva_impl::services::RequireIdle(*pimpl->robot, "Tool::Add");
  // Add refuses a name that is already listed; Update and Remove refuse one that is not.
  if (pimpl->exist(name)) {
    throw std::invalid_argument(
        Tagged("Tool::Add", "The specified tool [" + name + "] already exists"));
  }
  pimpl->Send(kAddId, name, params, "Tool::Add");
}

void Tool::Update(const std::string& name, const ToolParams& params) {
  orva_impl::services::RequireIdle(*pimpl->robot, "Tool::Update");
  pimpl->RequireListed(name, "Tool::Update");
  pimpl->Send(kUpdateId, name, params, "Tool::Update");
}

void Tool::Remove(const std::string& name) { pimpl->Remove(name); }

void Tool::Switch(const std::string& name) { pimpl->Switch(name); }

ToolParams Tool::CalibratePayloadParams(bool tool_mounted) {
  constexpr std::string_view kScope = "Tool::CalibratePayloadParams";
  // The calibration drives the robot through its commands; they write nothing of the Robot object
  // itself, only of the shared client behind it.
  Robot& robot = const_cast<Robot&>(*pimpl->robot);
  orva_impl::services::RequireIdle(robot, kScope);
  orva_impl::services::RequireFullConnection(robot, kScope);
  // The mode switch comes after the idle and connection checks, so a refused call leaves the mode
  // unchanged.
  robot.SwitchMode(Mode::NRT_PLAN_EXECUTION);
  orva_impl::services::AwaitMode(robot, Mode::NRT_PLAN_EXECUTION, kScope);
  // tool_mounted selects which of the two plan names runs.
  robot.ExecutePlan(tool_mounted ? kCalibrationWithTool : kCalibrationNoTool, false, true);
  // Waits for the plan to finish before the fault flag and the result are read.
  orva_impl::services::AwaitNotBusy(robot, kScope);
  if (robot.fault()) {
    throw std::runtime_error(Tagged(kScope, "Fault occurred during the calibration"));
  }
  ToolParams result;
  if (!pimpl->rpc().GetCalibratedPayload(result).ok) {
    throw std::runtime_error(Tagged(kScope, "Failed to get the calibration result"));
  }
  // Stop is reached only after a fault-free run and a fetched result.
  robot.Stop();
  return result;
}

}  // namespace orva
}  // namespace ostrel
