#pragma once

// State checks and request sending shared by the Robot commands. Texts are built only when a
// check fails, so the real-time commands allocate nothing on success.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <ostrel/orva/data.hpp>

#include "api/robot_impl.hpp"

namespace ostrel {
namespace orva_impl {

using orva::Mode;
using orva::Robot;

// The mode field of the latest real-time states sample.
inline std::int16_t CurrentMode(const Robot::Impl& impl) {
  return impl.client->rt_states_sub.mode();
}

inline bool ModeIsOneOf(std::int16_t mode, std::initializer_list<Mode> accepted) {
  for (const Mode m : accepted) {
    if (mode == static_cast<std::int16_t>(m)) return true;
  }
  return false;
}

// std::runtime_error tag + " Robot is not operational: " + status text unless operational.
void RequireOperational(const Robot::Impl& impl, const char* method);

// std::logic_error tag + " Robot is not in an applicable control mode" unless `mode` is
// accepted.
void RequireMode(std::int16_t mode, const char* method, std::initializer_list<Mode> accepted);

// std::logic_error tag + " Robot is not in IDLE mode" unless the current mode is IDLE.
void RequireIdle(const Robot::Impl& impl, const char* method);

// Sends one operations request; a failed one raises std::runtime_error `failure_text`, or
// tag + " Failed to deliver the request" when it is empty.
void SendRequest(Robot::Impl& impl, const char* method, std::uint16_t cmd_id,
                 const std::vector<std::int32_t>& ints = {}, const std::vector<float>& floats = {},
                 const std::vector<std::string>& strings = {}, const std::string& text = {},
                 const std::string& failure_text = {});

// Sleeps for whole milliseconds; a signal does not cut the sleep short.
void SleepMs(int ms);

}  // namespace orva_impl
}  // namespace ostrel
