#pragma once

// Conversions of std::vector, std::array and std::pair arguments and results. Every source file
// of the module includes this header instead of <pybind11/stl.h>, so one set of casters is used.
//
// Accepted as a sequence: any object of the sequence protocol (a list, a tuple, a range...)
// except str, bytes, bytearray and memoryview, whose items would otherwise be taken as
// characters or numbers. In the converting pass a generator, set, frozenset, dictionary view,
// map or zip object is also taken: it is read into a tuple when it is loaded, in parameter order
// with the interpreter lock held, once per call (one_shot_reads.hpp). A std::array takes exactly
// its length, a std::pair a two-item sequence. Results become new lists (tuples for pairs).
//
// A Python error met on the way fails the conversion only when it says that the object does not
// convert (a TypeError, ValueError or OverflowError of a length or a number, a LookupError of an
// item past the real end); any other (KeyboardInterrupt, MemoryError, whatever an iterable's own
// code raises) reaches the caller unchanged. The container grows as items are read, so a length
// that lies costs no memory.

#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "one_shot_reads.hpp"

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
    try {
      value.value = cast_op<T&&>(std::move(inner));
    } catch (const reference_cast_error&) {
      return false;
    }
    return true;
  }

  PYBIND11_TYPE_CASTER(ostrel::teleop::Converting<T>, make_caster<T>::name);
};

inline bool is_consumable_iterable(PyObject* src) {
  return PyGen_Check(src) || PyAnySet_Check(src) || PyDictKeys_Check(src) ||
         PyDictValues_Check(src) || PyDictItems_Check(src) ||
         PyObject_TypeCheck(src, &PyMap_Type) || PyObject_TypeCheck(src, &PyZip_Type);
}

// Texts and byte buffers are sequences to Python, but never sequences of items here.
inline bool is_text_or_bytes(PyObject* src) {
  return PyUnicode_Check(src) || PyBytes_Check(src) || PyByteArray_Check(src) ||
         PyMemoryView_Check(src);
}

// After a failed Python call: an error of one of `kinds` says the object does not convert; it is
// cleared and the conversion fails (false). Any other error is thrown on to the caller.
inline bool ostrel_fail_or_throw(std::initializer_list<PyObject*> kinds) {
  for (PyObject* kind : kinds) {
    if (PyErr_ExceptionMatches(kind) != 0) {
      PyErr_Clear();
      return false;
    }
  }
  throw error_already_set();
}

inline bool ostrel_number_failed() {
  return ostrel_fail_or_throw({PyExc_TypeError, PyExc_ValueError, PyExc_OverflowError});
}

inline bool ostrel_sequence_size(handle src, Py_ssize_t& size) {
  size = PySequence_Size(src.ptr());
  return size >= 0 || ostrel_number_failed();
}

// An empty object when the sequence is shorter than its length said.
inline object ostrel_sequence_item(handle src, Py_ssize_t index) {
  object item = reinterpret_steal<object>(PySequence_GetItem(src.ptr(), index));
  if (!item) {
    ostrel_fail_or_throw({PyExc_LookupError});
  }
  return item;
}

// Converts one item of a sequence: pybind11's caster, except for the numbers and flags, whose
// own conversions would clear any error raised by an item's __float__, __index__ or __bool__.
// These accept what pybind11's do.
template <typename T>
struct ostrel_item_caster : make_caster<T> {};

template <>
struct ostrel_item_caster<double> : make_caster<double> {
  bool load(handle src, bool convert) {
    if (!convert && !PyFloat_Check(src.ptr())) {
      return false;
    }
    const double number = PyFloat_AsDouble(src.ptr());
    if (number == -1.0 && PyErr_Occurred() != nullptr) {
      return ostrel_number_failed();
    }
    value = number;
    return true;
  }
};

template <>
struct ostrel_item_caster<bool> : make_caster<bool> {
  bool load(handle src, bool convert) {
    value = false;
    if (src.ptr() == Py_True || src.ptr() == Py_False) {
      value = src.ptr() == Py_True;
      return true;
    }
    if (!convert) {
      return false;
    }
    if (src.is_none()) {
      value = false;
      return true;
    }
    PyNumberMethods* const number = Py_TYPE(src.ptr())->tp_as_number;
    if (number == nullptr || number->nb_bool == nullptr) {
      return false;
    }
    const int truth = number->nb_bool(src.ptr());
    if (truth < 0) {
      return ostrel_number_failed();
    }
    value = truth != 0;
    return true;
  }
};

template <typename T>
struct ostrel_is_shared_ptr : std::false_type {};
template <typename T>
struct ostrel_is_shared_ptr<std::shared_ptr<T>> : std::true_type {};

// Forwards an item as an rvalue when its container was given as one (its items may be moved).
template <typename Container, typename Item>
using ostrel_forwarded_item = conditional_t<std::is_lvalue_reference<Container>::value,
                                            remove_reference_t<Item>&, remove_reference_t<Item>&&>;

template <typename Container, typename Item>
ostrel_forwarded_item<Container, Item> ostrel_forward_item(Item&& item) {
  return std::forward<ostrel_forwarded_item<Container, Item>>(item);
}

// A sequence, and an iterable that can be read only once (a generator, a map object...), is
// converted while the arguments are loaded.
template <typename Container, typename Value, std::size_t FixedSize>
struct ostrel_sequence_caster {
  using value_conv = make_caster<Value>;

  bool load(handle src, bool convert) {
    PyObject* const p = src.ptr();
    if (is_text_or_bytes(p)) {
      return false;
    }
    if (PySequence_Check(p)) {
      return load_items(src, convert);
    }
    if (convert && is_consumable_iterable(p)) {
      return load_items(ostrel::teleop::ReadOneShot(src), true);
    }
    return false;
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

  template <typename T, enable_if_t<std::is_same<Container, remove_cv_t<T>>::value, int> = 0>
  static handle cast(T* src, return_value_policy policy, handle parent) {
    if (src == nullptr) {
      return none().release();
    }
    return cast(*src, policy, parent);
  }

  static constexpr auto name =
      const_name("List[") + value_conv::name +
      const_name<FixedSize == 0>(const_name(""),
                                 const_name("[") + const_name<FixedSize>() + const_name("]")) +
      const_name("]");

  operator Container*() { return &value_; }
  operator Container&() { return value_; }
  operator Container&&() && { return std::move(value_); }
  template <typename T>
  using cast_op_type = movable_cast_op_type<T>;

 private:
  bool load_items(handle src, bool convert) {
    Py_ssize_t size = 0;
    if (!ostrel_sequence_size(src, size)) {
      return false;
    }
    if (FixedSize != 0 && static_cast<std::size_t>(size) != FixedSize) {
      return false;
    }
    Container items{};
    for (Py_ssize_t i = 0; i < size; ++i) {
      const object item = ostrel_sequence_item(src, i);
      if (!item) {
        return false;
      }
      // None would pass as an empty holder and reach the library as a null object.
      if (ostrel_is_shared_ptr<Value>::value && item.is_none()) {
        return false;
      }
      ostrel_item_caster<Value> conv;
      if (!conv.load(item, convert)) {
        return false;
      }
      store(items, static_cast<std::size_t>(i), cast_op<Value&&>(std::move(conv)));
    }
    value_ = std::move(items);
    return true;
  }

  template <typename V, typename A, typename Item>
  static void store(std::vector<V, A>& c, std::size_t, Item&& item) {
    c.push_back(std::forward<Item>(item));
  }
  template <typename V, std::size_t N, typename Item>
  static void store(std::array<V, N>& c, std::size_t index, Item&& item) {
    c[index] = std::forward<Item>(item);
  }

  Container value_{};
};

template <typename Value, typename Alloc>
struct type_caster<std::vector<Value, Alloc>>
    : ostrel_sequence_caster<std::vector<Value, Alloc>, Value, 0> {};

template <typename Value, std::size_t Size>
struct type_caster<std::array<Value, Size>>
    : ostrel_sequence_caster<std::array<Value, Size>, Value, Size> {
  static_assert(Size != 0, "empty arrays are not bound");
};

// A pair takes a two-item sequence that is not a text: "ab" is no pair of "a" and "b". Its
// items convert as a sequence's do.
template <typename First, typename Second>
class ostrel_pair_caster : public tuple_caster<std::pair, First, Second> {
 public:
  bool load(handle src, bool convert) {
    Py_ssize_t size = 0;
    if (is_text_or_bytes(src.ptr()) || PySequence_Check(src.ptr()) == 0 ||
        !ostrel_sequence_size(src, size) || size != 2) {
      return false;
    }
    ostrel_item_caster<First> first;
    ostrel_item_caster<Second> second;
    const object first_item = ostrel_sequence_item(src, 0);
    if (!first_item || !first.load(first_item, convert)) {
      return false;
    }
    const object second_item = ostrel_sequence_item(src, 1);
    if (!second_item || !second.load(second_item, convert)) {
      return false;
    }
    value_.emplace(cast_op<First&&>(std::move(first)), cast_op<Second&&>(std::move(second)));
    return true;
  }

  template <typename T>
  using cast_op_type = std::pair<First, Second>;
  explicit operator std::pair<First, Second>() & { return *value_; }
  explicit operator std::pair<First, Second>() && { return std::move(*value_); }

 private:
  std::optional<std::pair<First, Second>> value_;
};

template <>
class type_caster<std::pair<std::string, std::string>>
    : public ostrel_pair_caster<std::string, std::string> {};

template <>
class type_caster<std::pair<bool, double>> : public ostrel_pair_caster<bool, double> {};

}  // namespace detail
}  // namespace pybind11
