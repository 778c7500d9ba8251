/*
 * Tests the text form of parameter values in both directions. ValueToString and MapToString write
 * a ParamValue, or a map in name order, as text. StringToValue picks an alternative from the shape
 * of the tokens, and StringsToMap splits "name = value" entries. Round trips are partial: a JPos
 * reads back as doubles and the " : " list separator is not read back. SameValue compares
 * alternatives member by member, and the last test checks number texts under a comma-decimal
 * global locale.
 */
#include <gtest/gtest.h>

#include "thrown.hpp"

#include <clocale>
#include <limits>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/param_text.hpp"

namespace ostrel::orva_impl {

using orva::Coord;
using orva::JPos;
using orva::ParamValue;

namespace {

// Compares the two member vectors, so JPos values can be tested for equality here.
bool Same(const JPos& a, const JPos& b) { return a.q_m == b.q_m && a.q_e == b.q_e; }

bool Same(const Coord& a, const Coord& b) {
  return a.position == b.position && a.orientation == b.orientation && a.ref_frame == b.ref_frame &&
         a.ref_q_m == b.ref_q_m && a.ref_q_e == b.ref_q_e;
}

// Covers alternatives that already have ==, such as int, double and string.
template <typename T>
bool Same(const T& a, const T& b) {
  return a == b;
}

// Compares element by element through Same, so vectors of JPos or Coord use the member-wise
// overloads above.
template <typename T>
bool Same(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!Same(a[i], b[i])) return false;
  }
  return true;
}

::testing::AssertionResult SameValue(const ParamValue& actual, const ParamValue& expected) {
  // An int 5 and a double 5.0 differ here even though their values are equal.
  if (actual.index() != expected.index()) {
    return ::testing::AssertionFailure()
           << "alternative " << actual.index() << ", expected " << expected.index();
  }
  const bool same = std::visit(
      [&expected](const auto& value) {
        // std::get cannot throw here, because both variants were shown to hold the same
        // alternative.
        return Same(value, std::get<std::decay_t<decltype(value)>>(expected));
      },
      actual);
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "same alternative " << actual.index() << ", different contents";
}

// The base text has 8 tokens. ref_q_m adds 7 (15 in all) and ref_q_e adds 6 (21 in all), matching
// the kCoordText names.
Coord MakeCoord(bool ref_q_m, bool ref_q_e) {
  Coord coord;
  coord.position = {0.5, 0, 0.25};
  coord.orientation = {180, 0, -180};
  coord.ref_frame = {"WORLD", "WORLD_ORIGIN"};
  if (ref_q_m) coord.ref_q_m = {1, 2, 3, 4, 5, 6, 7.5};
  if (ref_q_e) coord.ref_q_e = {0, 0, 0, 0, 0, -1};
  return coord;
}

const JPos kJPos{{1, 2, 3, 4, 5, 6, 7}, {0.5, 0, 0, 0, 0, 0}};
const std::string kCoordText8 = "0.5 0 0.25 180 0 -180 WORLD WORLD_ORIGIN";
const std::string kCoordText15 = kCoordText8 + " 1 2 3 4 5 6 7.5";
const std::string kCoordText21 = kCoordText15 + " 0 0 0 0 0 -1";

// Doubles are written with six significant digits and switch to an exponent form outside about
// 1e-4 to 1e6. For example, 0.1234567 becomes "0.123457", 0.00001 becomes "1e-05" and 1234567
// becomes "1.23457e+06". Lists are joined by spaces, JPos and Coord lists by " : ", and every
// empty list is written as "".
TEST(ParamWriterTest, ValueTexts) {
  const struct {
    ParamValue value;
    std::string text;
  } rows[] = {
      {5, "5"},
      {-3, "-3"},
      {std::numeric_limits<int>::min(), "-2147483648"},
      {2.0, "2"},
      {0.1234567, "0.123457"},
      {-0.5, "-0.5"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {1e-7, "1e-07"},
      {123456.0, "123456"},
      {1e6, "1e+06"},
      {1234567.0, "1.23457e+06"},
      {std::string("a b, c = d"), "a b, c = d"},
      {std::string(), ""},
      {kJPos, "1 2 3 4 5 6 7 0.5 0 0 0 0 0"},
      {JPos{}, "0 0 0 0 0 0 0 0 0 0 0 0 0"},
      {MakeCoord(false, false), kCoordText8},
      {MakeCoord(true, false), kCoordText15},
      {MakeCoord(true, true), kCoordText21},
      {std::vector<int>{1, -2}, "1 -2"},
      {std::vector<double>{1, 2}, "1 2"},
      {std::vector<double>{0.1234567, 1e-7}, "0.123457 1e-07"},
      {std::vector<std::string>{"a", "b c"}, "a b c"},
      {std::vector<JPos>{kJPos, JPos{}}, "1 2 3 4 5 6 7 0.5 0 0 0 0 0 : 0 0 0 0 0 0 0 0 0 0 0 0 0"},
      {std::vector<Coord>{MakeCoord(false, false), MakeCoord(true, true)},
       kCoordText8 + " : " + kCoordText21},
      {std::vector<int>{}, ""},
      {std::vector<double>{}, ""},
      {std::vector<std::string>{}, ""},
      {std::vector<JPos>{}, ""},
      {std::vector<Coord>{}, ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ValueToString(row.value), row.text) << "alternative " << row.value.index();
  }
}

// A single bad Coord, including the second element of a list or a value inside a map, fails the
// whole conversion.
TEST(ParamWriterTest, CoordWithExternalReferenceButNoJointReferenceIsRefused) {
  const std::string message =
      "[ostrel::orva::Coord] Struct member [ref_q_m] cannot be empty if [ref_q_e] has values";
  const ParamValue values[] = {
      MakeCoord(false, true),
      std::vector<Coord>{MakeCoord(true, true), MakeCoord(false, true)},
  };
  for (const ParamValue& value : values) {
    EXPECT_EQ(test::ErrorOf<std::invalid_argument>([&] { ValueToString(value); }), message)
        << "alternative " << value.index();
  }
  EXPECT_THROW(MapToString({{"a", 1}, {"b", MakeCoord(false, true)}}), std::invalid_argument);
}

TEST(ParamWriterTest, MapTextIsInByteOrderOfNames) {
  const std::map<std::string, ParamValue> values = {
      {"b", 2.5}, {"c", std::string("text xyz")}, {"a", 1}, {"B", std::vector<int>{}}};
  // Byte order puts "B" (0x42) before "a" (0x61), and an empty list leaves nothing after "= ".
  EXPECT_EQ(MapToString(values), "B = , a = 1, b = 2.5, c = text xyz");
  EXPECT_EQ(MapToString({}), "");
}

// Forces a vector<double>, since a brace list of whole numbers would otherwise form a vector<int>.
std::vector<double> Numbers(std::initializer_list<double> values) { return values; }

TEST(ParamReaderTest, ValueTexts) {
  // Read-back of 21 tokens whose references are all zeros must equal this Coord, whose ref vectors
  // are empty.
  Coord zero_refs = MakeCoord(false, false);
  zero_refs.orientation = {180, 0, 180};
  zero_refs.ref_frame = {"X", "Y"};
  const std::string thirteen_ints = "1 2 3 4 5 6 7 0 0 0 0 0 0";

  const struct {
    std::string text;
    ParamValue value;
  } rows[] = {
      {"5", 5},
      {"-12", -12},
      {"0007", 7},
      {"2147483647", std::numeric_limits<int>::max()},
      {"-2147483648", std::numeric_limits<int>::min()},
      {"5.0", 5.0},
      {"+12", 12.0},
      {"5.", 5.0},
      {".5", 0.5},
      {"-.5e1", -5.0},
      {"1E+2", 100.0},
      {"abc", std::string("abc")},
      {"-", std::string("-")},
      {".", std::string(".")},
      {"1e", std::string("1e")},
      {"inf", std::string("inf")},
      {"nan", std::string("nan")},
      {"0x10", std::string("0x10")},
      {"1,5", std::string("1,5")},
      {"1e400", std::string("1e400")},
      {" \t7\n", 7},
      {"1 2 3", std::vector<int>{1, 2, 3}},
      {"1 2.5", Numbers({1, 2.5})},
      {"2.5 -1", Numbers({2.5, -1})},
      {"0.5 1e-3", Numbers({0.5, 0.001})},
      {"a b", std::vector<std::string>{"a", "b"}},
      {"hello world", std::vector<std::string>{"hello", "world"}},
      {"", std::vector<std::string>{}},
      {" \t\r\n ", std::vector<std::string>{}},
      {"1e400 -1e400", std::vector<std::string>{"1e400", "-1e400"}},
      {thirteen_ints, std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0}},
      {"1 2 3 4 5 6 7 0.5 0 0 0 0 0", Numbers({1, 2, 3, 4, 5, 6, 7, 0.5, 0, 0, 0, 0, 0})},
      {"0.5 0 0.25 180 0 180 X Y 0 0 0 0 0 0 0 0 0 0 0 0 0", zero_refs},
      {kCoordText21, MakeCoord(true, true)},
      {kCoordText21 + "\n" + kCoordText21,
       std::vector<Coord>{MakeCoord(true, true), MakeCoord(true, true)}},
  };
  for (const auto& row : rows) {
    EXPECT_TRUE(SameValue(StringToValue(row.text), row.value)) << '"' << row.text << '"';
  }
}

TEST(ParamReaderTest, RefusedValueTexts) {
  const std::string coord_count =
      "logic_error: [ostrel::orva::Robot::ValuesToCoord] Number of elements is not a mutiple of "
      "kElementsPerCoord";
  // A number where a frame name belongs, in an otherwise valid layout.
  std::string number_as_frame = kCoordText21;
  // Replaces the first "WORLD", the first frame name, with "9".
  number_as_frame.replace(number_as_frame.find("WORLD "), 5, "9");
  const struct {
    std::string text;
    std::string outcome;
  } rows[] = {
      {"2147483648", "out_of_range: stoi"},
      {"-2147483649", "out_of_range: stoi"},
      {"1 99999999999999999999999", "out_of_range: stoi"},
      {"1e-400", "out_of_range: stod"},
      {"abc 2.5 1e-400", "out_of_range: stod"},
      {"a 1", coord_count},
      {"1e400 2", coord_count},
      {kCoordText8, coord_count},
      {kCoordText15, coord_count},
      {kCoordText21 + " x", coord_count},
      // The writer's list separator is itself a token and is not read back.
      {kCoordText21 + " : " + kCoordText21, coord_count},
      {"X " + kCoordText21.substr(kCoordText21.find(' ') + 1), "out_of_range: map::at"},
      {number_as_frame, "out_of_range: map::at"},
      {kCoordText21 + " " + kCoordText15 + " a b c d e f", "out_of_range: map::at"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(test::Outcome([&] { StringToValue(row.text); }), row.outcome)
        << '"' << row.text << '"';
  }
}

TEST(ParamReaderTest, EntriesSplitAtTheFirstEqualsSignAndKeepTheFirstValue) {
  // Nine entries give eight names, because the second "x" is dropped and the first value 5 stays.
  // A parse error in any entry fails the whole call.
  const auto values = StringsToMap({"x = 5", "y = 7.0", "x = abc", "s = hello world", "name=1",
                                    "novalue", "=5", "e = ", "k = a=b"});
  ASSERT_EQ(values.size(), 8u);
  EXPECT_TRUE(SameValue(values.at("x"), 5));
  EXPECT_TRUE(SameValue(values.at("y"), 7.0));
  EXPECT_TRUE(SameValue(values.at("s"), std::vector<std::string>{"hello", "world"}));
  // The character before '=' is dropped whatever it is.
  EXPECT_TRUE(SameValue(values.at("nam"), 1));
  EXPECT_TRUE(SameValue(values.at("novalue"), std::string("novalue")));
  EXPECT_TRUE(SameValue(values.at("=5"), 5));
  EXPECT_TRUE(SameValue(values.at("e"), std::vector<std::string>{}));
  // Only the first '=' splits, so the rest of the text, including "a=b", is the value.
  EXPECT_TRUE(SameValue(values.at("k"), std::string("a=b")));

  EXPECT_TRUE(StringsToMap({}).empty());
  EXPECT_THROW(StringsToMap({"a = 1", "b = 2147483648"}), std::out_of_range);
}

TEST(ParamReaderTest, WrittenMapReadsBack) {
  const std::map<std::string, ParamValue> written = {
      {"count", 3}, {"scale", 0.25}, {"pose", MakeCoord(true, true)}, {"q", kJPos}};
  std::vector<std::string> entries;
  const std::string text = MapToString(written);
  // start <= size lets a final entry be taken, and end becomes size when no ", " remains. The
  // split works only because no written value contains ", ".
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find(", ", start), text.size());
    entries.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  const auto read = StringsToMap(entries);
  ASSERT_EQ(read.size(), 4u);
  EXPECT_TRUE(SameValue(read.at("count"), 3));
  EXPECT_TRUE(SameValue(read.at("scale"), 0.25));
  EXPECT_TRUE(SameValue(read.at("pose"), MakeCoord(true, true)));
  // A joint position comes back as plain numbers.
  EXPECT_TRUE(SameValue(read.at("q"), Numbers({1, 2, 3, 4, 5, 6, 7, 0.5, 0, 0, 0, 0, 0})));
}

// Decimal comma and digit grouping, as a German or French locale has them.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// Both the C++ global locale and the C locale are saved. A named locale switches both, while the
// facet-only fallback has no name and changes only C++ streams.
TEST(ParamTextLocaleTest, NumberTextsIgnoreTheGlobalLocale) {
  const std::locale previous_cpp = std::locale();
  const std::string previous_c = std::setlocale(LC_ALL, nullptr);
  // Prefer a real comma locale, which also switches the C library's number functions.
  bool named = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    try {
      std::locale::global(std::locale(name));
      named = true;
      break;
    } catch (const std::runtime_error&) {
    }
  }
  if (!named) std::locale::global(std::locale(std::locale::classic(), new CommaPunct));

  const std::string double_text = ValueToString(1234.5);
  const std::string list_text = ValueToString(std::vector<double>{0.25, 1234567.0});
  const std::string int_text = ValueToString(1234567);
  const std::string jpos_display = kJPos.str();
  const ParamValue read = StringToValue("2.5 1234.5");
  const ParamValue comma = StringToValue("2,5");

  // Every result is captured before the locales are restored, so no expectation runs under the
  // comma locale.
  std::locale::global(previous_cpp);
  std::setlocale(LC_ALL, previous_c.c_str());

  EXPECT_EQ(double_text, "1234.5");
  EXPECT_EQ(list_text, "0.25 1.23457e+06");
  EXPECT_EQ(int_text, "1234567");
  // str() uses three fixed decimals, unlike ValueToString's six significant digits.
  EXPECT_EQ(jpos_display,
            "1.000 2.000 3.000 4.000 5.000 6.000 7.000 0.500 0.000 0.000 0.000 0.000 0.000");
  EXPECT_TRUE(SameValue(read, Numbers({2.5, 1234.5})));
  // Under the comma locale, "2,5" still stays a string and is not read as 2.5.
  EXPECT_TRUE(SameValue(comma, std::string("2,5")));
}

}  // namespace
}  // namespace ostrel::orva_impl
