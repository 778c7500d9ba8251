#pragma once

// The teleoperation library's interface, as the module uses it. Only the items that interface
// publishes are named here: its classes, records, record fields, constants, name arrays and
// free functions. Enumerator names, the name of a record's mutex and any type aliases are the
// library's own choice, so they are never spelt out.

#include <ostrel/nilo/cartesian_teleop.hpp>
#include <ostrel/nilo/device_teleop.hpp>
#include <ostrel/nilo/gripper_remote_control.hpp>
#include <ostrel/nilo/joint_teleop.hpp>
#include <ostrel/nilo/types.hpp>

#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel {
namespace teleop {

using SerialPairs = std::vector<std::pair<std::string, std::string>>;
using Strings = std::vector<std::string>;

// The member of `E` whose value is `value`.
template <typename E>
constexpr E Enumerator(std::underlying_type_t<E> value) {
  return static_cast<E>(value);
}

// The mutex of a device command: its last member, after pose, velocity and acceleration.
inline std::mutex& CommandMutex(nilo::MotionControlCmds& cmds) {
  [[maybe_unused]] auto& [pose, velocity, acceleration, mutex] = cmds;
  return mutex;
}

}  // namespace teleop
}  // namespace ostrel
