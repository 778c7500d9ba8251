/*
 * Checks ToOperationalStatus against a table of safety controller code, system state code and
 * e-stop flag, and checks that IsOperational is true only for READY and IN_REDUCED_STATE. The rows
 * show that certain safety codes decide the status whatever the system state is. Codes 12 and 136
 * defer to the system state, and the e-stop flag matters only with code 72.
 */
#include "api/operational_status.hpp"

#include <gtest/gtest.h>

namespace ostrel::orva_impl {
namespace {

using S = orva::OperationalStatus;

TEST(OperationalStatus, MapsSafetyStateSystemStateAndEstop) {
  // Readings of the rows: with safety 12 or 136, system 4 or 5 gives READY (136 with e-stop at 5
  // too). Systems 2, 6, 9 and 11 give manual mode, 3, 7, 10 and 12 give auto mode, 13 to 15 give
  // minor fault, and other systems give UNKNOWN. Safety codes -1, 8 and 14 give UNKNOWN.
  const struct {
    std::int16_t safety;
    std::uint16_t system;
    bool estop;
    S status;
  } cases[] = {
      {24, 4, false, S::RELEASING_BRAKE},
      {9, 4, false, S::IN_RECOVERY_STATE},
      {0, 4, false, S::BOOTING},
      {10, 0, false, S::IN_REDUCED_STATE},
      {40, 4, false, S::CRITICAL_FAULT},
      {72, 4, true, S::ESTOP_NOT_RELEASED},
      {72, 4, false, S::NOT_ENABLED},
      {12, 4, false, S::READY},
      {136, 5, true, S::READY},
      {12, 2, false, S::IN_MANUAL_MODE},
      {12, 6, false, S::IN_MANUAL_MODE},
      {12, 9, false, S::IN_MANUAL_MODE},
      {136, 11, false, S::IN_MANUAL_MODE},
      {12, 3, false, S::IN_AUTO_MODE},
      {12, 7, false, S::IN_AUTO_MODE},
      {12, 10, false, S::IN_AUTO_MODE},
      {136, 12, false, S::IN_AUTO_MODE},
      {12, 13, false, S::MINOR_FAULT},
      {12, 14, false, S::MINOR_FAULT},
      {136, 15, false, S::MINOR_FAULT},
      {12, 0, false, S::UNKNOWN},
      {12, 1, false, S::UNKNOWN},
      {12, 8, false, S::UNKNOWN},
      {12, 16, false, S::UNKNOWN},
      {12, 65535, false, S::UNKNOWN},
      {-1, 4, false, S::UNKNOWN},
      {8, 4, false, S::UNKNOWN},
      {14, 4, true, S::UNKNOWN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "safety " << c.safety << " system " << c.system << " estop " << c.estop);
    const S status = ToOperationalStatus(c.safety, c.system, c.estop);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(IsOperational(status), c.status == S::READY || c.status == S::IN_REDUCED_STATE);
  }
}

}  // namespace
}  // namespace ostrel::orva_impl
