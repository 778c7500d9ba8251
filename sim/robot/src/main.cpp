// ostrel-sim-robot: runs the simulated robot controller until SIGINT or SIGTERM.
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

#include "ostrel/sim/sim_robot.hpp"

namespace {

constexpr const char* kUsage =
    "usage: ostrel-sim-robot [--serial SERIAL] [--dof N] [--external-axes N]\n"
    "                        [--rate HZ] [--stream-rate HZ] [--whitelist ADDR[,ADDR...]]\n"
    "                        [--motion-log FILE]\n"
    "Serves the robot's Orva and Bexa servers on DDS domain 10 until interrupted.\n";

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream stream(text);
  // Empty items are skipped, so "a,,b" gives {"a", "b"}.
  for (std::string item; std::getline(stream, item, ',');) {
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

// Returns false on a malformed command line.
bool ParseArguments(int argc, char** argv, ostrel::sim::SimOptions& options,
                    std::string& motion_log) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Every flag takes exactly one value, so help, or a flag given as the last argument, ends
    // parsing with the usage text.
    if (flag == "--help" || flag == "-h" || i + 1 >= argc) return false;
    const std::string value = argv[++i];
    // std::stoul and std::stod throw when the text does not start with a number, and that also
    // counts as malformed.
    try {
      if (flag == "--serial") {
        options.serial = value;
      } else if (flag == "--dof") {
        options.dof = std::stoul(value);
      } else if (flag == "--external-axes") {
        options.external_axes = std::stoul(value);
      } else if (flag == "--rate") {
        options.realtime_states_rate_hz = std::stod(value);
      } else if (flag == "--stream-rate") {
        options.stream_data_rate_hz = std::stod(value);
      } else if (flag == "--motion-log") {
        motion_log = value;
      } else if (flag == "--whitelist") {
        options.whitelist = SplitList(value);
      } else {
        return false;
      }
    } catch (const std::exception&) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ostrel::sim::SimOptions options;
  std::string motion_log;
  if (!ParseArguments(argc, argv, options, motion_log)) {
    std::cerr << kUsage;
    // A malformed command line exits with status 2, while start-up and log failures exit with
    // status 1.
    return 2;
  }
  // Blocked before any thread starts, so only sigwait below receives them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Threads inherit the mask from this thread, so this call must come before SimRobot starts its
  // threads.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    ostrel::sim::SimRobot robot(options);
    std::cout << "ostrel-sim-robot: serving " << options.serial << " with " << options.dof
              << " joints" << std::endl;
    int received = 0;
    // This blocks until SIGINT or SIGTERM arrives. Since both are blocked, neither can end the
    // process on its own.
    sigwait(&signals, &received);
    // Written on the way out: what arrived, for a client that measures its own commands.
    if (!motion_log.empty() &&
        !ostrel::sim::WriteMotionLog(motion_log, robot.received_commands())) {
      std::cerr << "ostrel-sim-robot: cannot write " << motion_log << '\n';
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "ostrel-sim-robot: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
