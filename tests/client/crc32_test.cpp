/*
 * Checks Crc32, given a byte pointer and a length, against fixed expected checksums, from the
 * empty input up to one holding a zero byte.
 */
#include "client/crc32.hpp"

#include <string>

#include <gtest/gtest.h>

namespace ostrel::orva_impl {
namespace {

TEST(Crc32, MatchesReferenceVectors) {
  const struct {
    std::string bytes;
    std::uint32_t crc;
  } cases[] = {
      {"", 0x00000000U},
      {"a", 0xE8B7BE43U},
      {"abc", 0x352441C2U},
      {"123456789", 0xCBF43926U},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339U},
      {std::string("\0\xff\x80", 3), 0x81DDA740U},
  };
  for (const auto& c : cases) {
    // Passing size() keeps the embedded zero byte of the last case in the checksum.
    EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()), c.crc)
        << '"' << c.bytes << '"';
  }
}

}  // namespace
}  // namespace ostrel::orva_impl
