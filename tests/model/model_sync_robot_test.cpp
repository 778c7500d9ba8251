// Model's file sync against the simulated controller serving the seven-joint test arm: the
// robot's own URDF is the source, fetched under the robot's serial number.
#include <ostrel/orva/model.hpp>

#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connected_robot.hpp"
#include "model_test_support.hpp"
#include "scratch_dir.hpp"
#include "thrown.hpp"

namespace ostrel::orva {
namespace {

using sim::SimFiles;
using test::ErrorOf;
using test::ReadFile;
using test::WriteFile;
using testing::HasSubstr;
using testing::Not;

constexpr char kSerial[] = "Talvo4s-SYN01";

constexpr test::RobotSetup kSetup{kSerial};

class ModelSyncTest : public test::ConnectedRobotTest<kSetup> {
 protected:
  void SetUp() override {
    ConnectedRobotTest::SetUp();
    // Command 34 answers with a tool named Flange, so each Model built here attaches no tool, and
    // the simulated controller serves the arm fixture as the robot's URDF.
    orva_msgs::msg::RPCReply flange;
    flange.tool().name("Flange");
    sim_->ScriptOrva(34, sim::OrvaReplyScript::Carrying(flange));
    sim_->EditFiles(
        [](SimFiles& files) { files.urdf = orva_impl::rigid::testing::FixtureText("arm7.urdf"); });
  }
};

TEST_F(ModelSyncTest, SyncsTemplatesFromTheRobotsUrdf) {
  Model model(*robot_);
  test::ScratchDir dir;
  // The template gives joint2 an origin of 9 9 9, so the robot's own values replacing it show up
  // as that text being gone after the sync.
  WriteFile(dir / "t.urdf",
            "<robot name=\"t\"><joint name=\"joint2\"><origin xyz=\"9 9 9\"/></joint></robot>");
  // The template lists joint2 and joint9, and the check below expects only one joint counted and
  // joint2's empty entry to gain an x value.
  WriteFile(dir / "k.yaml", "kinematics:\n  joint2: {}\n  joint9: {x: 1}\n");
  // Logs are cleared after construction so only the sync requests are counted: each sync fetches
  // the URDF afresh with command 5 under the serial-number file name, giving exactly two requests.
  sim_->ClearLogs();
  model.SyncURDF((dir / "t.urdf").string());
  EXPECT_EQ(model.SyncKinematicsYAML((dir / "k.yaml").string()), 1U);
  const auto requests = sim_->orva_requests();
  ASSERT_EQ(requests.size(), 2U);
  for (const auto& request : requests) {
    EXPECT_EQ(request.cmd_id(), 5);
    EXPECT_EQ(request.text().to_string(), std::string(kSerial) + ".urdf");
  }
  EXPECT_THAT(ReadFile(dir / "t.urdf"), HasSubstr("<origin xyz=\""));
  EXPECT_THAT(ReadFile(dir / "t.urdf"), Not(HasSubstr("9 9 9")));
  EXPECT_THAT(ReadFile(dir / "k.yaml"), HasSubstr("joint2: {x: "));

  // With the served URDF emptied, both syncs must throw, and the snapshots taken next let the test
  // check that neither template file is touched on failure.
  sim_->EditFiles([](SimFiles& files) { files.urdf.clear(); });
  const std::string urdf_before = ReadFile(dir / "t.urdf");
  const std::string yaml_before = ReadFile(dir / "k.yaml");
  EXPECT_EQ(ErrorOf<std::runtime_error>([&] { model.SyncURDF((dir / "t.urdf").string()); }),
            "[ostrel::orva::Model::SyncURDF] Failed to obtain URDF from server");
  EXPECT_EQ(
      ErrorOf<std::runtime_error>([&] { model.SyncKinematicsYAML((dir / "k.yaml").string()); }),
      "[ostrel::orva::Model::SyncKinematicsYAML] Failed to obtain URDF from server");
  EXPECT_EQ(ReadFile(dir / "t.urdf"), urdf_before);
  EXPECT_EQ(ReadFile(dir / "k.yaml"), yaml_before);
}

}  // namespace
}  // namespace ostrel::orva
