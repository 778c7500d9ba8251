#pragma once

// Runs the simulated controller executable as a child process, so that what the client sends
// and receives crosses UDP instead of being delivered inside the process. It can be ended
// politely (SIGTERM: the controller writes its logs), killed outright (SIGKILL: no goodbye on
// the network) and started again with the same command line.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace ostrel::sim {

class SimProcess {
 public:
  SimProcess(std::string executable, std::vector<std::string> arguments)
      : executable_(std::move(executable)), arguments_(std::move(arguments)) {
    Start();
  }
  ~SimProcess() { Stop(); }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Starts the process again after Stop, Kill or Wait; does nothing while it runs.
  void Start() {
    if (pid_ != 0) return;
    std::vector<std::string> args = {executable_};
    args.insert(args.end(), arguments_.begin(), arguments_.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = 0;
      throw std::runtime_error("cannot start " + executable_);
    }
  }

  bool running() const { return pid_ != 0; }

  // Each returns the exit status, or -1 when the process did not exit normally or was not
  // running.
  int Stop() { return End(SIGTERM); }
  int Kill() { return End(SIGKILL); }
  // Waits for the process to end by itself.
  int Wait() { return End(0); }

 private:
  int End(int signal_number) {
    if (pid_ == 0) return -1;
    if (signal_number != 0) kill(pid_, signal_number);
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, 0);
    pid_ = 0;
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string executable_;
  std::vector<std::string> arguments_;
  pid_t pid_ = 0;
};

}  // namespace ostrel::sim
