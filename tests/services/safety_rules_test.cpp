// Safety limits known without a robot: defaults per model, limits in force, setter checks and the
// password comparison.
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "thrown.hpp"

#include "services/safety_limits.hpp"
#include "services/safety_password.hpp"

namespace ostrel::orva_impl::services {

using orva::RobotInfo;
using orva::SafetyLimits;

namespace {

// Written out to full double precision; the exact EXPECT_EQ checks below rely on degrees / 180 *
// kPi giving the same double each time it is computed.
constexpr double kPi = 3.141592653589793;
// Quiet NaN fails every ordered comparison, so the setter cases use it to show that range checks
// refuse it rather than let it pass.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Divides before multiplying, the same order as the inline expressions in the first test, so both
// give identical doubles; e.g. Rad(-55) is -55 / 180 * kPi, about -0.95993.
double Rad(double degrees) { return degrees / 180 * kPi; }

// `error` empty: the call must pass; otherwise it must throw std::invalid_argument with that text.
void ExpectOutcome(const std::string& error, const std::function<void()>& call) {
  // Compares the whole rendered outcome as one string, so a wrong exception type and a wrong
  // message both fail with the full text shown.
  EXPECT_EQ(test::Outcome(call), error.empty() ? "ok" : "invalid_argument: " + error);
}

// Takes the vector by value, so each case gets its own copy with one entry replaced; i must be in
// range, as operator[] does no bounds check.
std::vector<double> With(std::vector<double> values, std::size_t i, double x) {
  values[i] = x;
  return values;
}

// Models 1 to 5 must give the same spot values, as must 6 to 8; model 9 has its own three-entry
// table and every other number has none.
TEST(SafetyDefaultsTest, ModelTablesInRadians) {
  for (int model = 1; model <= 5; ++model) {
    SCOPED_TRACE(model);
    const auto limits = DefaultSafetyLimits(model);
    ASSERT_TRUE(limits.has_value());
    // Asserted first so the reads of index 0 and index 5 below stay in bounds.
    ASSERT_EQ(limits->q_min.size(), 7u);
    // EXPECT_EQ pins the exact expression, and the EXPECT_NEAR below anchors it to a plain number,
    // so a change made the same way on both sides is still caught: -162.5 / 180 * pi is about
    // -2.83616.
    EXPECT_EQ(limits->q_min[0], -162.5 / 180 * kPi);
    EXPECT_NEAR(limits->q_min[0], -2.83616, 1e-5);
    EXPECT_EQ(limits->q_max[5], 262.5 / 180 * kPi);
    EXPECT_EQ(limits->dq_max_normal[4], 290.0 / 180 * kPi);
    // The reduced speed is one value repeated for all seven entries.
    EXPECT_EQ(limits->dq_max_reduced, std::vector<double>(7, 75.0 / 180 * kPi));
    EXPECT_NEAR(limits->dq_max_reduced[0], 1.30900, 1e-5);
  }
  for (int model = 6; model <= 8; ++model) {
    SCOPED_TRACE(model);
    const auto limits = DefaultSafetyLimits(model);
    ASSERT_TRUE(limits.has_value());
    EXPECT_EQ(limits->q_min[1], Rad(-155.5));
    EXPECT_EQ(limits->q_max[3], Rad(157.5));
    EXPECT_EQ(limits->dq_max_normal[0], Rad(110));
  }
  // Three entries per vector here, against seven for models 1 to 8.
  const auto ombrine = DefaultSafetyLimits(9);
  ASSERT_TRUE(ombrine.has_value());
  EXPECT_EQ(ombrine->q_min, std::vector<double>(3, Rad(-55)));
  EXPECT_EQ(ombrine->q_max, std::vector<double>(3, Rad(68.5)));
  EXPECT_EQ(ombrine->dq_max_normal, std::vector<double>(3, Rad(200.5)));
  EXPECT_EQ(ombrine->dq_max_reduced, std::vector<double>(3, Rad(160.4)));
  // Zero, negative and above-nine model numbers all give an empty optional rather than throwing.
  for (int model : {-1, 0, 10, 11, 12}) EXPECT_FALSE(DefaultSafetyLimits(model)) << model;
}

// Only the last DoF_m entries of each RobotInfo vector are reported, so the leading extra entry is
// dropped; positions widen by 0.0436332 on each side and speeds grow by 0.174533.
TEST(SafetyCurrentLimitsTest, WidensAndReportsOnlyTheStateInForce) {
  RobotInfo info;
  info.DoF_m = 2;
  info.q_min = {-9.0, -1.0, -2.0};  // one external axis first
  info.q_max = {9.0, 1.0, 2.0};
  info.dq_max = {5.0, 3.0, 4.0};

  // Safety state 12 fills dq_max_normal and leaves dq_max_reduced empty; e.g. dq_max {5, 3, 4}
  // with DoF_m 2 gives {3.174533, 4.174533}.
  const SafetyLimits normal = CurrentSafetyLimits(info, 12);
  EXPECT_EQ(normal.q_min, (std::vector<double>{-1.0 - 0.0436332, -2.0 - 0.0436332}));
  EXPECT_EQ(normal.q_max, (std::vector<double>{1.0 + 0.0436332, 2.0 + 0.0436332}));
  EXPECT_EQ(normal.dq_max_normal, (std::vector<double>{3.0 + 0.174533, 4.0 + 0.174533}));
  EXPECT_TRUE(normal.dq_max_reduced.empty());

  // State 10 puts the same widened speeds into dq_max_reduced and leaves dq_max_normal empty.
  const SafetyLimits reduced = CurrentSafetyLimits(info, 10);
  EXPECT_TRUE(reduced.dq_max_normal.empty());
  EXPECT_EQ(reduced.dq_max_reduced, (std::vector<double>{3.0 + 0.174533, 4.0 + 0.174533}));

  // A DoF_m above the vector length is not an error: nothing is dropped, so all three entries come
  // back.
  info.DoF_m = 5;  // shorter vectors stay as they are
  EXPECT_EQ(CurrentSafetyLimits(info, 0).q_min.size(), 3u);
}

// The defaults are the outer bounds: no min may lie below its default min and no max above its
// default max, while a min is never compared with its own max.
TEST(SafetySetterChecksTest, PositionLimits) {
  const SafetyLimits defaults = *DefaultSafetyLimits(1);
  const std::vector<double> mins = defaults.q_min;
  const std::vector<double> maxs = defaults.q_max;
  // The method name; the expected messages embed it in the prefix below.
  const char* scope = "Safety::SetJointPositionLimits";
  const std::string prefix = "[ostrel::orva::Safety::SetJointPositionLimits] ";
  const std::string min_size =
      prefix + "Size of input vector [min_positions] does not match robot DoF";
  const std::string max_size =
      prefix + "Size of input vector [max_positions] does not match robot DoF";
  const std::string min_range =
      prefix + "Input parameter [min_positions] contains value outside the valid range";
  const std::string max_range =
      prefix + "Input parameter [max_positions] contains value outside the valid range";

  // dof_m is the joint count the robot reports, which may differ from the table's seven.
  struct Case {
    const char* what;
    std::size_t dof_m;
    std::vector<double> min, max;
    std::string error;  // empty: accepted
  };
  // Size is checked before range and min before max: the six-joint case fails on min alone, and
  // the last case reports min though both are out. A step of 1e-9 past a default is refused, so
  // the bounds carry no tolerance.
  const std::vector<Case> cases{
      {"the defaults themselves", 7, mins, maxs, ""},
      {"minimum above its maximum", 7, maxs, mins, ""},
      {"min too short", 7, {mins.begin(), mins.end() - 1}, maxs, min_size},
      {"max too short", 7, mins, {maxs.begin(), maxs.end() - 1}, max_size},
      {"both sized for a smaller arm", 6, mins, maxs, min_size},
      {"robot with more joints than the table", 8, With(mins, 0, 0), With(maxs, 0, 0), min_size},
      {"min below the default", 7, With(mins, 2, mins[2] - 1e-9), maxs, min_range},
      {"max above the default", 7, mins, With(maxs, 6, maxs[6] + 1e-9), max_range},
      {"min NaN", 7, With(mins, 0, kNaN), maxs, min_range},
      {"max NaN", 7, mins, With(maxs, 0, kNaN), max_range},
      {"both out of range: min reported", 7, With(mins, 0, 100), With(maxs, 0, 100), min_range},
  };
  // Each case runs in its own trace so a failure names it; the lambda captures c by reference,
  // which outlives the call.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectOutcome(c.error, [&] { CheckPositionLimits(scope, c.dof_m, defaults, c.min, c.max); });
  }
}

// Accepted speeds run from a fixed lowest value up to each joint's normal default, so a value
// above 75 deg/s still passes when the normal default allows it.
TEST(SafetySetterChecksTest, VelocityLimitsAreBoundedByTheNormalDefaults) {
  const SafetyLimits defaults = *DefaultSafetyLimits(6);
  const char* scope = "Safety::SetJointVelocityReducedLimits";
  const std::string prefix = "[ostrel::orva::Safety::SetJointVelocityReducedLimits] ";
  const std::string size =
      prefix + "Size of input vector [max_velocities] does not match robot DoF";
  const std::string range =
      prefix + "Input parameter [max_velocities] contains value outside the valid range";
  // The smallest accepted value; 0.872664 is refused, so the boundary lies between these two.
  const std::vector<double> lowest(7, 0.872665);
  struct Case {
    const char* what;
    std::size_t dof_m;
    std::vector<double> v;
    std::string error;
  };
  // NaN and negative speeds fail the range check, not a separate check; eight values for an
  // eight-joint robot still fail on size, since the table has seven.
  const std::vector<Case> cases{
      {"lowest accepted", 7, lowest, ""},
      {"normal defaults accepted", 7, defaults.dq_max_normal, ""},
      {"above 75 deg/s but within the normal default", 7, With(lowest, 0, Rad(100)), ""},
      {"just below the lowest", 7, With(lowest, 3, 0.872664), range},
      {"above the normal default", 7, With(lowest, 4, defaults.dq_max_normal[4] + 1e-9), range},
      {"NaN", 7, With(lowest, 1, kNaN), range},
      {"negative", 7, With(lowest, 1, -1.0), range},
      {"wrong size", 7, {lowest.begin(), lowest.end() - 1}, size},
      {"robot with more joints than the table", 8, std::vector<double>(8, 1.0), size},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectOutcome(c.error, [&] { CheckVelocityLimits(scope, c.dof_m, defaults, c.v); });
  }
}

// limiting_factor must be above zero and error_threshold from 1 to 2147483647, the largest signed
// 32-bit int; 2147483648 and above are refused as out of range.
TEST(SafetySetterChecksTest, TorqueRegulator) {
  const char* scope = "Safety::SetJointOutputTorqueRegulator";
  const std::string prefix = "[ostrel::orva::Safety::SetJointOutputTorqueRegulator] ";
  const std::string factor = prefix + "Input parameter [limiting_factor] is not positive";
  const std::string threshold = prefix + "Input parameter [error_threshold] is not positive";
  const std::string too_big =
      prefix + "Input parameter [error_threshold] is outside the valid range";
  struct Case {
    double limiting_factor;
    unsigned int error_threshold;
    std::string error;
  };
  // {0, 0} reports the factor, so the factor is checked first; 1e-300 shows that any positive
  // factor passes, however small.
  const std::vector<Case> cases{
      {0.5, 1, ""},
      {1e-300, 2147483647u, ""},
      {0.5, 0, threshold},
      {0, 0, factor},
      {-1, 5, factor},
      {kNaN, 5, factor},
      {0.5, 2147483648u, too_big},
      {0.5, 4294967295u, too_big},
  };
  for (const Case& c : cases) {
    // The cases carry no label, so the trace prints both inputs.
    SCOPED_TRACE(testing::Message() << c.limiting_factor << ", " << c.error_threshold);
    ExpectOutcome(c.error,
                  [&] { CheckTorqueRegulator(scope, c.limiting_factor, c.error_threshold); });
  }
}

// Hex digits -> the bytes they spell.
std::string Bytes(std::string_view hex) {
  std::string bytes;
  // Reads two digits per step; a trailing odd digit is dropped, and std::stoi parses each pair in
  // base 16.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    // Values from 128 to 255 keep their byte through the cast even where char is signed.
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// A match needs the digest derived from the given text with the setting's salt and iteration count
// to equal the stored digest exactly, length included.
TEST(SafetyPasswordTest, OnlyTheExactConfiguredTextMatches) {
  // Digests worked out apart from this library (Python's hashlib.pbkdf2_hmac): "s3cret-Pass" with
  // 1000 iterations, and the PBKDF2-HMAC-SHA256 vector of RFC 7914 ("passwd", salt "salt", one
  // iteration, its first 32 bytes).
  const std::string salt = Bytes("5a1e0c4d9b3f2e7a8c6d1f0b4e2a9c37");
  const std::string digest =
      Bytes("27822254246505eedf40484a51fc857ab416170407eac7ebfc5350d59bed4f15");
  const std::string rfc_digest =
      Bytes("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
  // Fields in order: iteration count, salt, digest.
  const PasswordSetting s3cret{1000, salt, digest};
  // Value-initialized: zero iterations and an empty salt and digest, which must match nothing, the
  // empty text included.
  const PasswordSetting none{};  // no password set for the build
  // A setting only views its bytes: these outlive the cases.
  const std::string short_salt = salt.substr(1);
  const std::string short_digest = digest.substr(0, 31);
  const std::string long_digest = digest + '\0';
  struct Case {
    const char* given;
    PasswordSetting expected;
    bool matches;
  };
  // Trailing space, other case, a shortened or doubled copy all fail: there is no trimming or case
  // folding before the digest is derived.
  const std::vector<Case> cases{
      {"s3cret-Pass", s3cret, true},
      {"wrong", s3cret, false},
      {"", s3cret, false},
      {"s3cret-Pass ", s3cret, false},
      {"S3CRET-PASS", s3cret, false},
      {"s3cret-Pas", s3cret, false},
      {"s3cret-Pass"
       "s3cret-Pass",
       s3cret, false},  // repeats the expected text
      {"", none, false},
      {"anything", none, false},
      {"passwd", {1, "salt", rfc_digest}, true},
      // Salt and iteration count take part; a damaged setting matches nothing.
      {"s3cret-Pass", {1001, salt, digest}, false},
      {"s3cret-Pass", {1000, short_salt, digest}, false},
      {"s3cret-Pass", {1000, salt, short_digest}, false},
      {"s3cret-Pass", {1000, salt, long_digest}, false},
      {"s3cret-Pass", {0, salt, digest}, false},
      {"s3cret-Pass", {-1000, salt, digest}, false},
  };
  for (const Case& c : cases) {
    // Sizes are printed instead of the bytes, since salt and digests are binary.
    SCOPED_TRACE(testing::Message()
                 << '"' << c.given << "\" against a setting of " << c.expected.iterations
                 << " iterations, " << c.expected.salt.size() << " salt bytes, "
                 << c.expected.digest.size() << " digest bytes");
    EXPECT_EQ(PasswordMatches(c.given, c.expected), c.matches);
  }
}

}  // namespace
}  // namespace ostrel::orva_impl::services
