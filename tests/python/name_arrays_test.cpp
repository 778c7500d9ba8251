// The teleoperation interface's name arrays exist once: every translation unit, and the inline
// GetCoordType compiled into any of them, reads the same array.

#include <gtest/gtest.h>

#include <ostrel/nilo/types.hpp>

#include <array>
#include <string>

std::array<const std::string*, 5> NameArraysElsewhere();

namespace {

using namespace ostrel::nilo;

TEST(NameArrays, AreSharedByEveryTranslationUnit) {
  const std::array<const std::string*, 5> here = {CoordTypeStr, RoleTypeStr, TeleopIssueCodeStr,
                                                  TeleopIssueLevelStr, TeleopIssueSideStr};
  EXPECT_EQ(NameArraysElsewhere(), here);
}

}  // namespace
