/*
 * Converts between byte vectors and space-separated two-digit hex text, so tests can write
 * payloads by hand and compare encoded bytes as readable strings.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace ostrel::messages::testing {

// "00 01 00 00" -> bytes; blanks and newlines are ignored.
inline std::vector<std::uint8_t> Hex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::istringstream in(text);
  std::string pair;
  while (in >> pair) bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
  return bytes;
}

inline std::string ToHex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  // Room for two hex digits, the trailing space and the terminating NUL that snprintf writes.
  char pair[4];
  for (std::uint8_t byte : bytes) {
    std::snprintf(pair, sizeof(pair), "%02x ", byte);
    text += pair;
  }
  // Drops the space after the last pair; an empty input stays an empty string.
  if (!text.empty()) text.pop_back();
  return text;
}

}  // namespace ostrel::messages::testing
