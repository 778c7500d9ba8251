/*
 * Checks that ReadJointOrigin returns the first three numbers of each xyz and rpy attribute
 * present. When either attribute has fewer than three, it must return nothing and add one WARN
 * line naming joint j. Each case wraps its origin text in a joint element, parses it with tinyxml2
 * and compares the WARN count before and after the call, so warnings left by earlier cases do not
 * matter.
 */
#include "model/urdf_origin.hpp"

#include <gtest/gtest.h>

#include "logger/logger.hpp"

namespace ostrel::orva_impl::rigid {
namespace {

using middleware2::Logger;

// Counts over the whole history, which grows from case to case, so only the difference between two
// calls means anything.
std::size_t WarnCount() {
  std::size_t count = 0;
  for (const auto& record : Logger::Instance().History()) {
    if (record.level == middleware2::log_level::WARN) ++count;
  }
  return count;
}

TEST(UrdfOrigin, ReadsThreeNumbersOrSkipsTheJointWithAWarning) {
  struct Case {
    const char* origin;  // inside the joint element
    bool read;
    std::optional<Eigen::Vector3d> xyz, rpy;
    const char* warning;  // the WARN line, or nullptr
  };
  // Without an origin element nothing is read, while an empty origin reads with both vectors
  // absent; a fourth number is ignored and commas do not separate numbers.
  const Case cases[] = {
      {"", false, {}, {}, nullptr},
      {"<origin/>", true, {}, {}, nullptr},
      {"<origin xyz=\"0 0 0.155\" rpy=\" 1\t-2 3e-1 \"/>", true, Eigen::Vector3d(0, 0, 0.155),
       Eigen::Vector3d(1, -2, 0.3), nullptr},
      {"<origin xyz=\"0.1 0.2 0.3 0.4\"/>", true, Eigen::Vector3d(0.1, 0.2, 0.3), {}, nullptr},
      {"<origin xyz=\"0 0\" rpy=\"0 0 0\"/>",
       false,
       {},
       {},
       "[ostrel::orva::Model::SyncKinematicsYAML] Skipped joint [j]: attribute [xyz] of its "
       "origin holds fewer than three numbers"},
      {"<origin xyz=\"0 0 0\" rpy=\"1,2,3\"/>",
       false,
       {},
       {},
       "[ostrel::orva::Model::SyncKinematicsYAML] Skipped joint [j]: attribute [rpy] of its "
       "origin holds fewer than three numbers"},
  };
  for (const Case& c : cases) {
    tinyxml2::XMLDocument document;
    const std::string text = std::string("<joint name=\"j\">") + c.origin + "</joint>";
    ASSERT_EQ(document.Parse(text.c_str()), tinyxml2::XML_SUCCESS);
    const std::size_t warnings = WarnCount();
    const std::optional<JointOrigin> origin = ReadJointOrigin(*document.RootElement());
    ASSERT_EQ(origin.has_value(), c.read) << c.origin;
    if (origin) {
      EXPECT_EQ(origin->xyz, c.xyz) << c.origin;
      EXPECT_EQ(origin->rpy, c.rpy) << c.origin;
    }
    if (c.warning == nullptr) {
      EXPECT_EQ(WarnCount(), warnings) << c.origin;
    } else {
      ASSERT_EQ(WarnCount(), warnings + 1) << c.origin;
      EXPECT_EQ(Logger::Instance().History().back().text, c.warning);
    }
  }
}

}  // namespace
}  // namespace ostrel::orva_impl::rigid
