#pragma once

// CDR walk shared by every message: one member list per record drives encoding, decoding and
// both size computations, so no message carries its own copy of that logic.

#include <fastcdr/Cdr.h>
#include <fastcdr/exceptions/NotEnoughMemoryException.h>
#include <fastrtps/utils/fixed_size_string.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ostrel::messages {

// Bounded text of at most N characters kept inline (no heap storage).
template <std::size_t N>
using fixed_string = eprosima::fastrtps::fixed_string<N>;

template <class Derived>
class Record;

namespace wire {

using eprosima::fastcdr::Cdr;

// Items an unbounded sequence and characters an unbounded text count with in a maximum size.
inline constexpr std::size_t kUnboundedItems = 100;
inline constexpr std::size_t kUnboundedChars = 255;

inline std::size_t Align(std::size_t position, std::size_t width) {
  return position + Cdr::alignment(position, width);
}

// Throws the decoder's out-of-data error unless `count` bytes are left; the position is kept.
void RequireBytes(Cdr& cdr, std::size_t count);

// Reads `count` bools; a byte other than 0 or 1 is an error, as for a single bool (the
// library's own array reader would keep the element's previous value instead).
void ReadBools(Cdr& cdr, bool* values, std::size_t count);

// Reads a text's length and characters; a final NUL among the counted bytes is not kept.
std::string_view ReadTextChars(Cdr& cdr);

template <class T>
using IsRecord = std::is_base_of<Record<T>, T>;

template <class T>
struct IsFixedString : std::false_type {};
template <std::size_t N>
struct IsFixedString<fixed_string<N>> : std::true_type {};

template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
void Write(Cdr& cdr, const T& value) {
  if constexpr (std::is_arithmetic_v<T>) {
    cdr << value;
  } else if constexpr (std::is_same_v<T, std::string> || IsFixedString<T>::value) {
    cdr.serialize(value.c_str());  // measured up to the first NUL
  } else if constexpr (IsArray<T>::value) {
    if constexpr (std::is_arithmetic_v<typename T::value_type>) {
      cdr.serializeArray(value.data(), value.size());
    } else {
      for (const auto& item : value) Write(cdr, item);
    }
  } else if constexpr (IsVector<T>::value) {
    cdr << static_cast<std::uint32_t>(value.size());
    if constexpr (std::is_arithmetic_v<typename T::value_type>) {
      if (!value.empty()) cdr.serializeArray(value.data(), value.size());
    } else {
      for (const auto& item : value) Write(cdr, item);
    }
  } else {
    static_assert(IsRecord<T>::value, "not a wire type");
    value.serialize(cdr);
  }
}

template <class T>
void Read(Cdr& cdr, T& value) {
  if constexpr (std::is_arithmetic_v<T>) {
    cdr >> value;
  } else if constexpr (std::is_same_v<T, std::string>) {
    const std::string_view chars = ReadTextChars(cdr);
    value.assign(chars.data(), chars.size());  // reuses the text's storage
  } else if constexpr (IsFixedString<T>::value) {
    // Same rule as assigning a text: up to the first NUL, cut at the bound.
    const std::string_view chars = ReadTextChars(cdr);
    const std::size_t kept = std::min(::strnlen(chars.data(), chars.size()), T::max_size);
    value = T();
    value.assign(chars.data(), kept);
  } else if constexpr (IsArray<T>::value) {
    if constexpr (std::is_same_v<typename T::value_type, bool>) {
      ReadBools(cdr, value.data(), value.size());
    } else if constexpr (std::is_arithmetic_v<typename T::value_type>) {
      cdr.deserializeArray(value.data(), value.size());
    } else {
      for (auto& item : value) Read(cdr, item);
    }
  } else if constexpr (IsVector<T>::value) {
    using Item = typename T::value_type;
    std::uint32_t count = 0;
    cdr >> count;
    // Checked before resizing, so a forged count cannot make us allocate far beyond the payload.
    RequireBytes(cdr, std::is_arithmetic_v<Item> ? std::size_t{count} * sizeof(Item) : count);
    value.resize(count);
    static_assert(!std::is_same_v<Item, bool>, "no bool sequences on the wire");
    if constexpr (std::is_arithmetic_v<Item>) {
      if (count > 0) cdr.deserializeArray(value.data(), count);
    } else {
      for (auto& item : value) Read(cdr, item);
    }
  } else {
    static_assert(IsRecord<T>::value, "not a wire type");
    value.deserialize(cdr);
  }
}

// End position of `value` written from `position`.
template <class T>
std::size_t SizeEnd(std::size_t position, const T& value) {
  if constexpr (std::is_arithmetic_v<T>) {
    return Align(position, sizeof(T)) + sizeof(T);
  } else if constexpr (std::is_same_v<T, std::string> || IsFixedString<T>::value) {
    return Align(position, 4) + 4 + std::strlen(value.c_str()) + 1;
  } else if constexpr (IsArray<T>::value || IsVector<T>::value) {
    if constexpr (IsVector<T>::value) position = Align(position, 4) + 4;
    if constexpr (std::is_arithmetic_v<typename T::value_type>) {
      using Item = typename T::value_type;
      if (value.empty()) return position;
      return Align(position, sizeof(Item)) + value.size() * sizeof(Item);
    } else {
      for (const auto& item : value) position = SizeEnd(position, item);
      return position;
    }
  } else {
    return position + T::getCdrSerializedSize(value, position);
  }
}

// End position of the largest `T` written from `position`; `bound` limits a sequence.
template <class T>
std::size_t MaxSizeEnd(std::size_t position, std::size_t bound = kUnboundedItems) {
  if constexpr (std::is_arithmetic_v<T>) {
    return Align(position, sizeof(T)) + sizeof(T);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return Align(position, 4) + 4 + kUnboundedChars + 1;
  } else if constexpr (IsFixedString<T>::value) {
    return Align(position, 4) + 4 + T::max_size + 1;
  } else if constexpr (IsArray<T>::value || IsVector<T>::value) {
    using Item = typename T::value_type;
    std::size_t items = bound;
    if constexpr (IsVector<T>::value) {
      position = Align(position, 4) + 4;
    } else {
      items = std::tuple_size<T>::value;
    }
    if constexpr (std::is_arithmetic_v<Item>) {
      return Align(position, sizeof(Item)) + items * sizeof(Item);
    } else {
      for (std::size_t i = 0; i < items; ++i) position = MaxSizeEnd<Item>(position);
      return position;
    }
  } else {
    return position + T::getMaxCdrSerializedSize(position);
  }
}

}  // namespace wire

// Base of every message and nested record. `Derived` lists its members in wire order:
//   template <class Visit> static void VisitMembers(Visit&& visit)
// calling visit(&Derived::member_) per member, or visit(&Derived::member_, bound) for a
// sequence with a bound. Everything below follows from that list.
template <class Derived>
class Record {
 public:
  static std::size_t getMaxCdrSerializedSize(std::size_t current_alignment = 0) {
    std::size_t position = current_alignment;
    Derived::VisitMembers([&position](auto member, std::size_t bound = wire::kUnboundedItems) {
      position = wire::MaxSizeEnd<MemberType<decltype(member)>>(position, bound);
    });
    return position - current_alignment;
  }

  static std::size_t getCdrSerializedSize(const Derived& data, std::size_t current_alignment = 0) {
    std::size_t position = current_alignment;
    Derived::VisitMembers(
        [&](auto member, std::size_t = 0) { position = wire::SizeEnd(position, data.*member); });
    return position - current_alignment;
  }

  void serialize(eprosima::fastcdr::Cdr& cdr) const {
    const Derived& self = static_cast<const Derived&>(*this);
    Derived::VisitMembers([&](auto member, std::size_t = 0) { wire::Write(cdr, self.*member); });
  }

  void deserialize(eprosima::fastcdr::Cdr& cdr) {
    Derived& self = static_cast<Derived&>(*this);
    Derived::VisitMembers([&](auto member, std::size_t = 0) { wire::Read(cdr, self.*member); });
  }

  // No message type has a key: every topic is keyless.
  static std::size_t getKeyMaxCdrSerializedSize(std::size_t current_alignment = 0) {
    static_cast<void>(current_alignment);
    return 0;
  }
  static bool isKeyDefined() { return false; }
  void serializeKey(eprosima::fastcdr::Cdr& cdr) const { static_cast<void>(cdr); }

 private:
  template <class Pointer>
  struct MemberOf;
  template <class Type, class Class>
  struct MemberOf<Type Class::*> {
    using type = Type;
  };
  template <class Pointer>
  using MemberType = typename MemberOf<Pointer>::type;
};

}  // namespace ostrel::messages
