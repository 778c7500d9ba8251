#pragma once

// Conversions of std::vector and std::array arguments and results. Every source file of the
// module includes this header instead of <pybind11/stl.h>, so one set of casters is used.
//
// Accepted as a sequence: any object of the sequence protocol (a list, a tuple, a range...)
// except str, bytes and bytearray, whose items would otherwise be taken as characters or
// numbers. In the converting pass a generator, set, frozenset, dictionary view, map or zip
// object is also taken: it is consumed into a tuple first. A std::array takes exactly its
// length. Results become new lists.

#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel {
namespace teleop {

// An argument that is always loaded with implicit conversions. The dispatcher of this pybind11
// retries an overloaded call with conversions only when a positional parameter allows them, so
// keyword-only parameters would never convert; this restores the converting try for them.
template <typename T>
struct Converting {
  T value;
};

}  // namespace teleop
}  // namespace ostrel

namespace pybind11 {
namespace detail {

template <typename T>
struct type_caster<ostrel::teleop::Converting<T>> {
  bool load(handle src, bool) {
    make_caster<T> inner;
    if (!inner.load(src, true)) {
      return false;
    }
    value.value = cast_op<T&&>(std::move(inner));
    return true;
  }

  PYBIND11_TYPE_CASTER(ostrel::teleop::Converting<T>, make_caster<T>::name);
};

inline bool is_consumable_iterable(PyObject* src) {
  return PyGen_Check(src) || PyAnySet_Check(src) || PyDictKeys_Check(src) ||
         PyDictValues_Check(src) || PyDictItems_Check(src) ||
         PyObject_TypeCheck(src, &PyMap_Type) || PyObject_TypeCheck(src, &PyZip_Type);
}

// The object whose items are to be converted, or a null object when `src` is no sequence.
inline object item_source(handle src, bool convert) {
  PyObject* const p = src.ptr();
  if (PyUnicode_Check(p) || PyBytes_Check(p) || PyByteArray_Check(p)) {
    return object();
  }
  if (PySequence_Check(p)) {
    return reinterpret_borrow<object>(src);
  }
  if (convert && is_consumable_iterable(p)) {
    object items = reinterpret_steal<object>(PySequence_Tuple(p));
    if (!items) {
      PyErr_Clear();
    }
    return items;
  }
  return object();
}

// Forwards an item as an rvalue when its container was given as one (its items may be moved).
template <typename Container, typename Item>
using ostrel_forwarded_item = conditional_t<std::is_lvalue_reference<Container>::value,
                                            remove_reference_t<Item>&, remove_reference_t<Item>&&>;

template <typename Container, typename Item>
ostrel_forwarded_item<Container, Item> ostrel_forward_item(Item&& item) {
  return std::forward<ostrel_forwarded_item<Container, Item>>(item);
}

template <typename Container, typename Value, std::size_t FixedSize>
struct ostrel_sequence_caster {
  using value_conv = make_caster<Value>;

  bool load(handle src, bool convert) {
    const object items = item_source(src, convert);
    if (!items) {
      return false;
    }
    const Py_ssize_t size = PySequence_Size(items.ptr());
    if (size < 0) {
      PyErr_Clear();
      return false;
    }
    if (FixedSize != 0 && static_cast<std::size_t>(size) != FixedSize) {
      return false;
    }
    Container loaded{};
    resize(loaded, static_cast<std::size_t>(size));
    for (Py_ssize_t i = 0; i < size; ++i) {
      const object item = reinterpret_steal<object>(PySequence_GetItem(items.ptr(), i));
      value_conv conv;
      if (!item) {
        PyErr_Clear();
        return false;
      }
      if (!conv.load(item, convert)) {
        return false;
      }
      loaded[static_cast<std::size_t>(i)] = cast_op<Value&&>(std::move(conv));
    }
    value = std::move(loaded);
    return true;
  }

  template <typename T>
  static handle cast(T&& src, return_value_policy policy, handle parent) {
    if (!std::is_lvalue_reference<T>::value) {
      policy = return_value_policy_override<Value>::policy(policy);
    }
    list out(src.size());
    Py_ssize_t index = 0;
    for (auto&& item : src) {
      object converted =
          reinterpret_steal<object>(value_conv::cast(ostrel_forward_item<T>(item), policy, parent));
      if (!converted) {
        return handle();
      }
      PyList_SET_ITEM(out.ptr(), index++, converted.release().ptr());
    }
    return out.release();
  }

  PYBIND11_TYPE_CASTER(Container,
                       const_name("List[") + value_conv::name +
                           const_name<FixedSize == 0>(const_name(""), const_name("[") +
                                                                          const_name<FixedSize>() +
                                                                          const_name("]")) +
                           const_name("]"));

 private:
  template <typename V, typename A>
  static void resize(std::vector<V, A>& c, std::size_t n) {
    c.resize(n);
  }
  template <typename V, std::size_t N>
  static void resize(std::array<V, N>&, std::size_t) {}
};

template <typename Value, typename Alloc>
struct type_caster<std::vector<Value, Alloc>>
    : ostrel_sequence_caster<std::vector<Value, Alloc>, Value, 0> {};

template <typename Value, std::size_t Size>
struct type_caster<std::array<Value, Size>>
    : ostrel_sequence_caster<std::array<Value, Size>, Value, Size> {
  static_assert(Size != 0, "empty arrays are not bound");
};

}  // namespace detail
}  // namespace pybind11
