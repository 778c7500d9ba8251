// Uses only what an installed libostrel_orva offers: its public headers and shared library.

#include <iostream>

#include <ostrel/orva/data.hpp>

int main() {
  using namespace ostrel::orva;
  std::cout << "libostrel_orva " << kClientVersion << "\ncontrol modes:";
  for (const auto& name : kModeNames) std::cout << ' ' << name;
  std::cout << '\n';

  RobotInfo info;
  info.serial_num = "Talvo4-ABC01";
  info.DoF_m = 7;
  info.DoF = 7;
  std::cout << info << '\n';
  return 0;
}
