#pragma once

// Encoding and decoding of whole payloads (encapsulation header + CDR body), usable without
// DDS. Neither direction lets an error escape: malformed or oversized input yields false.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "messages/wire.hpp"

namespace ostrel::messages {

namespace detail {
using WriteFn = void (*)(eprosima::fastcdr::Cdr&, const void*);
using ReadFn = void (*)(eprosima::fastcdr::Cdr&, void*);

bool Encode(const void* message, WriteFn write, std::uint8_t* buffer, std::size_t capacity,
            std::size_t* length, bool* big_endian);
bool Decode(const std::uint8_t* data, std::size_t length, void* message, ReadFn read,
            bool* big_endian);
}  // namespace detail

// Writes `message` with its header into `buffer` in host byte order. On success `*length`
// holds the bytes written, header included; false when `capacity` is too small.
template <class Message>
bool EncodePayload(const Message& message, std::uint8_t* buffer, std::size_t capacity,
                   std::size_t* length, bool* big_endian = nullptr) {
  return detail::Encode(
      &message,
      [](eprosima::fastcdr::Cdr& cdr, const void* m) {
        static_cast<const Message*>(m)->serialize(cdr);
      },
      buffer, capacity, length, big_endian);
}

template <class Message>
std::vector<std::uint8_t> EncodePayload(const Message& message) {
  std::vector<std::uint8_t> bytes(Message::getCdrSerializedSize(message) + 4);
  std::size_t length = 0;
  EncodePayload(message, bytes.data(), bytes.size(), &length);
  bytes.resize(length);
  return bytes;
}

// Reads a payload into the existing `message`, in the byte order its header names. False when
// the header is malformed, the data end early, a count exceeds the bytes left or a bool is
// neither 0 nor 1; `message` may then be partly overwritten. Bytes after the last member are
// ignored.
template <class Message>
bool DecodePayload(const std::uint8_t* data, std::size_t length, Message& message,
                   bool* big_endian = nullptr) {
  return detail::Decode(
      data, length, &message,
      [](eprosima::fastcdr::Cdr& cdr, void* m) { static_cast<Message*>(m)->deserialize(cdr); },
      big_endian);
}

template <class Message>
bool DecodePayload(const std::vector<std::uint8_t>& bytes, Message& message) {
  return DecodePayload(bytes.data(), bytes.size(), message);
}

// Payload size the DDS library preallocates: maximum size rounded up to 4, plus the header.
template <class Message>
std::size_t TypeSize() {
  const std::size_t max = Message::getMaxCdrSerializedSize();
  return wire::Align(max, 4) + 4;
}

}  // namespace ostrel::messages
