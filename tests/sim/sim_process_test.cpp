// The simulated controller as its own process: the client side reaches it over UDP.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client_side.hpp"

extern char** environ;

namespace ostrel::sim {
namespace {

class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args) {
    args.insert(args.begin(), OSTREL_SIM_ROBOT_EXE);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }

  ~SimProcess() {
    if (pid_ > 0) Stop();
  }

  bool running() const { return pid_ > 0; }

  // SIGTERM, then the exit status.
  int Stop() {
    kill(pid_, SIGTERM);
    return Wait();
  }

  // The exit status, -1 when it did not exit normally.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
};

TEST(SimProcessTest, ServesAnotherProcessAndStopsOnSigterm) {
  SimProcess sim({"--serial", "Talvo10-SIM02", "--dof", "6", "--rate", "200"});
  ASSERT_TRUE(sim.running());
  testing::ClientSide client("Talvo10_SIM02");
  ASSERT_TRUE(client.WaitUntilMatched());

  orva_msgs::msg::RPCReply info;
  ASSERT_TRUE(client.CallOrva(6, info));
  EXPECT_TRUE(info.success());
  EXPECT_EQ(info.int_container(), (std::vector<std::int32_t>{0, 6, 6, 1}));
  ASSERT_EQ(info.float_container().size(), 24u);
  EXPECT_FLOAT_EQ(info.float_container()[18], 320.0f) << "the Talvo10 family's first torque limit";
  EXPECT_EQ(client.basic.get().joint_states().q().size(), 6u);

  EXPECT_EQ(sim.Stop(), 0);
}

TEST(SimProcessTest, RefusesAMalformedCommandLine) {
  SimProcess sim({"--dof"});
  ASSERT_TRUE(sim.running());
  EXPECT_EQ(sim.Wait(), 2);
}

}  // namespace
}  // namespace ostrel::sim
