// One-shot iterables read once per call, and constructor calls that meet a running one refused
// (one_shot_reads.hpp).

#include "one_shot_reads.hpp"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {
namespace teleop {

namespace py = pybind11;

namespace {

using Dispatch = PyObject* (*)(PyObject*, PyObject*, PyObject*);

// This module's copy of pybind11's dispatcher: every function the module defines, and no other
// module's, calls through it.
struct Pybind11Dispatch : py::cpp_function {
  static Dispatch Get() { return &py::cpp_function::dispatcher; }
};

constexpr const char* kTryMarkerName = "ostrel.teleop.one_shot_try";

// What the current call of one of the module's functions has read from one-shot iterables.
class CallReads {
 public:
  CallReads() : outer_(current_) { current_ = this; }
  ~CallReads() { current_ = outer_; }
  CallReads(const CallReads&) = delete;
  CallReads& operator=(const CallReads&) = delete;

  static CallReads* current() { return current_; }

  py::tuple Read(py::handle iterable) {
    MarkTry();
    std::size_t index = 0;
    while (index < entries_.size() && !entries_[index].iterable.is(iterable)) {
      ++index;
    }
    const bool known = index < entries_.size();
    if (known && !entries_[index].read_in_try) {
      entries_[index].read_in_try = true;
      return entries_[index].items;
    }
    py::tuple items = ReadNow(iterable);
    if (!known) {
      entries_.push_back({py::reinterpret_borrow<py::object>(iterable), items, true});
    }
    return items;
  }

  static py::tuple ReadNow(py::handle iterable) {
    PyObject* const items = PySequence_Tuple(iterable.ptr());
    if (items == nullptr) {
      throw py::error_already_set();
    }
    return py::reinterpret_steal<py::tuple>(items);
  }

 private:
  struct Entry {
    py::object iterable;  // kept alive, so its address names no other object meanwhile
    py::tuple items;
    bool read_in_try;
  };

  // pybind11 keeps the temporaries of each overload's try in a frame of its own; a marker left
  // there tells, when the frame drops it, that the try is over.
  void MarkTry() {
    if (try_marked_) {
      return;
    }
    PyObject* const marker = PyCapsule_New(this, kTryMarkerName, &EndTry);
    if (marker == nullptr) {
      throw py::error_already_set();
    }
    py::detail::loader_life_support::add_patient(py::reinterpret_steal<py::object>(marker));
    try_marked_ = true;
  }

  static void EndTry(PyObject* marker) {
    auto* const reads = static_cast<CallReads*>(PyCapsule_GetPointer(marker, kTryMarkerName));
    reads->try_marked_ = false;
    for (Entry& entry : reads->entries_) {
      entry.read_in_try = false;
    }
  }

  static thread_local CallReads* current_;
  CallReads* const outer_;
  std::vector<Entry> entries_;
  bool try_marked_ = false;
};

thread_local CallReads* CallReads::current_ = nullptr;

// A constructor call (__init__, __setstate__) of the module, claiming its instance while it runs.
// pybind11 skips a constructor call on an instance it has already constructed, but it checks only
// when the call starts: reading the arguments runs Python code (a generator, a __getitem__, an
// __index__) that may call a constructor on the same instance, and pybind11 would then construct
// it twice and abort the process. A call on an instance claimed by a running one, from this or
// another thread, fails with RuntimeError instead, and the claiming call goes on.
class ConstructorCall {
 public:
  ConstructorCall(PyObject* function, PyObject* args) {
    const auto* const record = static_cast<const py::detail::function_record*>(
        PyCapsule_GetPointer(function, py::detail::get_function_record_capsule_name()));
    if (record == nullptr) {
      refused_ = true;  // with the error PyCapsule_GetPointer set
      return;
    }
    if (!record->is_constructor || PyTuple_GET_SIZE(args) == 0) {
      return;
    }
    const Claim claim{PyTuple_GET_ITEM(args, 0), record->scope.ptr()};
    for (const Claim& running : Running()) {
      if (running == claim) {
        PyErr_Format(PyExc_RuntimeError, "%s.%s(): the object is already being constructed",
                     Py_TYPE(claim.first)->tp_name, record->name);
        refused_ = true;
        return;
      }
    }
    Running().push_back(claim);
    claim_ = claim;
  }
  ~ConstructorCall() {
    if (claim_.first != nullptr) {
      std::vector<Claim>& running = Running();
      running.erase(std::find(running.begin(), running.end(), claim_));
    }
  }
  ConstructorCall(const ConstructorCall&) = delete;
  ConstructorCall& operator=(const ConstructorCall&) = delete;

  bool refused() const { return refused_; }

 private:
  // The instance and the class whose part of it is constructed.
  using Claim = std::pair<PyObject*, PyObject*>;

  // Touched only with the interpreter lock held.
  static std::vector<Claim>& Running() {
    static std::vector<Claim> running;
    return running;
  }

  Claim claim_{nullptr, nullptr};
  bool refused_ = false;
};

PyObject* ScopedDispatch(PyObject* self, PyObject* args, PyObject* kwargs) {
  const ConstructorCall constructor(self, args);
  if (constructor.refused()) {
    return nullptr;
  }
  const CallReads reads;
  return Pybind11Dispatch::Get()(self, args, kwargs);
}

// Routes the calls of `function` through ScopedDispatch. False when it calls through neither that
// nor this module's copy of pybind11's dispatcher.
bool ScopeFunction(py::handle function) {
  const py::handle unwrapped = py::detail::get_function(function);
  if (!unwrapped || !PyCFunction_Check(unwrapped.ptr())) {
    return false;
  }
  PyMethodDef* const def = reinterpret_cast<PyCFunctionObject*>(unwrapped.ptr())->m_ml;
  const auto dispatch = reinterpret_cast<Dispatch>(reinterpret_cast<void (*)()>(def->ml_meth));
  if (dispatch == Pybind11Dispatch::Get()) {
    def->ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&ScopedDispatch));
    return true;
  }
  return dispatch == &ScopedDispatch;
}

// A function of the module: pybind11 gives each function it defines the module's name as
// __module__, whatever its dispatcher.
bool DefinedBy(py::handle function, py::handle module_name) {
  if (function.is_none() || PyType_Check(function.ptr()) || !PyCallable_Check(function.ptr())) {
    return false;
  }
  return py::getattr(function, "__module__", py::none()).equal(module_name);
}

void ScopeAttribute(py::handle value, const std::string& name, py::handle module_name) {
  std::vector<py::object> functions;
  if (PyObject_TypeCheck(value.ptr(), &PyProperty_Type)) {
    functions = {value.attr("fget"), value.attr("fset")};
  } else if (PyObject_TypeCheck(value.ptr(), &PyStaticMethod_Type)) {
    functions = {value.attr("__func__")};
  } else {
    functions = {py::reinterpret_borrow<py::object>(value)};
  }
  for (const py::object& function : functions) {
    if (DefinedBy(function, module_name) && !ScopeFunction(function)) {
      throw std::runtime_error(name +
                               " does not call through the dispatcher of pybind11 2.10, which "
                               "the module needs to read one-shot iterables once per call");
    }
  }
}

}  // namespace

py::tuple ReadOneShot(py::handle iterable) {
  CallReads* const reads = CallReads::current();
  return reads != nullptr ? reads->Read(iterable) : CallReads::ReadNow(iterable);
}

void ScopeOneShotReads(py::module_& m) {
  const py::str module_name = m.attr("__name__");
  for (const auto item : py::reinterpret_borrow<py::dict>(PyModule_GetDict(m.ptr()))) {
    const std::string name = std::string(module_name) + "." + std::string(py::str(item.first));
    ScopeAttribute(item.second, name, module_name);
    if (PyType_Check(item.second.ptr())) {
      PyObject* const members = reinterpret_cast<PyTypeObject*>(item.second.ptr())->tp_dict;
      for (const auto member : py::reinterpret_borrow<py::dict>(members)) {
        ScopeAttribute(member.second, name + "." + std::string(py::str(member.first)), module_name);
      }
    }
  }
}

}  // namespace teleop
}  // namespace ostrel
