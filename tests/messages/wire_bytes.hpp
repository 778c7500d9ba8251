#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ostrel::messages::testing {

// Independent writer of expected payloads: the test spells out every field and every padding
// byte itself, so the encoder under test is compared against a hand-made layout.
class WireBytes {
 public:
  explicit WireBytes(bool big_endian = false) : big_endian_(big_endian) {
    bytes_ = {0x00, static_cast<std::uint8_t>(big_endian ? 0x00 : 0x01), 0x00, 0x00};
  }

  WireBytes& Pad(std::size_t count) {
    bytes_.insert(bytes_.end(), count, 0);
    return *this;
  }
  WireBytes& U8(std::uint8_t value) { return Put(&value, 1); }
  WireBytes& U16(std::uint16_t value) { return Put(&value, 2); }
  WireBytes& U32(std::uint32_t value) { return Put(&value, 4); }
  WireBytes& U64(std::uint64_t value) { return Put(&value, 8); }
  WireBytes& F32(float value) { return Put(&value, 4); }
  WireBytes& F32s(const std::vector<float>& values) {
    for (float value : values) F32(value);
    return *this;
  }
  // Length (characters + 1), characters, NUL; no padding.
  WireBytes& Text(const std::string& text) {
    U32(static_cast<std::uint32_t>(text.size() + 1));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return U8(0);
  }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  WireBytes& Put(const void* value, std::size_t width) {
    std::uint8_t raw[8];
    std::memcpy(raw, value, width);
    const bool host_big = [] {
      const std::uint16_t probe = 1;
      std::uint8_t first;
      std::memcpy(&first, &probe, 1);
      return first == 0;
    }();
    for (std::size_t i = 0; i < width; ++i) {
      bytes_.push_back(raw[host_big == big_endian_ ? i : width - 1 - i]);
    }
    return *this;
  }

  bool big_endian_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace ostrel::messages::testing
