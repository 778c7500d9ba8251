// Entry point of _ostrelnilo: multi-phase initialisation with a per-interpreter module cache.
//
// The interpreter this module is built for has no slot to declare sub-interpreters unsupported,
// so the execution step refuses them itself.

#include <pybind11/pybind11.h>

#include <exception>

#include "bindings.hpp"

namespace {

namespace py = pybind11;
using namespace ostrel::teleop;

// Fully executed modules by spec name, kept in the interpreter's state dictionary.
constexpr const char* kModuleCacheKey = "__pybind11_module_cache";

py::dict ModuleCache() {
  PyObject* state = PyInterpreterState_GetDict(PyInterpreterState_Get());
  if (state == nullptr) {
    throw std::runtime_error("interpreter state dictionary is not available");
  }
  auto states = py::reinterpret_borrow<py::dict>(state);
  if (!states.contains(kModuleCacheKey)) {
    states[kModuleCacheKey] = py::dict();
  }
  return states[kModuleCacheKey];
}

py::object CachedModule(const py::handle& name) {
  py::dict cache = ModuleCache();
  return cache.contains(name) ? py::object(cache[name]) : py::object();
}

PyObject* CreateModule(PyObject* spec, PyModuleDef*) {
  try {
    const py::object name = py::reinterpret_borrow<py::object>(spec).attr("name");
    if (py::object cached = CachedModule(name)) {
      return cached.release().ptr();
    }
    return PyModule_NewObject(name.ptr());
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_ImportError, e.what());
  }
  return nullptr;
}

int ExecModule(PyObject* module) {
  if (PyInterpreterState_Get() != PyInterpreterState_Main()) {
    PyErr_SetString(PyExc_ImportError,
                    "module _ostrelnilo does not support loading in subinterpreters");
    return -1;
  }
  try {
    auto m = py::reinterpret_borrow<py::module_>(module);
    const py::object name = m.attr("__spec__").attr("name");
    if (CachedModule(name)) {
      return 0;
    }
    m.doc() = "Python bindings of the ostrel::nilo teleoperation library.";
    // Registers Robot, GripperStates and GripperParams, which results are converted to.
    py::module_::import("ostrelorva");
    DefineEnums(m);
    DefineFreeFunctions(m);
    DefineConstants(m);
    DefineNameLists(m);
    DefineNetworkConfigs(m);
    DefineRecords(m);
    DefineCartesianTeleop(m);
    DefineGripperRemoteControl(m);
    DefineJointTeleop(m);
    DefineDeviceTeleop(m);
    ScopeOneShotReads(m);
    ModuleCache()[name] = m;
    return 0;
  } catch (py::error_already_set& e) {
    py::raise_from(e, PyExc_ImportError, "initialization failed");
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_ImportError, e.what());
  }
  return -1;
}

PyModuleDef_Slot kSlots[] = {
    {Py_mod_create, reinterpret_cast<void*>(&CreateModule)},
    {Py_mod_exec, reinterpret_cast<void*>(&ExecModule)},
    {0, nullptr},
};

PyModuleDef kDefinition = {
    PyModuleDef_HEAD_INIT,
    "_ostrelnilo",
    nullptr,  // __doc__ is set by the execution step
    0,
    nullptr,
    kSlots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

extern "C" PYBIND11_EXPORT PyObject* PyInit__ostrelnilo() {
  PYBIND11_CHECK_PYTHON_VERSION
  // The type registry takes the lock through the main interpreter's thread state, which would
  // deadlock in a sub-interpreter; there the execution step refuses the import instead.
  if (PyInterpreterState_Get() == PyInterpreterState_Main()) {
    PYBIND11_ENSURE_INTERNALS_READY
  }
  return PyModuleDef_Init(&kDefinition);
}
