/*
 * Contrasts ReadNumbers with ReadLeadingNumbers. ReadNumbers holds only when the text is exactly
 * the asked count of whitespace-separated numbers, while ReadLeadingNumbers counts the numbers
 * parsed from the start.
 */
#include "base/number_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ostrel::base {
namespace {

using ::testing::ElementsAre;

TEST(NumberText, ReadsWholeListsOrLeadingNumbers) {
  struct Case {
    const char* text;
    bool whole;   // exactly three numbers
    int leading;  // numbers read from the start
  };
  const Case cases[] = {
      {"1 2 3", true, 3},    {" 1\t-2.5\n3e-2 ", true, 3}, {"+1 2 +3", true, 3},  {"1 2", false, 2},
      {"1 2 3 4", false, 3}, {"1,2,3", false, 1},          {"1 2 x", false, 2},   {"", false, 0},
      {"1 2 3x", false, 3},  {"1-2 3", false, 3},          {"+-1 2 3", false, 0},
  };
  for (const Case& c : cases) {
    double values[3] = {};
    // "1-2 3" gives three leading numbers (1, -2 and 3) yet is not a whole list, and "+-1 2 3"
    // gives none.
    EXPECT_EQ(ReadNumbers(c.text, values, 3), c.whole) << '"' << c.text << '"';
    EXPECT_EQ(ReadLeadingNumbers(c.text, values, 3), c.leading) << '"' << c.text << '"';
  }
  double values[3] = {};
  ASSERT_TRUE(ReadNumbers(" 1\t-2.5\n3e-2 ", values, 3));
  EXPECT_THAT(values, ElementsAre(1.0, -2.5, 0.03));
}

}  // namespace
}  // namespace ostrel::base
