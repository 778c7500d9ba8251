#pragma once

// Payloads no conforming peer sends, derived from one valid payload of a message type: broken
// encapsulation headers, cut samples, forged sequence counts and oversized garbage.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::faults {

struct MalformedCase {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// Where a forged value goes, counted from the start of the payload (its 4-byte header
// included), and which byte of the sample must be a bool.
struct Layout {
  std::optional<std::size_t> first_count;  // a 32-bit sequence or text length
  std::optional<std::size_t> bool_byte;
};

inline std::vector<std::uint8_t> WithU32(std::vector<std::uint8_t> bytes, std::size_t offset,
                                         std::uint32_t value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);  // little-endian payloads only
  return bytes;
}

// `valid` is a little-endian payload whose sequences are not empty, so that reading it in the
// other byte order yields a count far beyond the sample.
inline std::vector<MalformedCase> MalformedCases(const std::vector<std::uint8_t>& valid,
                                                 const Layout& layout) {
  auto edited = [&valid](std::size_t offset, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = valid;
    bytes[offset] = value;
    return bytes;
  };
  // Cut to a multiple of 4: a sender pads the payload to one with zeros, which must not give
  // back the bytes cut off.
  auto cut = [&valid](std::size_t length) {
    length -= length % 4;
    return std::vector<std::uint8_t>(valid.begin(), valid.begin() + length);
  };
  std::vector<std::uint8_t> garbage = {0x00, 0x01, 0x00, 0x00};
  garbage.resize(200000, 0xff);

  std::vector<MalformedCase> cases = {
      {"empty", {}},
      {"short header", {0x00, 0x01, 0x00}},
      {"header only", cut(4)},
      {"unknown representation", edited(0, 0x7f)},
      {"unknown representation flags", edited(1, 0x11)},
      {"cut in half", cut(valid.size() / 2)},
      {"last bytes missing", cut(valid.size() - 1)},
      {"oversized garbage", garbage},
  };
  if (layout.first_count) {
    const std::size_t at = *layout.first_count;
    std::uint32_t count = 0;
    std::memcpy(&count, valid.data() + at, sizeof count);
    for (const std::uint32_t forged : {0xffffffffU, 0x80000000U, 0x10000000U, count + 1000U}) {
      cases.push_back({"count " + std::to_string(forged), WithU32(valid, at, forged)});
    }
    cases.push_back({"big-endian header", edited(1, 0x00)});
  }
  if (layout.bool_byte) cases.push_back({"bool byte 2", edited(*layout.bool_byte, 2)});
  return cases;
}

}  // namespace ostrel::faults
