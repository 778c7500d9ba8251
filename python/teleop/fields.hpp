#pragma once

// Read/write attributes of the plain records.

#include "bindings.hpp"

namespace ostrel {
namespace teleop {

// Reading gives a new Python value (an enum member, a number, a new list); assigning converts
// the value and stores a copy. Nothing read this way refers back into the record.
template <typename Class, typename Value, typename... Options>
void DefValueField(py::class_<Class, Options...>& cls, const char* name, Value Class::*member,
                   const char* doc) {
  cls.def_property(
      name, [member](const Class& record) { return record.*member; },
      [member](Class& record, const Value& value) { record.*member = value; }, doc);
}

}  // namespace teleop
}  // namespace ostrel
