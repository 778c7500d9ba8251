#pragma once

// The password the Safety tests' own build of the password check is set up for. The build reads
// it from the line below and hands only its digest on (see CMakeLists.txt).

#include <string>

namespace ostrel::orva::testing {

inline const std::string kPassword = "Test-Only-Pa55";

}  // namespace ostrel::orva::testing
