#pragma once

// Conversions of std::vector, std::array and std::pair arguments and results. Every source file
// of the module includes this header instead of <pybind11/stl.h>, so one set of casters is used.
//
// Accepted as a sequence: any object of the sequence protocol (a list, a tuple, a range...)
// except str, bytes and bytearray, whose items would otherwise be taken as characters or
// numbers. In the converting pass a generator, set, frozenset, dictionary view, map or zip
// object is also taken: it is read once, into a tuple. A std::array takes exactly its length,
// a std::pair a two-item sequence. Results become new lists (tuples for pairs).

#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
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

// Texts are sequences to Python, but never sequences of items here.
inline bool is_text(PyObject* src) {
  return PyUnicode_Check(src) || PyBytes_Check(src) || PyByteArray_Check(src);
}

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

// A sequence is converted while the arguments are loaded. An iterable that can be read only
// once (a generator, a map object...) is read when the call runs, that is after every other
// argument of the overload has matched: an overload that fails on a later argument must leave
// it unread for the next one. Items that do not convert then send the call on to the next
// overload, as a failed load would.
template <typename Container, typename Value, std::size_t FixedSize>
struct ostrel_sequence_caster {
  using value_conv = make_caster<Value>;

  bool load(handle src, bool convert) {
    PyObject* const p = src.ptr();
    if (is_text(p)) {
      return false;
    }
    if (PySequence_Check(p)) {
      return load_items(src, convert);
    }
    if (convert && is_consumable_iterable(p)) {
      pending_ = reinterpret_borrow<object>(src);
      return true;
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

  operator Container*() { return &loaded(); }
  operator Container&() { return loaded(); }
  operator Container&&() && { return std::move(loaded()); }
  template <typename T>
  using cast_op_type = movable_cast_op_type<T>;

 private:
  bool load_items(handle src, bool convert) {
    const Py_ssize_t size = PySequence_Size(src.ptr());
    if (size < 0) {
      PyErr_Clear();
      return false;
    }
    if (FixedSize != 0 && static_cast<std::size_t>(size) != FixedSize) {
      return false;
    }
    Container items{};
    resize(items, static_cast<std::size_t>(size));
    for (Py_ssize_t i = 0; i < size; ++i) {
      const object item = reinterpret_steal<object>(PySequence_GetItem(src.ptr(), i));
      if (!item) {
        PyErr_Clear();
        return false;
      }
      // None would pass as an empty holder and reach the library as a null object.
      if (ostrel_is_shared_ptr<Value>::value && item.is_none()) {
        return false;
      }
      value_conv conv;
      if (!conv.load(item, convert)) {
        return false;
      }
      items[static_cast<std::size_t>(i)] = cast_op<Value&&>(std::move(conv));
    }
    value_ = std::move(items);
    return true;
  }

  Container& loaded() {
    if (pending_) {
      // Bound methods may run this with the interpreter lock released.
      gil_scoped_acquire locked;
      const object iterable = std::move(pending_);
      const object items = reinterpret_steal<object>(PySequence_Tuple(iterable.ptr()));
      if (!items) {
        PyErr_Clear();
        throw reference_cast_error();
      }
      if (!load_items(items, true)) {
        throw reference_cast_error();
      }
    }
    return value_;
  }

  template <typename V, typename A>
  static void resize(std::vector<V, A>& c, std::size_t n) {
    c.resize(n);
  }
  template <typename V, std::size_t N>
  static void resize(std::array<V, N>&, std::size_t) {}

  Container value_{};
  object pending_;
};

template <typename Value, typename Alloc>
struct type_caster<std::vector<Value, Alloc>>
    : ostrel_sequence_caster<std::vector<Value, Alloc>, Value, 0> {};

template <typename Value, std::size_t Size>
struct type_caster<std::array<Value, Size>>
    : ostrel_sequence_caster<std::array<Value, Size>, Value, Size> {
  static_assert(Size != 0, "empty arrays are not bound");
};

// A pair takes a two-item sequence that is not a text: "ab" is no pair of "a" and "b".
template <typename First, typename Second>
class ostrel_pair_caster : public tuple_caster<std::pair, First, Second> {
 public:
  bool load(handle src, bool convert) {
    return !is_text(src.ptr()) && tuple_caster<std::pair, First, Second>::load(src, convert);
  }
};

template <>
class type_caster<std::pair<std::string, std::string>>
    : public ostrel_pair_caster<std::string, std::string> {};

template <>
class type_caster<std::pair<bool, double>> : public ostrel_pair_caster<bool, double> {};

}  // namespace detail
}  // namespace pybind11
