// The simulated controller as its own process: the client side reaches it over UDP.
#include <gtest/gtest.h>

#include <ostrel/sim/sim_process.hpp>

#include "client_side.hpp"

namespace ostrel::sim {
namespace {

// The client's suffix is the serial with its hyphen replaced by an underscore, which must match
// the topic suffix the child process uses.
TEST(SimProcessTest, ServesAnotherProcessAndStopsOnSigterm) {
  SimProcess sim(OSTREL_SIM_ROBOT_EXE,
                 {"--serial", "Talvo10-SIM02", "--dof", "6", "--rate", "200"});
  ASSERT_TRUE(sim.running());
  testing::ClientSide client("Talvo10_SIM02");
  ASSERT_TRUE(client.WaitUntilMatched());

  orva_msgs::msg::RPCReply info;
  ASSERT_TRUE(client.CallOrva(6, info));
  EXPECT_TRUE(info.success());
  EXPECT_EQ(info.int_container(), (std::vector<std::int32_t>{0, 6, 6, 1}));
  // 24 floats for 6 joints is four groups of six, so index 18 opens the fourth group.
  ASSERT_EQ(info.float_container().size(), 24u);
  EXPECT_FLOAT_EQ(info.float_container()[18], 320.0f) << "the Talvo10 family's first torque limit";
  EXPECT_EQ(client.basic.get().joint_states().q().size(), 6u);

  // Stop ends the child, and 0 is the exit status it must report.
  EXPECT_EQ(sim.Stop(), 0);
}

TEST(SimProcessTest, RefusesAMalformedCommandLine) {
  SimProcess sim(OSTREL_SIM_ROBOT_EXE, {"--dof"});
  // The process has started before it reads its arguments, so it counts as running until it exits.
  ASSERT_TRUE(sim.running());
  // 2 is the exit status expected for the incomplete "--dof" option.
  EXPECT_EQ(sim.Wait(), 2);
}

}  // namespace
}  // namespace ostrel::sim
