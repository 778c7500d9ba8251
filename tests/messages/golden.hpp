#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hex.hpp"
#include "messages/payload.hpp"
#include "wire_bytes.hpp"

namespace ostrel::messages::testing {

// Checks one message against its hand-made payload: exact bytes and size, decoding back to
// the same bytes, every truncation rejected and trailing bytes ignored.
template <class Message>
void ExpectGolden(const Message& message, const std::vector<std::uint8_t>& expected) {
  const std::vector<std::uint8_t> encoded = EncodePayload(message);
  ASSERT_EQ(ToHex(encoded), ToHex(expected));
  EXPECT_EQ(Message::getCdrSerializedSize(message) + 4, expected.size());

  Message decoded;
  ASSERT_TRUE(DecodePayload(expected, decoded));
  EXPECT_EQ(ToHex(EncodePayload(decoded)), ToHex(expected));

  for (std::size_t length = 0; length < expected.size(); ++length) {
    Message truncated;
    EXPECT_FALSE(DecodePayload(expected.data(), length, truncated)) << "length " << length;
  }

  std::vector<std::uint8_t> longer = expected;
  longer.insert(longer.end(), {0xff, 0xff, 0xff, 0xff, 0xff});
  Message tolerant;
  ASSERT_TRUE(DecodePayload(longer, tolerant));
  EXPECT_EQ(ToHex(EncodePayload(tolerant)), ToHex(expected));
}

// Values that make misplaced fields visible: item i of a sequence is base + i / 4.
inline std::vector<float> Ramp(std::size_t count, float base) {
  std::vector<float> values(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = base + static_cast<float>(i) / 4;
  return values;
}

template <std::size_t N>
std::array<float, N> RampArray(float base) {
  std::array<float, N> values{};
  for (std::size_t i = 0; i < N; ++i) values[i] = base + static_cast<float>(i) / 4;
  return values;
}

template <std::size_t N>
std::vector<float> ToVector(const std::array<float, N>& values) {
  return {values.begin(), values.end()};
}

}  // namespace ostrel::messages::testing
