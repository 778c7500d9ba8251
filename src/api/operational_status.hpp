#pragma once

#include <cstdint>

#include <ostrel/orva/data.hpp>

namespace ostrel {
namespace orva_impl {

// The client's reading of the safety-controller state and system state of the basic stream.
orva::OperationalStatus ToOperationalStatus(std::int16_t safety_state, std::uint16_t system_state,
                                            bool estop_pressed);

inline bool IsOperational(orva::OperationalStatus s) {
  return s == orva::OperationalStatus::READY || s == orva::OperationalStatus::IN_REDUCED_STATE;
}

}  // namespace orva_impl
}  // namespace ostrel
