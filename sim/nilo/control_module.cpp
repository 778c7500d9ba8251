// Python face of the teleoperation library stand-in's control, for the tests.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <ostrel/nilo/standin.hpp>

namespace py = pybind11;
namespace standin = ostrel::nilo::standin;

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
