/*
 * Checks serial-number handling: `NormalizeSerial` turns the single separator (`-`, `_`, or `-`
 * with spaces) into `-`, and `RobotModelOf` maps the text before it to a model index whose entry
 * in `kRobotModelNames` is that same text. Bad separators raise `invalid_argument` and unknown
 * prefixes raise `logic_error`, each with the exact message compared here through `test::ErrorOf`.
 */
#include "api/robot_model.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "thrown.hpp"

namespace ostrel::orva_impl {
namespace {

// Underscore and " - " forms normalise to the hyphen form; each row also gives the model index
// expected for the prefix.
TEST(RobotSerial, ValidSerialsNormaliseAndNameTheirModel) {
  const struct {
    const char* serial;
    const char* normalized;
    int model;
  } cases[] = {
      {"Talvo4s-XYZ01", "Talvo4s-XYZ01", 2},   {"Talvo4s_XYZ01", "Talvo4s-XYZ01", 2},
      {"Talvo4s - XYZ01", "Talvo4s-XYZ01", 2}, {"Talvo4-A", "Talvo4-A", 1},
      {"Talvo4sR-1", "Talvo4sR-1", 4},         {"Talvo10R_9", "Talvo10R-9", 8},
      {"Ombrine-1", "Ombrine-1", 9},           {"CorvaneL-1", "CorvaneL-1", 10},
      {"CorvaneH-1", "CorvaneH-1", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    const std::string normalized = NormalizeSerial(c.serial);
    EXPECT_EQ(normalized, c.normalized);
    EXPECT_EQ(RobotModelOf(normalized), c.model);
    // The name table and the model index agree: the entry at the index equals the normalised text
    // before the hyphen.
    EXPECT_EQ(kRobotModelNames[c.model], normalized.substr(0, normalized.find('-')));
  }
}

TEST(RobotSerial, SerialWithoutExactlyOneSeparatorIsRefused) {
  // No separator, two separators (even of mixed kinds or doubled underscores) and the empty string
  // are all refused by `NormalizeSerial` itself.
  for (const char* serial : {"Talvo4sXYZ01", "Talvo4s-XY-01", "Talvo4s_XY-01", "Talvo4s__1", ""}) {
    EXPECT_EQ(test::ErrorOf<std::invalid_argument>([&] { NormalizeSerial(serial); }),
              std::string("[ostrel::orva::Robot] Format of the provided robot serial number [") +
                  serial + "] is invalid");
  }
}

// Prefix matching is case sensitive, so `talvo4s` and `Talvo4S` are refused; "-XYZ01" passes
// normalisation with an empty prefix and fails at the model lookup.
TEST(RobotSerial, UnknownModelPrefixIsRefused) {
  const struct {
    const char* serial;
    const char* prefix;
  } cases[] = {{"talvo4s-XYZ01", "talvo4s"},
               {"Unknown-XYZ01", "Unknown"},
               {"-XYZ01", ""},
               {"Talvo4S-1", "Talvo4S"}};
  for (const auto& c : cases) {
    EXPECT_EQ(test::ErrorOf<std::logic_error>([&] { RobotModelOf(NormalizeSerial(c.serial)); }),
              std::string("[ostrel::orva::Robot] Robot model [") + c.prefix + "] is not supported");
  }
}

}  // namespace
}  // namespace ostrel::orva_impl
