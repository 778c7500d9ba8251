#pragma once

// What every stand-in method runs: record the call, then answer as scripted.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/nilo/standin.hpp>

#include "format.hpp"

namespace ostrel {
namespace nilo {

// Short names for the stand-in's own sources; the interface spells the types out.
using RobotPairs = std::vector<std::pair<std::string, std::string>>;
using RobotPtr = std::shared_ptr<ostrel::orva::Robot>;
using DigitalInputs = std::array<bool, kIOPorts>;

namespace standin {

// Records "method(args)" and returns the script of `method`; throws when scripted to.
Reply Enter(const std::string& method, const std::string& args);
// Records without consulting the script (destructors).
void Note(const std::string& text);

template <typename... Args>
Reply Call(const std::string& method, const Args&... args) {
  return Enter(method, Join(args...));
}

std::shared_ptr<ostrel::orva::Robot> RobotAt(std::size_t slot);
void HoldCommands(const void* owner, const std::vector<std::shared_ptr<MotionControlCmds>>& cmds);
void DropCommands(const void* owner);

inline bool Flag(const Reply& r, std::size_t i, bool fallback = false) {
  return i < r.numbers.size() ? r.numbers[i] != 0.0 : fallback;
}
inline double Number(const Reply& r, std::size_t i, double fallback = 0.0) {
  return i < r.numbers.size() ? r.numbers[i] : fallback;
}
inline std::string Text(const Reply& r, std::size_t i, const std::string& fallback = "") {
  return i < r.texts.size() ? r.texts[i] : fallback;
}
template <std::size_t N>
std::array<bool, N> Flags(const Reply& r, std::size_t first) {
  std::array<bool, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    out[i] = Flag(r, first + i);
  }
  return out;
}
// One flag per scripted number, or `count` times `fallback` when nothing is scripted.
std::vector<bool> FlagList(const Reply& r, std::size_t count, bool fallback);
TeleopStatus Status(const Reply& r);

}  // namespace standin
}  // namespace nilo
}  // namespace ostrel
