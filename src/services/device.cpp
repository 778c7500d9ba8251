/*
 * Implements the Device service: construction takes the shared client and fetches the device name
 * list once, and every later name check uses that cached list rather than asking the robot again.
 * State and parameter queries go over the operations RPC, while Enable, Disable and Command send
 * commands with the ids defined here, each after checking that the name is listed.
 */
#include <ostrel/orva/device.hpp>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "service_base/service_support.hpp"
#include "services/device_command.hpp"

namespace ostrel {
namespace orva {

using orva_impl::services::Tagged;

namespace {
constexpr std::uint16_t kListId = 40;
constexpr std::uint16_t kEnableId = 41;
constexpr std::uint16_t kCommandId = 42;
}  // namespace

class Device::Impl {
 public:
  explicit Impl(const Robot& robot) : client(orva_impl::services::AcquireClient(robot, "Device")) {
    // A failed list reply makes construction throw, so a constructed Device always holds the list
    // as it was at creation; RequireListed refuses a device added on the robot later.
    if (!client->operations_rpc.GetStringList(kListId, names).ok) {
      throw std::runtime_error(Tagged("Device", "Failed to initialize device list"));
    }
  }
  virtual ~Impl() = default;

  void RequireListed(const std::string& name, std::string_view scope) const {
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      throw std::invalid_argument(
          Tagged(scope, "The specified device [" + name + "] does not exist"));
    }
  }

  // One state query returns both flags, and want_enabled picks which one is returned: true for
  // enabled(), false for connected(). A listed name that the robot does not answer for throws the
  // no-reply text.
  bool State(const std::string& name, std::string_view scope, bool want_enabled) const {
    RequireListed(name, scope);
    bool is_enabled = false;
    bool is_connected = false;
    if (!client->operations_rpc.GetDeviceState(name, is_enabled, is_connected).ok) {
      orva_impl::services::ThrowNoReply(scope);
    }
    return want_enabled ? is_enabled : is_connected;
  }

  void SetEnabled(const std::string& name, std::string_view scope, bool enable) {
    RequireListed(name, scope);
    // The enable flag travels as one int, 1 or 0, with empty float and string containers.
    if (!client->operations_rpc.SendCommand(kEnableId, name, {enable ? 1 : 0}, {}, {}).ok) {
      orva_impl::services::ThrowNotDelivered(scope);
    }
  }

  std::shared_ptr<orva_impl::OrvaClient> client;
  std::vector<std::string> names;
};

Device::Device(const Robot& robot) : pimpl(std::make_unique<Impl>(robot)) {}

Device::~Device() = default;

std::vector<std::string> Device::list() const { return pimpl->names; }

// Unlike the other name checks, exist answers from the cached list and never throws for an unknown
// name.
bool Device::exist(const std::string& name) const {
  return std::find(pimpl->names.begin(), pimpl->names.end(), name) != pimpl->names.end();
}

bool Device::enabled(const std::string& name) const {
  return pimpl->State(name, "Device::enabled", true);
}

bool Device::connected(const std::string& name) const {
  return pimpl->State(name, "Device::connected", false);
}

void Device::Enable(const std::string& name) { pimpl->SetEnabled(name, "Device::Enable", true); }

void Device::Disable(const std::string& name) { pimpl->SetEnabled(name, "Device::Disable", false); }

DeviceParams Device::params(const std::string& name) const {
  pimpl->RequireListed(name, "Device::params");
  DeviceParams params;
  // A failed parameter query throws the not-delivered text, where State throws the no-reply text.
  if (!pimpl->client->operations_rpc.GetDeviceParams(name, params).ok) {
    orva_impl::services::ThrowNotDelivered("Device::params");
  }
  return params;
}

void Device::Command(const std::string& name, const DeviceCommands& commands) {
  pimpl->RequireListed(name, "Device::Command");
  const orva_impl::services::EncodedDeviceCommand encoded =
      orva_impl::services::EncodeDeviceCommand(commands);
  if (!pimpl->client->operations_rpc
           .SendCommand(kCommandId, name, encoded.ints, encoded.floats, encoded.strings)
           .ok) {
    orva_impl::services::ThrowNotDelivered("Device::Command");
  }
}

}  // namespace orva
}  // namespace ostrel
