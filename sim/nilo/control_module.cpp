// Python face of the teleoperation library stand-in's control, for the tests.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <ostrel/nilo/standin.hpp>

#include <memory>
#include <string>
#include <vector>

namespace py = pybind11;
namespace standin = ostrel::nilo::standin;
using ostrel::orva::Robot;

namespace {
// Robots connected by connect_robots, watched without being owned.
std::vector<std::weak_ptr<Robot>>& Connected() {
  static std::vector<std::weak_ptr<Robot>> robots;
  return robots;
}
}  // namespace

PYBIND11_MODULE(_nilo_standin, m) {
  standin::SetLockProbe([] { return PyGILState_Check() == 1; });

  m.def("calls", [] {
    py::list out;
    for (const auto& call : standin::Calls()) out.append(py::make_tuple(call.text, call.lock_held));
    return out;
  });
  m.def("clear_calls", &standin::ClearCalls);
  m.def(
      "script",
      [](const std::string& method, const std::vector<double>& numbers,
         const std::vector<std::string>& texts, const std::string& throw_kind,
         const std::string& message, bool hold) {
        standin::Script(method, standin::Reply{numbers, texts, throw_kind, message, hold});
      },
      py::arg("method"), py::arg("numbers") = std::vector<double>{},
      py::arg("texts") = std::vector<std::string>{}, py::arg("throw_kind") = "",
      py::arg("message") = "", py::arg("hold") = false);
  m.def("release", &standin::Release, py::call_guard<py::gil_scoped_release>());
  m.def("clear_scripts", &standin::ClearScripts);
  m.def("set_robots", &standin::SetRobots, py::arg("robots"));
  // One new connection in `slots` pool slots, made here so that Python first meets it as a
  // result of the library.
  m.def(
      "connect_robots",
      [](const std::string& serial, const std::vector<std::string>& whitelist, std::size_t slots) {
        const auto robot = std::make_shared<Robot>(serial, whitelist, false);
        Connected().push_back(robot);
        standin::SetRobots(std::vector<std::shared_ptr<Robot>>(slots, robot));
      },
      py::arg("serial"), py::arg("whitelist"), py::arg("slots"),
      py::call_guard<py::gil_scoped_release>());
  m.def("connected_robots_alive", [] {
    std::size_t alive = 0;
    for (const auto& robot : Connected()) alive += robot.expired() ? 0 : 1;
    return alive;
  });
  m.def("robot_use_counts", [] {
    std::vector<long> counts;
    for (const auto& robot : standin::Robots()) counts.push_back(robot.use_count() - 1);
    return counts;
  });
  m.def("held_commands", &standin::HeldCommands);
  // Reads command i as the control loop does: the whole record under its mutex.
  m.def("loop_read", [](std::size_t i) {
    const auto cmds = standin::HeldCommands();
    auto& cmd = *cmds.at(i);
    std::lock_guard<std::mutex> lock(cmd.mtx);
    return std::make_tuple(cmd.pose, cmd.velocity, cmd.acceleration);
  });
}
