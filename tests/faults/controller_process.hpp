/*
 * Owns one child process running a given executable, started on construction and by Start, and
 * ended with SIGTERM on destruction or SIGKILL through Kill. A pid_ of zero means no child, so
 * Start does nothing while one runs and End does nothing once it has ended.
 */
#pragma once

// The simulated controller executable as a child process that a test can kill outright
// (SIGKILL: no goodbye on the network) and start again.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace ostrel::faults {

class ControllerProcess {
 public:
  ControllerProcess(std::string executable, std::vector<std::string> arguments)
      : executable_(std::move(executable)), arguments_(std::move(arguments)) {
    Start();
  }
  ~ControllerProcess() { End(SIGTERM); }
  ControllerProcess(const ControllerProcess&) = delete;
  ControllerProcess& operator=(const ControllerProcess&) = delete;

  void Start() {
    if (pid_ != 0) return;
    std::vector<std::string> args = {executable_};
    args.insert(args.end(), arguments_.begin(), arguments_.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn uses argv[0] as the path without a PATH search, so the executable must be given
    // as a path.
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = 0;
      throw std::runtime_error("cannot start " + executable_);
    }
  }

  void Kill() { End(SIGKILL); }

 private:
  void End(int signal_number) {
    if (pid_ == 0) return;
    kill(pid_, signal_number);
    // Waiting reaps the child before pid_ is cleared, so a later Start never overlaps the old
    // process.
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  std::string executable_;
  std::vector<std::string> arguments_;
  pid_t pid_ = 0;
};

}  // namespace ostrel::faults
