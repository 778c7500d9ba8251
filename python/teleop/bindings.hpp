#pragma once

// Definition steps of the module, run by its execution step in this order.

#include <pybind11/pybind11.h>

#include <memory>
#include <utility>

#include "casters.hpp"
#include "constructed.hpp"
#include "library.hpp"

namespace ostrel {
namespace teleop {

namespace py = pybind11;

void DefineEnums(py::module_& m);
void DefineFreeFunctions(py::module_& m);
void DefineConstants(py::module_& m);
void DefineNameLists(py::module_& m);
void DefineNetworkConfigs(py::module_& m);
void DefineRecords(py::module_& m);
void DefineCartesianTeleop(py::module_& m);
void DefineGripperRemoteControl(py::module_& m);
void DefineJointTeleop(py::module_& m);
void DefineDeviceTeleop(py::module_& m);

// Builds a library object with the interpreter lock released. The arguments must not be owned
// by Python objects that other threads can change meanwhile: callers pass their own copies.
template <typename T, typename... Args>
std::unique_ptr<T> ConstructUnlocked(Args&&... args) {
  py::gil_scoped_release unlocked;
  return std::make_unique<T>(std::forward<Args>(args)...);
}

using Unlocked = py::call_guard<py::gil_scoped_release>;

}  // namespace teleop
}  // namespace ostrel
