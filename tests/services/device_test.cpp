// Device and Gripper against the simulated controller.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostrel/orva/device.hpp>
#include <ostrel/orva/gripper.hpp>

#include "logger/logger.hpp"
#include "service_session.hpp"

namespace ostrel::orva::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The simulator's two devices, in the order its list reports them; SimState holds them as
// devices[0] and devices[1].
const std::string kGripper = "Gripper-Sim";
const std::string kSensor = "Sensor-Sim";

using DeviceTest = ServiceSession;

// Device and Gripper both fail their construction checks with Device's texts and send nothing.
// Both throw when the device-list request (40) fails, and keep no client holder afterwards. A
// Gripper that is built holds two clients, and it releases them when destroyed.
TEST_F(DeviceTest, ConstructionFailures) {
  // Taken before any construction, so later checks measure only what these objects add or leak.
  const long holders = ClientHolders();
  // The Gripper builds its Device first: the Device's texts.
  ExpectConstructionChecks("Device", [] { Device device(robot()); });
  ExpectConstructionChecks("Device", [] { Gripper gripper(robot()); });
  EXPECT_THAT(SentIds(), IsEmpty());

  sim().ScriptOrva(40, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([] { Device device(robot()); }),
            "[ostrel::orva::Device] Failed to initialize device list");
  EXPECT_EQ(ErrorOf<std::runtime_error>([] { Gripper gripper(robot()); }),
            "[ostrel::orva::Device] Failed to initialize device list");
  EXPECT_EQ(ClientHolders(), holders);

  // Without the failing script, construction succeeds.
  sim().ClearScripts();
  {
    Gripper gripper(robot());
    EXPECT_EQ(ClientHolders(), holders + 2);  // the Gripper and its Device
  }
  EXPECT_EQ(ClientHolders(), holders);
}

// The device list is read once, by request 40, when the Device is built. A device added to the
// simulator later is unknown to it. Every method taking a name rejects that device locally with
// invalid_argument, before anything is sent.
TEST_F(DeviceTest, NamesAreFixedAtConstruction) {
  Device device(robot());
  EXPECT_THAT(device.list(), ElementsAre(kGripper, kSensor));
  sim().Update([](SimState& s) {
    sim::SimDevice late;
    late.name = "Late-Sim";
    s.services.devices.push_back(late);
  });
  // ClearLogs empties the record of sent requests, so the IsEmpty check below covers only the
  // calls in between.
  sim().ClearLogs();

  EXPECT_TRUE(device.exist(kSensor));
  // Matching is exact: a name differing only in case is not found.
  EXPECT_FALSE(device.exist("sensor-sim"));
  EXPECT_FALSE(device.exist("Late-Sim"));
  EXPECT_THAT(device.list(), ElementsAre(kGripper, kSensor));
  const std::string late = "Late-Sim";
  // Each method that takes a name, paired with the name its error text embeds after "Device::".
  const std::vector<std::pair<std::string, std::function<void()>>> named{
      {"enabled", [&] { device.enabled(late); }}, {"connected", [&] { device.connected(late); }},
      {"Enable", [&] { device.Enable(late); }},   {"Disable", [&] { device.Disable(late); }},
      {"params", [&] { device.params(late); }},   {"Command", [&] { device.Command(late, {}); }},
  };
  for (const auto& [method, call] : named) {
    EXPECT_EQ(
        ErrorOf<std::invalid_argument>(call),
        "[ostrel::orva::Device::" + method + "] The specified device [Late-Sim] does not exist");
  }
  EXPECT_THAT(SentIds(), IsEmpty());

  // A Device built now reads the updated list and knows the late device.
  EXPECT_TRUE(Device(robot()).exist(late));
}

// enabled and connected each send request 45 with the device name. Enable and Disable send request
// 41, with the name in text and 1 or 0 as the only int.
TEST_F(DeviceTest, StateEnableAndDisable) {
  Device device(robot());
  // Only the sensor is disconnected; the gripper stays connected.
  sim().Update([](SimState& s) { s.services.devices[1].connected = false; });
  EXPECT_FALSE(device.enabled(kSensor));
  EXPECT_FALSE(device.connected(kSensor));
  EXPECT_TRUE(device.connected(kGripper));
  EXPECT_THAT(LastRequest(45).string_container(), ElementsAre(kGripper));

  device.Enable(kSensor);
  const auto enable = LastRequest(41);
  EXPECT_STREQ(enable.text().c_str(), kSensor.c_str());
  EXPECT_THAT(enable.int_container(), ElementsAre(1));
  EXPECT_THAT(enable.float_container(), IsEmpty());
  EXPECT_THAT(enable.string_container(), IsEmpty());
  EXPECT_TRUE(device.enabled(kSensor));

  device.Disable(kSensor);
  EXPECT_THAT(LastRequest(41).int_container(), ElementsAre(0));
  EXPECT_FALSE(device.enabled(kSensor));
  // 40 comes from construction, then three 45s from the three queries, then 41 followed by 45
  // twice, for Enable plus enabled and for Disable plus enabled.
  EXPECT_THAT(SentIds(), ElementsAre(40, 45, 45, 45, 41, 45, 41, 45));

  // Failing both ids separates the two error texts: a query reports no reply, and a write reports
  // a failed delivery.
  sim().ScriptOrva(45, OrvaReplyScript::Fail());
  sim().ScriptOrva(41, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { device.enabled(kSensor); }),
            "[ostrel::orva::Device::enabled] No reply from the robot");
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { device.connected(kSensor); }),
            "[ostrel::orva::Device::connected] No reply from the robot");
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { device.Enable(kSensor); }),
            "[ostrel::orva::Device::Enable] Failed to deliver the request");
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { device.Disable(kSensor); }),
            "[ostrel::orva::Device::Disable] Failed to deliver the request");
}

// params sends 43 to list the parameter names, then one 44 per name, seven here. It decodes int,
// double, string, double-list and string-list values. Neither "reserved" nor "secret" yields an
// entry, which leaves five. "secret" has an unsupported type and is logged rather than thrown.
TEST_F(DeviceTest, ParamsOfEveryKind) {
  Device device(robot());
  const DeviceParams params = device.params(kSensor);
  EXPECT_EQ(params.size(), 5u);  // "reserved" has no value, "secret" is refused
  EXPECT_THAT(LastRequest(43).string_container(), ElementsAre(kSensor));
  // The last 44 asks for "secret", with the device name first.
  EXPECT_THAT(LastRequest(44).string_container(), ElementsAre(kSensor, "secret"));
  EXPECT_THAT(SentIds(), ElementsAre(40, 43, 44, 44, 44, 44, 44, 44, 44));
  EXPECT_EQ(std::get<int>(params.at("rate")), 100);
  EXPECT_EQ(std::get<double>(params.at("gain")), 0.5);
  EXPECT_EQ(std::get<std::string>(params.at("model")), "S-1");
  EXPECT_EQ(std::get<std::vector<double>>(params.at("offsets")), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(std::get<std::vector<std::string>>(params.at("axes")),
            (std::vector<std::string>{"x", "y", "z"}));
  // The skipped parameter shows up only in the process log, not as an exception.
  const auto history = middleware2::Logger::Instance().History();
  EXPECT_TRUE(std::any_of(history.begin(), history.end(), [](const middleware2::LogRecord& r) {
    return r.text ==
           "[ostrel::orva::Device::params] Data type of parameter [secret] is not supported yet "
           "and will be omitted";
  }));

  // With two ints in the first parameter, the whole call fails with the delivery error, and no
  // partial result is returned.
  sim().Update([](SimState& s) { s.services.devices[1].params[0].ints = {1, 2}; });
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { device.params(kSensor); }),
            "[ostrel::orva::Device::params] Failed to deliver the request");
  // A failed name list (43) fails params for any device.
  sim().ScriptOrva(43, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { device.params(kGripper); }),
            "[ostrel::orva::Device::params] Failed to deliver the request");
}

// Command sends request 42 with the device name in text and the map encoded as in
// EncodeDeviceCommand: in name order Count, isInit, targetWidth, one index per entry across the
// three containers. The device is enabled first because the simulator refuses commands to a
// disabled one.
TEST_F(DeviceTest, CommandContainers) {
  Device device(robot());
  device.Enable(kSensor);
  device.Command(kSensor, {{"targetWidth", 0.1}, {"isInit", true}, {"Count", 3}});
  const auto command = LastRequest(42);
  EXPECT_STREQ(command.text().c_str(), kSensor.c_str());
  // 3 for Count, 1 for isInit set true, and 0 as the placeholder for targetWidth.
  EXPECT_THAT(command.int_container(), ElementsAre(3, 1, 0));
  EXPECT_THAT(command.float_container(), ElementsAre(0.0f, 0.0f, 0.1f));
  EXPECT_THAT(command.string_container(),
              ElementsAre("Count<int>", "isInit<bool>", "targetWidth<double>"));

  // An empty map is still sent, with all three containers empty.
  device.Command(kSensor, {});
  const auto empty = LastRequest(42);
  EXPECT_STREQ(empty.text().c_str(), kSensor.c_str());
  EXPECT_THAT(empty.int_container(), IsEmpty());
  EXPECT_THAT(empty.float_container(), IsEmpty());
  EXPECT_THAT(empty.string_container(), IsEmpty());

  device.Disable(kSensor);  // the controller refuses commands to a disabled device
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] {
              device.Command(kSensor, {{"isInit", true}});
            }),
            "[ostrel::orva::Device::Command] Failed to deliver the request");
}

using GripperTest = ServiceSession;

// Before Enable, params holds defaults (empty name, zero ranges), while states already follow the
// simulator's stream. Every command method throws logic_error without sending. Enable of an
// unknown name fails locally, and a failed 41 reply leaves no gripper enabled.
TEST_F(GripperTest, GuardsBeforeEnable) {
  Gripper gripper(robot());
  const GripperParams empty = gripper.params();
  EXPECT_EQ(empty.name, "");
  EXPECT_EQ(empty.max_width, 0.0);
  sim().Update([](SimState& s) {
    s.gripper_width = 0.025;
    s.gripper_force = -3.5;
    s.gripper_moving = true;
  });
  // States arrive asynchronously from the stream, so the test waits for the moving flag before
  // reading width and force.
  ASSERT_TRUE(WaitFor([&] { return gripper.states().is_moving; }));
  EXPECT_EQ(gripper.states().width, 0.025f);  // widened from the stream's float
  EXPECT_EQ(gripper.states().force, -3.5);
  sim().ClearLogs();

  const std::vector<std::pair<std::string, std::function<void()>>> guarded{
      {"Disable", [&] { gripper.Disable(); }}, {"Init", [&] { gripper.Init(); }},
      {"Grasp", [&] { gripper.Grasp(1.0); }},  {"Move", [&] { gripper.Move(0.05, 0.1, 1.0); }},
      {"Stop", [&] { gripper.Stop(); }},
  };
  for (const auto& [method, call] : guarded) {
    EXPECT_EQ(ErrorOf<std::logic_error>(call),
              "[ostrel::orva::Gripper::" + method + "] No gripper enabled");
  }
  EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { gripper.Enable("Nothing"); }),
            "[ostrel::orva::Gripper::Enable] The specified gripper [Nothing] does not exist");
  // The guards and the unknown-name check reached nothing on the controller.
  EXPECT_THAT(SentIds(), IsEmpty());
  sim().ScriptOrva(41, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { gripper.Enable(kGripper); }),
            "[ostrel::orva::Gripper::Enable] Failed to deliver the request");
  // The failed Enable recorded no gripper.
  EXPECT_EQ(gripper.params().name, "");
}

// Enable reads the gripper's ranges. Out-of-range arguments throw before anything is sent. Values
// lying exactly on a bound are moved 0.0001 inside it before sending.
TEST_F(GripperTest, EnableReadsRangesAndCommandsArePulledInside) {
  Gripper gripper(robot());
  gripper.Enable(kGripper);
  const GripperParams p = gripper.params();
  EXPECT_EQ(p.name, kGripper);
  EXPECT_EQ(p.min_width, 0.0);
  // The expected values are float literals, because these ranges compare equal to the float
  // values, not to 0.1 or 0.01.
  EXPECT_EQ(p.max_width, 0.1f);
  EXPECT_EQ(p.min_vel, 0.01f);
  EXPECT_EQ(p.max_vel, 0.2f);
  EXPECT_EQ(p.min_force, -40.0);
  EXPECT_EQ(p.max_force, 40.0);

  sim().ClearLogs();
  // Only one gripper may be enabled at a time; asking for another while one is on is a
  // logic_error.
  EXPECT_EQ(ErrorOf<std::logic_error>([&] { gripper.Enable(kSensor); }),
            "[ostrel::orva::Gripper::Enable] Gripper [Gripper-Sim] is currently "
            "enabled and needs to be disabled before another gripper can be "
            "enabled");
  EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { gripper.Grasp(40.001); }),
            "[ostrel::orva::Gripper::Grasp] Input parameter [force] is outside the valid range");
  // Move checks width, then velocity, then force_limit, so only the first bad argument is named.
  EXPECT_EQ(ErrorOf<std::invalid_argument>(
                [&] { gripper.Move(0.2, 1.0, 0); }),  // width and velocity bad: width reported
            "[ostrel::orva::Gripper::Move] Input parameter [width] is outside the valid range");
  EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { gripper.Move(0.05, 0.0, 0); }),
            "[ostrel::orva::Gripper::Move] Input parameter [velocity] is outside the valid range");
  // -41 lies below min_force of -40.
  EXPECT_EQ(
      ErrorOf<std::invalid_argument>([&] { gripper.Move(0.05, 0.1, -41); }),
      "[ostrel::orva::Gripper::Move] Input parameter [force_limit] is outside the valid range");
  // None of the rejected calls was sent.
  EXPECT_THAT(SentIds(), IsEmpty());

  gripper.Init();
  EXPECT_THAT(LastRequest(42).string_container(), ElementsAre("isInit<bool>"));
  EXPECT_THAT(LastRequest(42).int_container(), ElementsAre(1));

  gripper.Grasp(40.0);  // at the bound: sent 0.0001 inside
  EXPECT_THAT(LastRequest(42).string_container(), ElementsAre("targetForce<double>"));
  // 40.0 minus 0.0001 gives 39.9999, compared after narrowing to float.
  EXPECT_THAT(LastRequest(42).float_container(), ElementsAre(static_cast<float>(40.0 - 0.0001)));

  // Each bound is pulled inside: max_vel 0.2 becomes 0.1999, and min_width 0 becomes 0.0001. A
  // force of 0.00005 is within range and goes out unchanged. The strings follow name order: force,
  // vel, width.
  gripper.Move(p.min_width, p.max_vel, 0.00005);
  const auto move = LastRequest(42);
  EXPECT_THAT(move.string_container(),
              ElementsAre("targetForce<double>", "targetVel<double>", "targetWidth<double>"));
  EXPECT_THAT(move.float_container(),
              ElementsAre(static_cast<float>(0.00005), static_cast<float>(p.max_vel - 0.0001),
                          static_cast<float>(p.min_width + 0.0001)));
  // The simulator moves to the commanded width of 0.0001.
  ASSERT_TRUE(WaitFor([&] { return gripper.states().width == static_cast<float>(0.0001); }));

  // Stop holds the live width, even outside the range, at the slowest velocity.
  sim().Update([](SimState& s) { s.gripper_width = 0.5; });
  ASSERT_TRUE(WaitFor([&] { return gripper.states().width == 0.5; }));
  // Stop sends the live width of 0.5 as it is, although it exceeds max_width of 0.1, with velocity
  // min_vel plus 0.0001, about 0.0101.
  gripper.Stop();
  const auto stop = LastRequest(42);
  EXPECT_THAT(stop.string_container(), ElementsAre("targetVel<double>", "targetWidth<double>"));
  EXPECT_THAT(stop.float_container(), ElementsAre(static_cast<float>(p.min_vel + 0.0001), 0.5f));

  // Disabled behind the gripper's back: the controller refuses its commands.
  sim().Update([](SimState& s) { s.services.devices[0].enabled = false; });
  // The simulator now refuses commands, and the gripper reports a delivery failure.
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { gripper.Init(); }),
            "[ostrel::orva::Gripper::Init] Failed to deliver the request");
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { gripper.Stop(); }),
            "[ostrel::orva::Gripper::Stop] Failed to deliver the request");

  // A failed Disable keeps the gripper enabled, as checked below.
  sim().ScriptOrva(41, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { gripper.Disable(); }),
            "[ostrel::orva::Gripper::Disable] Failed to deliver the request");
  EXPECT_EQ(gripper.params().name, kGripper);  // still enabled
  sim().ClearScripts();
  // Once Disable succeeds, params returns to its defaults.
  gripper.Disable();
  EXPECT_EQ(gripper.params().name, "");
  EXPECT_EQ(gripper.params().max_force, 0.0);
  EXPECT_THAT(LastRequest(41).int_container(), ElementsAre(0));
}

// When reading the parameters fails during Enable, the enable has already happened: the gripper
// stays enabled with default ranges and must be disabled.
TEST_F(GripperTest, ParameterFailuresLeaveTheGripperEnabled) {
  Gripper gripper(robot());
  sim().Update([](SimState& s) {
    // The second parameter of devices[0] loses its floats and gets an int instead, so parsing the
    // gripper's parameters fails.
    auto& max_width = s.services.devices[0].params[1];
    max_width.floats.clear();
    max_width.ints = {1};
  });
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { gripper.Enable(kGripper); }),
            "[ostrel::orva::Gripper::Enable] Failed to parse gripper parameters");
  EXPECT_EQ(gripper.params().name, kGripper);
  EXPECT_EQ(gripper.params().max_width, 0.0);
  // Disable works for a gripper left enabled by a failed Enable and clears its name.
  gripper.Disable();
  EXPECT_EQ(gripper.params().name, "");

  // A failed name list (43) makes fetching the parameters fail.
  sim().ScriptOrva(43, OrvaReplyScript::Fail());
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { gripper.Enable(kGripper); }),
            "[ostrel::orva::Gripper::Enable] Failed to fetch gripper parameters");
  // Enabled despite the failure: a second Enable is refused for the gripper already on.
  EXPECT_EQ(ErrorOf<std::logic_error>([&] { gripper.Enable(kGripper); }),
            "[ostrel::orva::Gripper::Enable] Gripper [" + std::string(kGripper) +
                "] is currently enabled and needs to be disabled before another gripper can be "
                "enabled");
  gripper.Disable();
}

}  // namespace
}  // namespace ostrel::orva::testing
