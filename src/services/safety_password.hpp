#pragma once

// The access password of Safety is a build setting, never a text in the source.

#include <string_view>

namespace ostrel {
namespace orva {
namespace services {

// Compares in time that depends only on the length of `given`. An empty `expected` (no password
// set for the build) matches nothing.
bool PasswordMatches(std::string_view given, std::string_view expected);

// Against the password this library was built with.
bool SafetyPasswordAccepted(std::string_view given);

}  // namespace services
}  // namespace orva
}  // namespace ostrel
