// Connects a Robot to the simulated robot controller, started here as a second process, and
// prints the robot's description and current states. Run it inside a private network namespace:
//   scripts/netns-run build/examples/ostrel-robot-demo [SERIAL]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <ostrel/orva/robot.hpp>

extern char** environ;

int main(int argc, char** argv) {
  std::string serial = argc > 1 ? argv[1] : "Talvo4s-SIM01";
  std::string sim_path = OSTREL_SIM_ROBOT_EXE;
  std::string serial_flag = "--serial";
  char* sim_argv[] = {sim_path.data(), serial_flag.data(), serial.data(), nullptr};
  pid_t sim = 0;
  if (posix_spawn(&sim, sim_path.c_str(), nullptr, nullptr, sim_argv, environ) != 0) {
    std::cerr << "cannot start " << sim_path << '\n';
    return 1;
  }
  int status = 0;
  try {
    ostrel::orva::Robot robot(serial, {"127.0.0.1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::cout << "Robot info:\n" << robot.info() << "\n\n";
    std::cout << "Operational status: "
              << ostrel::orva::kOperationalStatusNames[static_cast<int>(robot.operational_status())]
              << ", mode: " << ostrel::orva::kModeNames[static_cast<int>(robot.mode())] << "\n\n";
    std::cout << "Robot states:\n" << robot.states() << '\n';
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    status = 1;
  }
  kill(sim, SIGTERM);
  waitpid(sim, nullptr, 0);
  return status;
}
