/*
 * Checks StoiClassic against fixed results. Leading spaces and a plus sign are accepted, and
 * reading stops at the first non-digit, as -17 from " -17x" shows. Values past 2147483647 throw
 * std::out_of_range, and a text not starting with a number throws std::invalid_argument.
 */
#include "base/number_text.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

namespace ostrel::base {
namespace {

enum class Outcome { kValue, kInvalid, kOutOfRange };

TEST(StoiClassic, GivesTheStandardResults) {
  const struct {
    const char* text;
    Outcome outcome;
    int value;
  } cases[] = {
      {"0", Outcome::kValue, 0},
      {"+2", Outcome::kValue, 2},
      {" -17x", Outcome::kValue, -17},
      {"2147483647", Outcome::kValue, 2147483647},
      {"2147483648", Outcome::kOutOfRange, 0},
      {"-99999999999999999999", Outcome::kOutOfRange, 0},
      {"x1", Outcome::kInvalid, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    switch (c.outcome) {
      case Outcome::kValue:
        EXPECT_EQ(StoiClassic(c.text), c.value);
        break;
      case Outcome::kInvalid:
        EXPECT_THROW(StoiClassic(c.text), std::invalid_argument);
        break;
      case Outcome::kOutOfRange:
        EXPECT_THROW(StoiClassic(c.text), std::out_of_range);
        break;
    }
  }
}

}  // namespace
}  // namespace ostrel::base
