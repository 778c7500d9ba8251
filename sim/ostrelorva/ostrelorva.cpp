// Robot client types as the robot client's Python package registers them.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>

#include <ostrel/orva/gripper.hpp>
#include <ostrel/orva/robot.hpp>

namespace py = pybind11;
using ostrel::orva::GripperParams;
using ostrel::orva::GripperStates;
using ostrel::orva::Robot;

// Defines the Python module, which registers the Robot class and the gripper state and parameter
// records.
PYBIND11_MODULE(ostrelorva, m) {
  m.doc() = "Robot client types (test stand-in of the robot client's Python package)";

  // The shared_ptr holder lets Python and C++ jointly own a Robot handed across as a shared_ptr.
  // The constructor runs with the interpreter lock released, and whitelist, verbose and lite
  // default to empty, true and false.
  py::class_<Robot, std::shared_ptr<Robot>>(m, "Robot")
      .def(py::init<const std::string&, const std::vector<std::string>&, bool, bool>(),
           py::arg("serial_num"),
           py::arg("network_interface_whitelist") = std::vector<std::string>{},
           py::arg("verbose") = true, py::arg("lite") = false,
           py::call_guard<py::gil_scoped_release>())
      .def("connected", &Robot::connected)
      .def("lite", &Robot::lite);

  // Default-constructible, with every field readable and writable from Python, as are the
  // GripperParams below.
  py::class_<GripperStates>(m, "GripperStates")
      .def(py::init<>())
      .def_readwrite("width", &GripperStates::width)
      .def_readwrite("force", &GripperStates::force)
      .def_readwrite("is_moving", &GripperStates::is_moving);

  py::class_<GripperParams>(m, "GripperParams")
      .def(py::init<>())
      .def_readwrite("name", &GripperParams::name)
      .def_readwrite("min_width", &GripperParams::min_width)
      .def_readwrite("max_width", &GripperParams::max_width)
      .def_readwrite("min_vel", &GripperParams::min_vel)
      .def_readwrite("max_vel", &GripperParams::max_vel)
      .def_readwrite("min_force", &GripperParams::min_force)
      .def_readwrite("max_force", &GripperParams::max_force);
}
