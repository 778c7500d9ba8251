/*
 * Pins values of the public interface that callers depend on. Name tables must be readable by
 * casting an enumeration to its index. The system state table must have exactly the codes 0 to 18,
 * and the safety controller table must hold its sparse codes in ascending iteration order. The
 * tests also fix version strings, nominal joint stiffness rows, record field defaults and variant
 * alternative indexes, so changing any of them fails here first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <ostrel/orva/data.hpp>
#include <ostrel/orva/device.hpp>
#include <ostrel/orva/gripper.hpp>
#include <ostrel/orva/maintenance.hpp>
#include <ostrel/orva/tool.hpp>

namespace ostrel::orva {
namespace {

TEST(ConstantsTest, NameTablesAreIndexedByTheirEnumerations) {
  EXPECT_EQ(kModeNames[static_cast<int>(Mode::UNKNOWN)], "UNKNOWN");
  EXPECT_EQ(kModeNames[static_cast<int>(Mode::NRT_PLAN_EXECUTION)], "NRT_PLAN_EXECUTION");
  EXPECT_EQ(kModeNames[static_cast<int>(Mode::AUTO_RECOVERY)], "AUTO_RECOVERY");
  // AUTO_RECOVERY is 12, which places it outside the 1 to 11 range of accepted SwitchMode targets.
  EXPECT_EQ(static_cast<int>(Mode::AUTO_RECOVERY), 12);

  EXPECT_EQ(kOperationalStatusNames[static_cast<int>(OperationalStatus::UNKNOWN)],
            "Unknown status");
  EXPECT_EQ(kOperationalStatusNames[static_cast<int>(OperationalStatus::ESTOP_NOT_RELEASED)],
            "E-Stop not released");
  EXPECT_EQ(kOperationalStatusNames[static_cast<int>(OperationalStatus::IN_AUTO_MODE)],
            "In regular Auto mode");

  ASSERT_EQ(kSystemStateNames.size(), 19u);
  // With 19 entries and each code from 0 to 18 present once, the table has no gaps.
  for (int code = 0; code <= 18; ++code) EXPECT_EQ(kSystemStateNames.count(code), 1u) << code;
  EXPECT_EQ(kSystemStateNames.at(static_cast<int>(SystemState::FAULT_EXTERNAL_AUTO)),
            "FAULT_EXTERNAL_AUTO");
  EXPECT_EQ(kSystemStateNames.at(18), "RECOVERY_EXTERNAL_AUTO");
}

TEST(ConstantsTest, SafetyControllerCodesAreSparseAndOrdered) {
  const std::vector<std::pair<int, std::string>> expected = {
      {-1, "UNKNOWN"},    {0, "STARTUP"},     {8, "SYNC"},         {9, "RECOVERY"},
      {10, "REDUCED"},    {12, "NORMAL"},     {14, "TRANSITION"},  {24, "RELEASE_BRAKE"},
      {40, "CAT_0_STOP"}, {72, "CAT_1_STOP"}, {136, "CAT_2_STOP"},
  };
  // Copies in iteration order, so the comparison checks both the pairs and their order.
  const std::vector<std::pair<int, std::string>> actual(kSafetyControllerStateNames.begin(),
                                                        kSafetyControllerStateNames.end());
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(static_cast<int>(SafetyControllerState::CAT_2_STOP), 136);
  EXPECT_EQ(static_cast<int>(SafetyControllerState::UNKNOWN), -1);
}

TEST(ConstantsTest, VersionsAndNominalStiffness) {
  EXPECT_EQ(kClientVersion, "v1.9.4");
  EXPECT_EQ(kDataServerVersion, "v1.4");
  // Rows 0 and 3 are identical, and row 2 has only three joints.
  const std::vector<double> talvo4 = {6000, 6000, 4200, 4200, 1500, 1500, 1500};
  EXPECT_EQ(kNominalJointStiffness[0], talvo4);
  EXPECT_EQ(kNominalJointStiffness[1],
            (std::vector<double>{12000, 12000, 10000, 10000, 5000, 5000, 5000}));
  EXPECT_EQ(kNominalJointStiffness[2], (std::vector<double>{6000, 6000, 6000}));
  EXPECT_EQ(kNominalJointStiffness[3], talvo4);
}

TEST(ConstantsTest, RecordDefaults) {
  const PtpConfig ptp;
  EXPECT_FALSE(ptp.flag_a);
  EXPECT_EQ(static_cast<int>(ptp.network_port), 0);
  // Unlike the other defaults here, the time zone is a non-empty text.
  EXPECT_EQ(ptp.time_zone, "UTC-8");
  EXPECT_TRUE(ptp.flag_b);

  const GripperParams params;
  EXPECT_TRUE(params.name.empty());
  EXPECT_EQ(params.max_force, 0.0);
  const GripperStates states;
  EXPECT_FALSE(states.is_moving);

  // Variant index orders are part of the interface.
  EXPECT_EQ(ParamValue(std::vector<Coord>{}).index(), 9u);
  EXPECT_EQ(ParamValue(JPos{}).index(), 3u);
  EXPECT_EQ(DeviceParamValue(std::vector<std::string>{}).index(), 4u);
  EXPECT_EQ(DeviceCommandValue(true).index(), 0u);
}

}  // namespace
}  // namespace ostrel::orva
