/*
 * Implements the Gripper service on top of a Device: one gripper may be enabled at a time, and its
 * name and parameter ranges are stored in the Impl. Motion commands are range-checked against
 * those parameters and sent as device commands to that gripper, and Device exceptions are rethrown
 * with gripper texts under the calling method's scope. A recursive mutex serializes Enable,
 * Disable, the commands and params(), while states() reads the real-time subscription without it.
 */
#include <ostrel/orva/gripper.hpp>

#include <mutex>
#include <stdexcept>
#include <string>
#include <variant>

#include <ostrel/orva/device.hpp>

#include "service_base/service_support.hpp"
#include "services/gripper_range.hpp"

namespace ostrel {
namespace orva {

using orva_impl::services::Tagged;

namespace {

// Keys of the command maps; encoding appends each key's type tag.
const std::string kIsInit = "isInit";
const std::string kTargetWidth = "targetWidth";
const std::string kTargetVel = "targetVel";
const std::string kTargetForce = "targetForce";

// One input to check: its value, its bounds, and the parameter name shown in the error text.
struct Range {
  double value;
  double lo;
  double hi;
  const char* name;
};

}  // namespace

class Gripper::Impl {
 public:
  // The Device comes first, so a bad Robot is reported with the Device's texts.
  explicit Impl(const Robot& robot) : device(robot) {
    client = orva_impl::services::AcquireClient(robot, "Gripper");
  }
  virtual ~Impl() = default;

  void RequireEnabled(std::string_view scope) const {
    if (enabled_name.empty()) throw std::logic_error(Tagged(scope, "No gripper enabled"));
  }

  // All inputs are checked before any is adjusted, and the first refusal is reported.
  template <std::size_t N>
  static void CheckRanges(std::string_view scope, const Range (&ranges)[N]) {
    for (const Range& r : ranges) {
      if (!orva_impl::services::InGripperRange(r.value, r.lo, r.hi)) {
        throw std::invalid_argument(Tagged(
            scope, std::string("Input parameter [") + r.name + "] is outside the valid range"));
      }
    }
  }

  // invalid_argument derives from logic_error, so its clause must come first to keep its own text;
  // a runtime_error from Device::Command, such as a failed delivery, becomes the not-delivered
  // text.
  void SendCommand(std::string_view scope, const DeviceCommands& commands) {
    try {
      device.Command(enabled_name, commands);
    } catch (const std::invalid_argument&) {
      throw std::invalid_argument(Tagged(scope, "Gripper [" + enabled_name + "] does not exist"));
    } catch (const std::logic_error&) {
      throw std::logic_error(Tagged(scope, "Gripper [" + enabled_name + "] is not enabled yet"));
    } catch (const std::runtime_error&) {
      orva_impl::services::ThrowNotDelivered(scope);
    }
  }

  void ReadParams(const DeviceParams& device_params) {
    const auto read = [&](const std::string& key, double& field) {
      const auto it = device_params.find(key);
      // A key that is missing, or present with a non-double value, is a parse failure; for example
      // maxWidth sent as int is refused.
      const double* value = it == device_params.end() ? nullptr : std::get_if<double>(&it->second);
      if (value == nullptr) {
        throw std::runtime_error(Tagged("Gripper::Enable", "Failed to parse gripper parameters"));
      }
      field = *value;
    };
    // Fields are filled in this order, so a failure part way leaves the earlier ones set and the
    // later ones unchanged.
    read("maxWidth", params.max_width);
    read("minWidth", params.min_width);
    read("maxForce", params.max_force);
    read("minForce", params.min_force);
    read("maxVel", params.max_vel);
    read("minVel", params.min_vel);
  }

  std::shared_ptr<orva_impl::OrvaClient> client;
  Device device;
  std::string enabled_name;
  GripperParams params;
  mutable std::recursive_mutex mutex;
};

Gripper::Gripper(const Robot& robot) : pimpl(std::make_unique<Impl>(robot)) {}

Gripper::~Gripper() = default;

void Gripper::Enable(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(pimpl->mutex);
  // A second Enable is refused while one is enabled, even for the same name.
  if (!pimpl->enabled_name.empty()) {
    throw std::logic_error(Tagged("Gripper::Enable", "Gripper [" + pimpl->enabled_name +
                                                         "] is currently enabled and needs to be "
                                                         "disabled before another gripper can be "
                                                         "enabled"));
  }
  // Device::Enable reports an unlisted name as invalid_argument and a failed send as
  // runtime_error; each is rethrown with a gripper text.
  try {
    pimpl->device.Enable(name);
  } catch (const std::invalid_argument&) {
    throw std::invalid_argument(
        Tagged("Gripper::Enable", "The specified gripper [" + name + "] does not exist"));
  } catch (const std::runtime_error&) {
    orva_impl::services::ThrowNotDelivered("Gripper::Enable");
  }
  // From here on the gripper counts as enabled, even if its parameters cannot be read.
  pimpl->enabled_name = name;
  DeviceParams device_params;
  try {
    device_params = pimpl->device.params(name);
  } catch (const std::runtime_error&) {
    throw std::runtime_error(Tagged("Gripper::Enable", "Failed to fetch gripper parameters"));
  }
  // If the parameter fetch threw, this line was not reached: the gripper stays enabled with its
  // previous params. If ReadParams throws next, params holds the name with only partly read
  // ranges.
  pimpl->params.name = name;
  pimpl->ReadParams(device_params);
}

void Gripper::Disable() {
  std::lock_guard<std::recursive_mutex> lock(pimpl->mutex);
  pimpl->RequireEnabled("Gripper::Disable");
  try {
    pimpl->device.Disable(pimpl->enabled_name);
  } catch (const std::invalid_argument&) {
    throw std::invalid_argument(
        Tagged("Gripper::Disable", "Gripper [" + pimpl->enabled_name + "] does not exist"));
  } catch (const std::runtime_error&) {
    orva_impl::services::ThrowNotDelivered("Gripper::Disable");
  }
  // Cleared only after the disable was delivered; if it fails, this object still treats the
  // gripper as enabled.
  pimpl->enabled_name.clear();
  pimpl->params = GripperParams();
}

void Gripper::Init() {
  std::lock_guard<std::recursive_mutex> lock(pimpl->mutex);
  pimpl->RequireEnabled("Gripper::Init");
  pimpl->SendCommand("Gripper::Init", {{kIsInit, true}});
}

void Gripper::Grasp(double force) {
  std::lock_guard<std::recursive_mutex> lock(pimpl->mutex);
  pimpl->RequireEnabled("Gripper::Grasp");
  const GripperParams& p = pimpl->params;
  // What is sent is PullInsideGripperRange of the force, not the checked input itself.
  Impl::CheckRanges("Gripper::Grasp", {{force, p.min_force, p.max_force, "force"}});
  pimpl->SendCommand("Gripper::Grasp", {{kTargetForce, orva_impl::services::PullInsideGripperRange(
                                                           force, p.min_force, p.max_force)}});
}

void Gripper::Move(double width, double velocity, double force_limit) {
  std::lock_guard<std::recursive_mutex> lock(pimpl->mutex);
  pimpl->RequireEnabled("Gripper::Move");
  const GripperParams& p = pimpl->params;
  // The inputs are checked in the order width, velocity, force_limit, and the first one out of
  // range is named.
  Impl::CheckRanges("Gripper::Move", {{width, p.min_width, p.max_width, "width"},
                                      {velocity, p.min_vel, p.max_vel, "velocity"},
                                      {force_limit, p.min_force, p.max_force, "force_limit"}});
  pimpl->SendCommand(
      "Gripper::Move",
      {{kTargetWidth, orva_impl::services::PullInsideGripperRange(width, p.min_width, p.max_width)},
       {kTargetVel, orva_impl::services::PullInsideGripperRange(velocity, p.min_vel, p.max_vel)},
       {kTargetForce,
        orva_impl::services::PullInsideGripperRange(force_limit, p.min_force, p.max_force)}});
}

void Gripper::Stop() {
  std::lock_guard<std::recursive_mutex> lock(pimpl->mutex);
  pimpl->RequireEnabled("Gripper::Stop");
  // Told to move to where they are, at the slowest allowed velocity.
  const double width = states().width;
  // Only width and velocity are sent, with no force. The velocity is the stored minimum plus
  // kGripperMargin and does not pass through CheckRanges.
  pimpl->SendCommand("Gripper::Stop",
                     {{kTargetWidth, width},
                      {kTargetVel, pimpl->params.min_vel + orva_impl::services::kGripperMargin}});
}

// Takes no lock and needs no enabled gripper; it returns the subscription's latest gripper states.
GripperStates Gripper::states() const { return pimpl->client->rt_states_sub.gripper_states(); }

GripperParams Gripper::params() const {
  std::lock_guard<std::recursive_mutex> lock(pimpl->mutex);
  // The copy is taken under the lock, so it never mixes fields from before and after an Enable or
  // Disable on another thread.
  return pimpl->params;
}

}  // namespace orva
}  // namespace ostrel
