// The locale-proof number texts against the standard library's own results in the C locale,
// which is what they must reproduce whatever locale the application installs.
#include "base/number_text.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "thrown.hpp"

namespace ostrel::base {
namespace {

// The values cover signed zero, values near the six-significant-digit rounding edge, the 1e6
// switch to exponent form, a subnormal, the largest magnitudes, infinities and NaN.
const double kNumbers[] = {0.0,
                           -0.0,
                           1.0,
                           -3.0,
                           0.1234567,
                           0.1234565,
                           2.0005,
                           -0.0001,
                           0.0001,
                           0.00001,
                           1e-7,
                           999999.0,
                           999999.5,
                           1e6,
                           1234567.0,
                           123456.75,
                           1e-310,
                           1e308,
                           -1.7976931348623157e308,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};

TEST(NumberText, GeneralFormIsWhatADefaultStreamWrites) {
  for (const double value : kNumbers) {
    std::ostringstream stream;
    // Imbuing the classic locale makes the reference independent of any global locale the process
    // installs.
    stream.imbue(std::locale::classic());
    stream << value;
    std::string text;
    AppendGeneral(text, value);
    EXPECT_EQ(text, stream.str()) << value;
  }
}

TEST(NumberText, FixedFormIsPrintfFixed) {
  for (const int decimals : {0, 1, 3, 17}) {
    for (const double value : kNumbers) {
      // The buffer has room for -1.79e308 written with 17 decimals, which takes 328 characters.
      char expected[400];
      std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
      // Starting from "x" checks that AppendFixed appends rather than replaces.
      std::string text = "x";
      AppendFixed(text, value, decimals);
      EXPECT_EQ(text, std::string("x") + expected) << value << " with " << decimals;
    }
  }
}

// What std::stod does with a text: its value and the count of characters used, or the
// exception it throws, type and text.
struct StodResult {
  double value = 0.0;
  std::size_t used = 0;
  std::string outcome;
};

template <typename F>
StodResult Convert(F convert, const std::string& text) {
  StodResult result;
  // On a throw, value and used keep their zero defaults and only the outcome text is compared.
  result.outcome = test::Outcome([&] { result.value = convert(text, &result.used); });
  return result;
}

// The texts cover signs, leading spaces, trailing junk, hex, inf and nan, overflow, underflow, a
// subnormal, empty and blank text, and a comma, which the C locale does not read as a decimal
// point.
TEST(NumberText, StodClassicGivesTheResultsOfStod) {
  for (const char* text : {"80.5", "+80.5", "  -2.5e3x", ".5", "5.", "0x10", "inf", "-nan", "1e400",
                           "-1e400", "1e-400", "1e-310", "", " ", "fast", "+", "1,5", "e5"}) {
    SCOPED_TRACE(text);
    const StodResult expected =
        Convert([](const std::string& t, std::size_t* pos) { return std::stod(t, pos); }, text);
    const StodResult actual =
        Convert([](const std::string& t, std::size_t* pos) { return StodClassic(t, pos); }, text);
    EXPECT_EQ(actual.outcome, expected.outcome);
    // Value and count are compared only on success. NaN is matched with isnan, since NaN never
    // equals itself.
    if (expected.outcome == "ok") {
      EXPECT_EQ(actual.used, expected.used);
      if (std::isnan(expected.value)) {
        EXPECT_TRUE(std::isnan(actual.value));
      } else {
        EXPECT_EQ(actual.value, expected.value);
      }
    }
  }
}

}  // namespace
}  // namespace ostrel::base
