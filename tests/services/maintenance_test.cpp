// Maintenance against the simulated controller: the torque-sensor calibration and PTP settings.
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostrel/orva/maintenance.hpp>

#include "api/param_text.hpp"
#include "logger/logger.hpp"
#include "service_session.hpp"
#include "services/maintenance_support.hpp"

namespace ostrel::orva::testing {

using orva_impl::ValueToString;

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// Command ids as the simulator logs them: mode switch, primitive, save.
constexpr int kSwitchMode = 7;
constexpr int kPrimitive = 21;
constexpr int kSave = 110;

class MaintenanceTest : public ServiceSession {
 protected:
  void SetUp() override {
    ServiceSession::SetUp();
    sim().Update([](SimState& s) {
      // Short move and calibration times keep each calibration test near a second.
      s.services.move_time = 300ms;
      s.services.torque_sensor_calibration.duration = 500ms;
    });
  }
};

TEST_F(MaintenanceTest, ConstructionFailures) {
  const long holders = ClientHolders();
  ExpectConstructionChecks("Maintenance", [] { Maintenance maintenance(robot()); });
  {
    // The model is forced to kUnknown only for this block; ScopedValue restores it, so later tests
    // use the real model.
    ScopedValue<Robot::Impl::RobotModel> unknown(RobotAccess::Pimpl(robot())->model,
                                                 Robot::Impl::kUnknown);
    EXPECT_EQ(ErrorOf<std::logic_error>([] { Maintenance maintenance(robot()); }),
              "[ostrel::orva::Maintenance] Default calibration posture of "
              "robot model [Unknown] is not specified");
  }
  // A failed construction also leaves the holder count as it was.
  EXPECT_EQ(ClientHolders(), holders);
  EXPECT_THAT(SentIds(), IsEmpty());
}

TEST_F(MaintenanceTest, CalibrationChecksComeBeforeAnyRobotOperation) {
  Maintenance maintenance(robot());
  EnterMode(Mode::NRT_PRIMITIVE_EXECUTION);
  // The mode check comes before the posture checks.
  EXPECT_EQ(ErrorOf<std::logic_error>([&] { maintenance.CalibrateJointTorqueSensors({}); }),
            "[ostrel::orva::Maintenance::CalibrateJointTorqueSensors] Robot is not in IDLE mode");
  EnterMode(Mode::IDLE);

  const RobotInfo info = robot().info();
  std::vector<double> short_posture(info.DoF - 1, 0.0);
  EXPECT_EQ(ErrorOf<std::invalid_argument>(
                [&] { maintenance.CalibrateJointTorqueSensors(short_posture); }),
            "[ostrel::orva::Maintenance::CalibrateJointTorqueSensors] Size of input vector "
            "[cali_posture] does not match robot DoF");
  // One value just above q_max[3], and NaN, which fails every comparison; both must be refused.
  for (const double outside : {std::nextafter(info.q_max[3], 10.0), std::nan("")}) {
    std::vector<double> posture(info.DoF, 0.0);
    posture[3] = outside;
    EXPECT_EQ(
        ErrorOf<std::invalid_argument>([&] { maintenance.CalibrateJointTorqueSensors(posture); }),
        "[ostrel::orva::Maintenance::CalibrateJointTorqueSensors] Input parameter [cali_posture] "
        "contains value outside the valid range");
  }
  // None of the refusals sent a request.
  EXPECT_THAT(SentIds(), IsEmpty());
}

TEST_F(MaintenanceTest, CalibrationMovesCalibratesSavesAndStops) {
  Maintenance maintenance(robot());
  // An empty posture means the model's default. The flow is: switch mode, MoveJ, calibrate, save,
  // switch back.
  maintenance.CalibrateJointTorqueSensors({});
  EXPECT_THAT(SentIds(), ElementsAre(kSwitchMode, kPrimitive, kPrimitive, kSave, kSwitchMode));
  const auto requests = sim().orva_requests();
  // The sim's model uses the posture of models 1 to 8, so the MoveJ target is built from it.
  const JPos target = orva_impl::services::CalibrationTarget({0, 0, 0, 0, 0, 0.34777, 0});
  EXPECT_STREQ(requests[1].text().c_str(),
               ("MoveJ(target = " + ValueToString(target) + ")").c_str());
  EXPECT_STREQ(requests[2].text().c_str(), "caliJointStaticTorqueChannelOffset(waitTime = 5)");
  EXPECT_THAT(requests[0].int_container(), ElementsAre(8));
  EXPECT_THAT(requests[4].int_container(), ElementsAre(1));
  // The save request carries nothing: no text and empty containers.
  EXPECT_STREQ(requests[3].text().c_str(), "");
  EXPECT_THAT(requests[3].int_container(), IsEmpty());
  EXPECT_THAT(requests[3].float_container(), IsEmpty());
  EXPECT_THAT(requests[3].string_container(), IsEmpty());
  EXPECT_EQ(sim().state().services.torque_calibrations_saved, 1);
  // The final mode switch brings the robot back to IDLE.
  EXPECT_EQ(robot().mode(), Mode::IDLE);

  // A posture of its own, with an entry exactly at a limit.
  const RobotInfo info = robot().info();
  std::vector<double> posture(info.DoF, 0.0);
  // A value exactly at q_max is accepted, so the range is closed.
  posture[0] = info.q_max[0];
  sim().ClearLogs();
  maintenance.CalibrateJointTorqueSensors(posture);
  EXPECT_STREQ(LastRequest(kPrimitive).text().c_str(),
               "caliJointStaticTorqueChannelOffset(waitTime = 5)");
  EXPECT_STREQ(
      sim().orva_requests()[1].text().c_str(),
      ("MoveJ(target = " + ValueToString(orva_impl::services::CalibrationTarget(posture)) + ")")
          .c_str());
}

// A robot that raises busy only a while after the calibration primitive's reply: the save still
// waits until busy is lowered again.
TEST_F(MaintenanceTest, CalibrationSavesOnlyAfterBusyIsRaisedAndLowered) {
  Maintenance maintenance(robot());
  sim().Update([](SimState& s) {
    // Busy rises 500 ms after the primitive's reply and stays raised for 1500 ms. A save sent
    // without waiting for both changes would arrive while busy is still raised.
    s.services.torque_sensor_calibration.busy_delay = 500ms;
    s.services.torque_sensor_calibration.duration = 1500ms;
  });
  maintenance.CalibrateJointTorqueSensors({});
  ASSERT_THAT(SentIds(), ElementsAre(kSwitchMode, kPrimitive, kPrimitive, kSave, kSwitchMode));
  const std::vector<sim::BusyChange> changes = sim().state().busy_changes;
  ASSERT_EQ(changes.size(), 2u) << "the calibration ended while busy was raised";
  EXPECT_TRUE(changes[0].busy);
  EXPECT_FALSE(changes[1].busy);
  // Counted in logged requests: busy rose after the calibration primitive (the third request)
  // and fell before the save (the fourth) arrived.
  EXPECT_EQ(changes[0].orva_requests, 3u);
  // Both changes happened after three logged requests, so no save arrived while busy was raised.
  EXPECT_EQ(changes[1].orva_requests, 3u);
  EXPECT_EQ(sim().state().services.torque_calibrations_saved, 1);
}

TEST_F(MaintenanceTest, FaultedCalibrationIsNotSavedAndNotStopped) {
  Maintenance maintenance(robot());
  sim().Update([](SimState& s) { s.services.torque_sensor_calibration.faults = true; });
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { maintenance.CalibrateJointTorqueSensors({}); }),
            "[ostrel::orva::Maintenance::CalibrateJointTorqueSensors] Fault "
            "occurred during the calibration");
  // After a fault there is no save and no switch back, so the robot stays in primitive execution.
  EXPECT_THAT(SentIds(), ElementsAre(kSwitchMode, kPrimitive, kPrimitive));
  EXPECT_EQ(robot().mode(), Mode::NRT_PRIMITIVE_EXECUTION);
  EXPECT_EQ(sim().state().services.torque_calibrations_saved, 0);
}

TEST_F(MaintenanceTest, FailedSaveLeavesTheRobotInPrimitiveExecution) {
  Maintenance maintenance(robot());
  sim().ScriptOrva(kSave, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { maintenance.CalibrateJointTorqueSensors({}); }),
            "[ostrel::orva::Maintenance::CalibrateJointTorqueSensors] Failed "
            "to save the calibration result");
  // A failed save also skips the switch back to IDLE.
  EXPECT_EQ(robot().mode(), Mode::NRT_PRIMITIVE_EXECUTION);
}

TEST_F(MaintenanceTest, WaitForTheTargetEndsWhenTheConnectionIsLost) {
  Maintenance maintenance(robot());
  // The one-hour move never ends, so only the paused realtime states can end the wait.
  sim().Update([](SimState& s) { s.services.move_time = 1h; });
  std::thread silence([] {
    if (WaitFor([] { return robot().mode() == Mode::NRT_PRIMITIVE_EXECUTION; })) {
      sim().Pause(sim::Stream::kRealtimeStates);
    }
  });
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { maintenance.CalibrateJointTorqueSensors({}); }),
            "[ostrel::orva::Maintenance::CalibrateJointTorqueSensors] Lost "
            "connection to the robot during the calibration");
  silence.join();
  // Resumed so later tests get a connected robot back.
  sim().Resume(sim::Stream::kRealtimeStates);
  EXPECT_TRUE(WaitFor([] { return robot().connected(); }));
}

TEST_F(MaintenanceTest, PtpConfiguration) {
  Maintenance maintenance(robot());
  // These are the simulator's starting PTP values.
  const PtpConfig initial = maintenance.ptp_config();
  EXPECT_FALSE(initial.flag_a);
  EXPECT_EQ(initial.network_port, NetworkPort::PORT_0);
  EXPECT_EQ(initial.time_zone, "UTC-8");
  EXPECT_TRUE(initial.flag_b);

  maintenance.SetPtpConfig(PtpConfig());
  // Command 112 carries the config as three ints and the time zone as its one string.
  EXPECT_THAT(LastRequest(112).int_container(), ElementsAre(0, 0, 1));
  EXPECT_THAT(LastRequest(112).string_container(), ElementsAre("UTC-8"));
  EXPECT_THAT(LastRequest(112).float_container(), IsEmpty());
  // A successful set logs that the control box must be rebooted.
  EXPECT_EQ(middleware2::Logger::Instance().History().back().text,
            "[ostrel::orva::Maintenance::SetPtpConfig] The control box needs to be rebooted for "
            "the new PTP configuration to take effect");

  PtpConfig changed;
  changed.flag_a = true;
  changed.network_port = NetworkPort::PORT_2;
  changed.time_zone = "UTC+8";
  changed.flag_b = false;
  maintenance.SetPtpConfig(changed);
  // The simulator applies the new config at once, so reading it back shows the change.
  const PtpConfig read = maintenance.ptp_config();
  EXPECT_TRUE(read.flag_a);
  EXPECT_EQ(read.network_port, NetworkPort::PORT_2);
  EXPECT_EQ(read.time_zone, "UTC+8");
  EXPECT_FALSE(read.flag_b);

  sim().ClearLogs();
  changed.time_zone = "UTC +8";
  // The whitespace is refused locally; no request goes out.
  EXPECT_THROW(maintenance.SetPtpConfig(changed), std::invalid_argument);
  EXPECT_THAT(SentIds(), IsEmpty());

  sim().ScriptOrva(112, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { maintenance.SetPtpConfig(PtpConfig()); }),
            "[ostrel::orva::Maintenance::SetPtpConfig] Failed to update the PTP configuration");
  // A reply with other than 3 ints and 1 string is a failure.
  orva_msgs::msg::RPCReply two_strings;
  two_strings.int_container() = {0, 0, 1};
  two_strings.string_container() = {"UTC", "UTC"};
  // Command 111 is the read. The first reply has the right ints but two strings, and the second
  // fails; both give the same error.
  sim().QueueOrva(111, {OrvaReplyScript::Carrying(two_strings), OrvaReplyScript::Fail()});
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ErrorOf<std::runtime_error>([&] { maintenance.ptp_config(); }),
              "[ostrel::orva::Maintenance::ptp_config] Failed to get the PTP configuration");
  }
}

}  // namespace
}  // namespace ostrel::orva::testing
