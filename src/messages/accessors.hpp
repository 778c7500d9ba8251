#pragma once

// Member declarations of the message classes. Each macro declares the private member
// `name_` and its accessor group: numbers and bools get a value setter, everything else a
// copy and a move setter; all get a const getter and a mutable-reference getter. The type
// comes last so that it may contain commas.

#include <utility>

#define OSTREL_MSG_VALUE(name, ...)                 \
 public:                                            \
  void name(__VA_ARGS__ value) { name##_ = value; } \
  __VA_ARGS__ name() const { return name##_; }      \
  __VA_ARGS__& name() { return name##_; }           \
                                                    \
 private:                                           \
  __VA_ARGS__ name##_{};

#define OSTREL_MSG_OBJECT(name, ...)                             \
 public:                                                         \
  void name(const __VA_ARGS__& value) { name##_ = value; }       \
  void name(__VA_ARGS__&& value) { name##_ = std::move(value); } \
  const __VA_ARGS__& name() const { return name##_; }            \
  __VA_ARGS__& name() { return name##_; }                        \
                                                                 \
 private:                                                        \
  __VA_ARGS__ name##_{};
