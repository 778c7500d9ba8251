#pragma once

// Conversions of the module's own classes and enums that refuse an instance pybind11 never set
// up. `Cls.__new__(Cls)` makes a Python object with no C++ object inside; pybind11 would hand
// methods, and through them the library, uninitialised memory in its place. Such an instance
// converts to nothing, as `self` or as an argument, so the call fails with TypeError before
// anything reads it. Every source file of the module sees these casters through bindings.hpp.

#include <pybind11/pybind11.h>

#include <memory>
#include <type_traits>
#include <typeinfo>

#include "library.hpp"

namespace ostrel {
namespace teleop {

template <typename T, typename... List>
constexpr bool kOneOf = (std::is_same<T, List>::value || ...);

// Every class and enum the module registers.
template <typename T>
constexpr bool kBound =
    kOneOf<T, nilo::Role, nilo::CoordType, nilo::ZeroFTSensor, nilo::TeleopIssueCode,
           nilo::TeleopIssueLevel, nilo::TeleopIssueSide, nilo::NetworkCfgStd, nilo::NetworkCfgPro,
           nilo::MotionControlCmds, nilo::AxisLock, nilo::TeleopIssue, nilo::TeleopStatus,
           nilo::TransparentCartesianTeleopLAN, nilo::TransparentCartesianTeleopWAN,
           nilo::JointTeleopLAN, nilo::DeviceTeleopLan, nilo::GripperRemoteControl>;

}  // namespace teleop
}  // namespace ostrel

namespace pybind11 {
namespace detail {

// An instance of the registered `type` (or of a Python subclass) that pybind11 never registered:
// neither its __init__ nor a conversion from C++ has put an object into it. Registration, not
// the value pointer, tells: a failed conversion may already have allocated the memory.
inline bool ostrel_unconstructed(handle src, const std::type_info& type) {
  const type_info* info = get_type_info(type);
  if (info == nullptr || !PyObject_TypeCheck(src.ptr(), info->type)) {
    return false;
  }
  const value_and_holder v_h =
      reinterpret_cast<instance*>(src.ptr())->get_value_and_holder(info, false);
  return v_h.inst == nullptr || !v_h.instance_registered();
}

template <typename T>
class type_caster<T, enable_if_t<ostrel::teleop::kBound<T>>> : public type_caster_base<T> {
 public:
  bool load(handle src, bool convert) {
    return !ostrel_unconstructed(src, typeid(T)) && type_caster_base<T>::load(src, convert);
  }
};

// The device command travels as a shared pointer (its Python holder).
template <>
class type_caster<std::shared_ptr<ostrel::nilo::MotionControlCmds>>
    : public copyable_holder_caster<ostrel::nilo::MotionControlCmds,
                                    std::shared_ptr<ostrel::nilo::MotionControlCmds>> {
 public:
  bool load(handle src, bool convert) {
    return !ostrel_unconstructed(src, typeid(ostrel::nilo::MotionControlCmds)) &&
           copyable_holder_caster::load(src, convert);
  }
};

}  // namespace detail
}  // namespace pybind11
