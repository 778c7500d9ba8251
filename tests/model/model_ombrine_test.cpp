// A Model is refused for one robot model before anything is asked of the robot.
#include <ostrel/orva/model.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/orva/robot.hpp>
#include <ostrel/sim/sim_robot.hpp>
#include "thrown.hpp"

#include "api/robot_access.hpp"

namespace ostrel::orva {
namespace {

TEST(ModelOmbrineTest, RefusedBeforeAnyRequest) {
  sim::SimOptions options;
  options.serial = "Ombrine-MDL01";
  options.dof = 3;
  sim::SimRobot sim(options);
  Robot robot(options.serial, {"127.0.0.1"}, false, false);
  sim.ClearLogs();
  const long holders = RobotAccess::Client(robot).use_count();
  EXPECT_EQ(test::ErrorOf<std::logic_error>([&] { Model model(robot); }),
            "[ostrel::orva::Model] Ombrine is not supported");
  EXPECT_EQ(sim.orva_request_count(), 0U);
  EXPECT_EQ(RobotAccess::Client(robot).use_count(), holders);
}

}  // namespace
}  // namespace ostrel::orva
