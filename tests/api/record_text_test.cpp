/*
 * Checks the text that `operator<<` writes for the robot record types and the `str()` text of
 * `JPos` and `Coord`. Each test writes into an `ostringstream` that may already carry the caller's
 * flags and compares the whole text. It then empties the buffer and prints `kThird`, which shows
 * the format the printer left on the stream. `RobotInfo` leaves fixed notation with one decimal.
 * `RobotStates`, `RobotActions` and `GripperStates` leave fixed notation with three decimals.
 * `PlanInfo` and `RobotEvent` leave the caller's format as it was. The event tests pin `TZ` to a
 * fixed zone so that local times are predictable, and they restore it afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <ostrel/orva/data.hpp>
#include <ostrel/orva/gripper.hpp>

namespace ostrel::orva {
namespace {

// Rounds differently at each setting (0.7 at one decimal, 0.667 at three, 6.67e-01 in scientific
// with two), so printing it reveals the format a printer left behind.
constexpr double kThird = 2.0 / 3.0;

template <typename Record>
std::string Print(const Record& record, std::ostringstream& os) {
  os << record;
  return os.str();
}

// Stiffness lists and `tau_max` come out with one decimal, joint limits and `dq_max` with three,
// whatever notation and precision the caller set.
TEST(RecordTextTest, RobotInfoWritesOneAndThreeDecimalsAndLeavesOne) {
  RobotInfo info;
  info.serial_num = "Talvo4-ABC01";
  info.software_ver = "v3.2";
  info.model_name = "Talvo4";
  info.DoF_e = 1;
  info.DoF_m = 2;
  info.DoF = 3;
  info.K_x_nom = {10000, 10000, 10000, 1500, 1500, 1500};
  // Infinity is written as `inf`, not as a number.
  info.K_q_nom = {std::numeric_limits<double>::infinity(), 6000, 4200};
  info.q_min = {-2.7926, -1.5, 0.0001};
  info.q_max = {2.7926, 1.5, kThird};
  info.dq_max = {2.0944};
  info.tau_max = {123.45, 0};
  // Without `boolalpha` the flag prints as 1.
  info.has_FT_sensor = true;

  std::ostringstream os;
  // Scientific notation with nine digits is overridden for every floating field below.
  os << std::scientific << std::setprecision(9);
  EXPECT_EQ(Print(info, os),
            "{\n"
            "\"serial_num\": \"Talvo4-ABC01\", \n"
            "\"software_ver\": \"v3.2\", \n"
            "\"model_name\": \"Talvo4\", \n"
            "\"DoF_e\": 1, \n"
            "\"DoF_m\": 2, \n"
            "\"DoF\": 3, \n"
            "\"K_x_nom\": [10000.0, 10000.0, 10000.0, 1500.0, 1500.0, 1500.0], \n"
            "\"K_q_nom\": [inf, 6000.0, 4200.0], \n"
            "\"q_min\": [-2.793, -1.500, 0.000], \n"
            "\"q_max\": [2.793, 1.500, 0.667], \n"
            "\"dq_max\": [2.094], \n"
            "\"tau_max\": [123.5, 0.0], \n"
            "\"has_FT_sensor\": 1\n"
            "}");
  // `str("")` drops the text but keeps the flags, so the next write shows what the printer left.
  os.str("");
  os << kThird;
  // "0.7" rather than a nine-digit scientific value: `RobotInfo` leaves fixed notation with one
  // decimal and does not restore the caller's format.
  EXPECT_EQ(os.str(), "0.7");
}

// A default record prints empty strings and zero counts; `K_x_nom` still shows six zeros because
// it has a fixed size, while the joint lists are empty.
TEST(RecordTextTest, DefaultRobotInfoPrintsEmptyLists) {
  std::ostringstream os;
  // `boolalpha` set by the caller is honoured, so the flag reads `false`.
  os << std::boolalpha << RobotInfo{};
  EXPECT_EQ(os.str(),
            "{\n\"serial_num\": \"\", \n\"software_ver\": \"\", \n\"model_name\": \"\", \n"
            "\"DoF_e\": 0, \n\"DoF_m\": 0, \n\"DoF\": 0, \n"
            "\"K_x_nom\": [0.0, 0.0, 0.0, 0.0, 0.0, 0.0], \n\"K_q_nom\": [], \n"
            "\"q_min\": [], \n\"q_max\": [], \n\"dq_max\": [], \n\"tau_max\": [], \n"
            "\"has_FT_sensor\": false\n}");
}

TEST(RecordTextTest, RobotStatesWritesThreeDecimalsAndLeavesThem) {
  // Every field holds its own value, so a field written from another shows.
  RobotStates states;
  // Timestamp parts are integers and keep their sign.
  states.timestamp = {-12, 345};
  // A tiny negative value keeps its sign at three decimals: -0.0001 shows as -0.000.
  states.q = {0.1, -0.0001};
  states.theta = {0.2};
  states.dq = {0.3};
  states.dtheta = {0.4};
  states.tau = {kThird};
  states.tau_dot = {0.5};
  states.tau_ext = {0.6};
  states.tau_interact = {0.7};
  states.temperature = {36.6};
  states.tcp_pose = {1, 2, 3, 1, 0, 0, 0};
  // Fixed-size arrays print all six slots; only the set index is non-zero, so a value printed
  // under the wrong field would show in the wrong place.
  states.tcp_velocity[0] = 1.1;
  states.flange_pose = {1, 2, 3.5, 0, 1, 0, 0};
  states.ft_sensor_raw[1] = 2.2;
  states.ext_wrench_in_tcp[2] = 3.3;
  states.ext_wrench_in_world[3] = 4.4;
  states.ext_wrench_in_tcp_raw[4] = 5.5;
  // Rounds to three decimals: -1.23456 becomes -1.235.
  states.ext_wrench_in_world_raw[5] = -1.23456;

  std::ostringstream os;
  // Precision 10 is ignored by the printer.
  os << std::setprecision(10);
  EXPECT_EQ(Print(states, os),
            "{\n"
            "\"timestamp\": [-12, 345], \n"
            "\"q\": [0.100, -0.000], \n"
            "\"theta\": [0.200], \n"
            "\"dq\": [0.300], \n"
            "\"dtheta\": [0.400], \n"
            "\"tau\": [0.667], \n"
            "\"tau_dot\": [0.500], \n"
            "\"tau_ext\": [0.600], \n"
            "\"tau_interact\": [0.700], \n"
            "\"temperature\": [36.600], \n"
            "\"tcp_pose\": [1.000, 2.000, 3.000, 1.000, 0.000, 0.000, 0.000], \n"
            "\"tcp_velocity\": [1.100, 0.000, 0.000, 0.000, 0.000, 0.000], \n"
            "\"flange_pose\": [1.000, 2.000, 3.500, 0.000, 1.000, 0.000, 0.000], \n"
            "\"ft_sensor_raw\": [0.000, 2.200, 0.000, 0.000, 0.000, 0.000], \n"
            "\"ext_wrench_in_tcp\": [0.000, 0.000, 3.300, 0.000, 0.000, 0.000], \n"
            "\"ext_wrench_in_world\": [0.000, 0.000, 0.000, 4.400, 0.000, 0.000], \n"
            "\"ext_wrench_in_tcp_raw\": [0.000, 0.000, 0.000, 0.000, 5.500, 0.000], \n"
            "\"ext_wrench_in_world_raw\": [0.000, 0.000, 0.000, 0.000, 0.000, -1.235]\n"
            "}");
  os.str("");
  os << kThird;
  // `RobotStates` leaves fixed notation with three decimals.
  EXPECT_EQ(os.str(), "0.667");
}

// An unset list such as `dq_d` prints as `[]`, while the pose, velocity and wrench arrays print
// seven, six and six zeros.
TEST(RecordTextTest, RobotActionsWritesThreeDecimalsAndLeavesThem) {
  RobotActions actions;
  actions.q_d = {1.5, -2};
  actions.tau_d = {kThird};
  actions.tcp_vel_d[0] = 0.25;

  std::ostringstream os;
  // Scientific notation is overridden here too.
  os << std::scientific;
  EXPECT_EQ(Print(actions, os),
            "{\n"
            "\"q_d\": [1.500, -2.000], \n"
            "\"dq_d\": [], \n"
            "\"tau_d\": [0.667], \n"
            "\"tcp_pose_d\": [0.000, 0.000, 0.000, 0.000, 0.000, 0.000, 0.000], \n"
            "\"tcp_vel_d\": [0.250, 0.000, 0.000, 0.000, 0.000, 0.000], \n"
            "\"ext_wrench_d\": [0.000, 0.000, 0.000, 0.000, 0.000, 0.000]\n"
            "}");
  os.str("");
  os << kThird;
  // The printer leaves fixed notation with three decimals in place of scientific.
  EXPECT_EQ(os.str(), "0.667");
}

// Text fields are written between quotes exactly as stored, and `velocity_scale` follows whatever
// format the stream already has.
TEST(RecordTextTest, PlanInfoKeepsTheStreamFormatAndWritesTextsUnchanged) {
  PlanInfo plan;
  plan.pt_name = "MoveL";
  // The quotes and newline inside come out raw, with no escaping.
  plan.node_name = "say \"hi\"\nthen go";
  plan.node_path = "root/a";
  plan.node_path_time_period = "1.5";
  plan.node_path_number = "7";
  plan.assigned_plan_name = "";
  plan.velocity_scale = kThird * 100;
  plan.waiting_for_step = true;

  // Shared prefix of the three expected texts; only `velocity_scale` and the flag vary with the
  // stream.
  const std::string texts =
      "{\n"
      "\"pt_name\": \"MoveL\", \n"
      "\"node_name\": \"say \"hi\"\nthen go\", \n"
      "\"node_path\": \"root/a\", \n"
      "\"node_path_time_period\": \"1.5\", \n"
      "\"node_path_number\": \"7\", \n"
      "\"assigned_plan_name\": \"\", \n";

  std::ostringstream defaults;
  // Default stream format gives six significant digits, so 66.666… shows as 66.6667.
  EXPECT_EQ(Print(plan, defaults),
            texts + "\"velocity_scale\": 66.6667, \n\"waiting_for_step\": 1\n}");

  // After a RobotInfo the stream has one decimal, and the plan printer keeps it.
  std::ostringstream after_info;
  // Printing a `RobotInfo` first leaves fixed notation with one decimal; `str("")` then drops its
  // text but not that format.
  after_info << RobotInfo{};
  after_info.str("");
  // The plan printer inherits the one-decimal format and shows 66.7.
  EXPECT_EQ(Print(plan, after_info),
            texts + "\"velocity_scale\": 66.7, \n\"waiting_for_step\": 1\n}");

  std::ostringstream custom;
  // With two-digit scientific notation and `boolalpha` the value shows as 6.67e+01 and the flag as
  // `true`.
  custom << std::scientific << std::setprecision(2) << std::boolalpha;
  EXPECT_EQ(Print(plan, custom),
            texts + "\"velocity_scale\": 6.67e+01, \n\"waiting_for_step\": true\n}");
  custom.str("");
  custom << kThird;
  // The caller's format is still in place after the plan was printed.
  EXPECT_EQ(custom.str(), "6.67e-01");
}

// Pins the process time zone for each event test so that local timestamps are predictable, and
// puts back whatever was there before.
class RobotEventTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied into `old_tz_` because `setenv` below may replace the string `getenv`
    // pointed at.
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) old_tz_ = tz;
    // Two hours east of UTC, without daylight saving, so the local conversion is visible.
    setenv("TZ", "XXX-2", 1);
    // `tzset` makes the C library reread `TZ`; without it local conversions could still use the
    // old zone.
    tzset();
  }
  void TearDown() override {
    // Restores an existing `TZ`, or removes the one set here, so later tests see the original
    // zone.
    if (had_tz_) {
      setenv("TZ", old_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  // Builds the same event for each level; the raw integer is cast unchecked, so out-of-range
  // levels reach the printer.
  static RobotEvent Event(std::int32_t level) {
    RobotEvent event;
    event.level = static_cast<EventLevel>(level);
    event.id = -42;
    event.description = "Joint 3 \"over\" limit";
    event.consequences = "stop";
    event.probable_causes = "";
    event.recommended_actions = "line1\nline2";
    // 2024-03-05 12:07:09.999 UTC
    event.timestamp += std::chrono::nanoseconds(1709640429999999999LL);
    return event;
  }

 private:
  bool had_tz_ = false;
  std::string old_tz_;
};

// Levels 1 to 4 have names; 0, 5, -1 and 65535 all print as `Unknown`.
TEST_F(RobotEventTextTest, WritesLocalWholeSecondsAndLevelNames) {
  const struct {
    std::int32_t level;
    const char* name;
  } rows[] = {{0, "Unknown"},  {1, "Info"},    {2, "Warning"},  {3, "Error"},
              {4, "Critical"}, {5, "Unknown"}, {-1, "Unknown"}, {65535, "Unknown"}};
  for (const auto& row : rows) {
    std::ostringstream os;
    // Set before the event so that the check after it can show whether the printer changed it.
    os << std::fixed << std::setprecision(1);
    os << Event(row.level);
    // 12:07:09 UTC plus the two hours of the pinned zone gives 14:07:09, printed without a
    // fraction.
    EXPECT_EQ(os.str(), std::string("{\n"
                                    "\"timestamp\": [2024-03-05 14:07:09], \n"
                                    "\"level\": ") +
                            row.name +
                            ", \n"
                            "\"id\": -42, \n"
                            "\"description\": \"Joint 3 \"over\" limit\", \n"
                            "\"consequences\": \"stop\", \n"
                            "\"probable_causes\": \"\", \n"
                            "\"recommended_actions\": \"line1\nline2\"\n"
                            "}")
        << row.level;
    os.str("");
    os << kThird;
    // Still one decimal: the event printer leaves the caller's format.
    EXPECT_EQ(os.str(), "0.7");
  }
}

// A caller's std::hex neither reaches the integers of a record nor is taken off the stream.
TEST(RecordTextTest, IntegersAreDecimalOnAHexStreamThatStaysHex) {
  RobotInfo info;
  info.DoF_e = 10;
  info.DoF_m = 31;
  info.DoF = 41;
  RobotStates states;
  states.timestamp = {-31, 255};
  RobotEvent event;
  event.id = 255;

  // Each row prints one record on a hex stream and lists the integer fields expected in decimal.
  const struct {
    const char* record;
    std::function<void(std::ostream&)> print;
    std::vector<std::string> fields;
    // What the printer may leave in the notation bits.
    std::ios_base::fmtflags floatfield;
  } rows[] = {
      {"RobotInfo",
       [&](std::ostream& os) { os << info; },
       {"\"DoF_e\": 10, ", "\"DoF_m\": 31, ", "\"DoF\": 41, "},
       std::ios_base::fixed},
      {"RobotStates",
       [&](std::ostream& os) { os << states; },
       {"\"timestamp\": [-31, 255], "},
       std::ios_base::fixed},
      {"RobotEvent", [&](std::ostream& os) { os << event; }, {"\"id\": 255, "}, {}},
  };
  for (const auto& row : rows) {
    std::ostringstream os;
    // `showbase` makes any leaked hex output obvious, since it would read 0xa instead of 10.
    os << std::hex << std::showbase;
    // Taken after `hex` and `showbase` are set, so it includes them.
    const std::ios_base::fmtflags before = os.flags();
    row.print(os);
    for (const std::string& field : row.fields) {
      // The decimal text, e.g. `"DoF_e": 10`, proves the record's integers ignored `hex`.
      EXPECT_THAT(os.str(), ::testing::HasSubstr(field)) << row.record;
    }
    // The only change allowed is the notation bit a printer leaves (`fixed` for `RobotInfo` and
    // `RobotStates`, none for `RobotEvent`); `hex` and `showbase` must survive.
    EXPECT_EQ(os.flags(), before | row.floatfield) << row.record;
    os.str("");
    os << 255;
    // 255 still prints as 0xff, so the base flags were not removed.
    EXPECT_EQ(os.str(), "0xff") << row.record;
  }
}

// Gripper values print with three decimals, and `is_moving` prints as 0 without `boolalpha`.
TEST(RecordTextTest, GripperStatesWritesThreeDecimalsAndLeavesThem) {
  std::ostringstream os;
  os << GripperStates{0.05, 1.5, false};
  EXPECT_EQ(os.str(), "{\n\"width\": 0.050, \n\"force\": 1.500, \n\"is_moving\": 0\n}");
  os.str("");
  // The trailing `kThird` on the same stream shows the three-decimal format left behind, and
  // -0.0001 keeps its sign as -0.000.
  os << std::boolalpha << GripperStates{-0.0001, -kThird, true} << ' ' << kThird;
  EXPECT_EQ(os.str(), "{\n\"width\": -0.000, \n\"force\": -0.667, \n\"is_moving\": true\n} 0.667");
}

// Thirteen values separated by single spaces: a default `JPos` gives seven zeros from its first
// group and six from its second.
TEST(PositionTextTest, JPosDisplayText) {
  EXPECT_EQ(JPos{}.str(),
            "0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000");
  // Shows rounding to three decimals (1.23456 to 1.235), a near-zero to 0.000, and no width limit
  // for 12345.6789.
  const JPos jpos{{1.23456, -0.0001, 90, -180.5, 1e-9, 2.0005, 12345.6789}, {1, 2, 3, 4, 5, -6}};
  EXPECT_EQ(jpos.str(),
            "1.235 -0.000 90.000 -180.500 0.000 2.001 12345.679 "
            "1.000 2.000 3.000 4.000 5.000 -6.000");
}

// Position and orientation come first, then the two frame names unquoted, then seven `ref_q_m`
// values and six `ref_q_e` values.
TEST(PositionTextTest, CoordDisplayText) {
  Coord coord;
  coord.position = {0.5, 0, 0.25};
  coord.orientation = {180, 0, -kThird};
  coord.ref_frame = {"WORLD", "WORLD_ORIGIN"};
  coord.ref_q_m[6] = 1;
  coord.ref_q_e[0] = -1;
  EXPECT_EQ(coord.str(),
            "0.500 0.000 0.250 180.000 0.000 -0.667 WORLD WORLD_ORIGIN "
            "0.000 0.000 0.000 0.000 0.000 0.000 1.000 "
            "-1.000 0.000 0.000 0.000 0.000 0.000");

  // Resets every field so only the frame names differ from the defaults.
  coord = Coord{};
  coord.ref_frame = {"", "my frame"};
  const std::string zeros6 = "0.000 0.000 0.000 0.000 0.000 0.000";
  // The empty first name leaves a double space, and the space inside "my frame" is written as is.
  EXPECT_EQ(coord.str(), zeros6 + "  my frame 0.000 " + zeros6 + " " + zeros6);
}

}  // namespace
}  // namespace ostrel::orva
