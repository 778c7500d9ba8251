// Uses only what an installed libostrel_orva offers: its public headers and shared library.
// With a serial number it connects to that robot over loopback and prints its description.

#include <iostream>

#include <ostrel/orva/data.hpp>
#include <ostrel/orva/robot.hpp>

int main(int argc, char** argv) {
  using namespace ostrel::orva;
  std::cout << "libostrel_orva " << kClientVersion << "\ncontrol modes:";
  for (const auto& name : kModeNames) std::cout << ' ' << name;
  std::cout << '\n';
  if (argc < 2) return 0;

  Robot robot(argv[1], {"127.0.0.1"}, false);
  std::cout << robot.info() << "\nconnected: " << robot.connected() << '\n';
  return robot.connected() ? 0 : 1;
}
