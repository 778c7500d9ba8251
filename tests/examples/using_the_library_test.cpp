// The README's example, run as a program of its own against the simulated controller in another
// process: it connects, switches to RT_JOINT_POSITION and streams from a Scheduler task, and
// exits with 0 only when it streamed and the robot accepted every command.
#include <gtest/gtest.h>

#include <ostrel/sim/sim_process.hpp>

namespace ostrel::orva {
namespace {

TEST(UsingTheLibraryExample, StreamsToTheSimulatedController) {
  sim::SimProcess controller(OSTREL_SIM_ROBOT_EXE,
                             {"--serial", "Talvo4s-DOC01", "--whitelist", "127.0.0.1"});
  sim::SimProcess example(OSTREL_USING_THE_LIBRARY_EXE, {"Talvo4s-DOC01"});
  EXPECT_EQ(example.Wait(), 0);
}

}  // namespace
}  // namespace ostrel::orva
