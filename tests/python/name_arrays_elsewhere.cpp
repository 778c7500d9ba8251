// A second translation unit of the name-array test: the arrays' addresses as it sees them.

#include <ostrel/nilo/types.hpp>

#include <array>
#include <string>

std::array<const std::string*, 5> NameArraysElsewhere() {
  using namespace ostrel::nilo;
  return {CoordTypeStr, RoleTypeStr, TeleopIssueCodeStr, TeleopIssueLevelStr, TeleopIssueSideStr};
}
