// Maintenance without a robot: default postures, the MoveJ target and the PTP checks.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "thrown.hpp"

#include "services/maintenance_support.hpp"

namespace ostrel::orva_impl::services {

using orva::JPos;
using orva::NetworkPort;
using orva::PtpConfig;

namespace {

// Used to check the radian-to-degree conversion exactly.
constexpr double kPi = 3.141592653589793;

TEST(MaintenanceRulesTest, DefaultPostureByModel) {
  const std::vector<double> talvo{0, 0, 0, 0, 0, 0.34777, 0};
  // Models 1 to 8 share one 7-value posture, with only the sixth joint non-zero.
  for (int model = 1; model <= 8; ++model) EXPECT_EQ(DefaultCalibrationPosture(model), talvo);
  // Model 9 has a 3-value posture of zeros; models 10 and 11 have 7 zeros.
  EXPECT_EQ(DefaultCalibrationPosture(9), std::vector<double>(3, 0.0));
  EXPECT_EQ(DefaultCalibrationPosture(10), std::vector<double>(7, 0.0));
  EXPECT_EQ(DefaultCalibrationPosture(11), std::vector<double>(7, 0.0));
  // Models outside 1 to 11 give a value that tests false, which is how callers detect a missing
  // posture.
  for (int model : {-1, 0, 12}) EXPECT_FALSE(DefaultCalibrationPosture(model)) << model;
}

TEST(MaintenanceRulesTest, MoveJTargetInDegreesWithinSevenArmValues) {
  const JPos talvo = CalibrationTarget(*DefaultCalibrationPosture(1));
  // Compared with exact equality, so the conversion must be done as rad / pi * 180 in this order;
  // 0.34777 rad gives about 19.926 degrees.
  EXPECT_EQ(talvo.q_m[5], 0.34777 / kPi * 180);
  EXPECT_NEAR(talvo.q_m[5], 19.926, 1e-3);
  // str() prints the 7 arm values and then the 6 external values, each with three decimals.
  EXPECT_EQ(talvo.str(),
            "0.000 0.000 0.000 0.000 0.000 19.926 0.000 0.000 0.000 0.000 0.000 0.000 0.000");

  // Short postures leave the rest 0; longer ones have no place past the 7th arm value.
  const JPos shorter = CalibrationTarget({kPi, -kPi / 2, kPi / 4});
  EXPECT_EQ(shorter.str(),
            "180.000 -90.000 45.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000");
  const JPos longer = CalibrationTarget(std::vector<double>(9, kPi));
  // Values past the seventh are dropped, and the external values stay zero.
  EXPECT_EQ(longer.q_m, (std::array<double, 7>{180, 180, 180, 180, 180, 180, 180}));
  EXPECT_EQ(longer.q_e, (std::array<double, 6>{}));
}

TEST(MaintenanceRulesTest, PtpConfigChecks) {
  const std::string port_text =
      "[ostrel::orva::Maintenance::SetPtpConfig] Input parameter [config.network_port] is not a "
      "valid NetworkPort";
  const std::string zone_text =
      "[ostrel::orva::Maintenance::SetPtpConfig] Input parameter [config.time_zone] is empty or "
      "contains whitespace";
  struct Case {
    int port;
    std::string zone;
    std::string error;
  };
  const std::vector<Case> cases{
      {0, "UTC-8", ""},
      {2, "UTC+8", ""},
      {1, "Europe/Berlin", ""},
      {3, "UTC-8", port_text},
      {-1, "UTC-8", port_text},
      {3, "", port_text},  // the port is checked first
      {0, "", zone_text},
      {0, "UTC 8", zone_text},
      {0, "UTC+8\n", zone_text},
      {0, "\tUTC", zone_text},
      {0, std::string("UTC\v"), zone_text},
      {0, std::string("UTC\f"), zone_text},
      {0, std::string("UTC\r"), zone_text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.port << " \"" << c.zone << '"');
    PtpConfig config;
    // Casting an out-of-range int into the enum checks that the validation catches values no
    // enumerator names.
    config.network_port = static_cast<NetworkPort>(c.port);
    config.time_zone = c.zone;
    if (c.error.empty()) {
      EXPECT_NO_THROW(CheckPtpConfig(config));
      continue;
    }
    // Only the port is checked before the zone, so a bad port with an empty zone reports the port.
    EXPECT_EQ(test::ErrorOf<std::invalid_argument>([&] { CheckPtpConfig(config); }), c.error);
  }
  // A default-built PtpConfig is valid.
  EXPECT_NO_THROW(CheckPtpConfig(PtpConfig()));
}

}  // namespace
}  // namespace ostrel::orva_impl::services
