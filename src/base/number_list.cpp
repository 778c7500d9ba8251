/*
 * Reads white-space-separated doubles with std::from_chars, which ignores the locale; ReadNumbers
 * demands exactly `count` with only white space around them, and ReadLeadingNumbers takes as many
 * as open the text.
 */
#include "base/number_text.hpp"

#include <cctype>
#include <charconv>
#include <cstring>

namespace ostrel::base {
namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Skips white space, then reads one number (a leading '+' allowed); advances `at` past it.
bool ReadOne(const char*& at, const char* end, double& out) {
  while (at != end && IsSpace(*at)) ++at;
  // from_chars accepts no '+', so one is skipped, but not before '-', so that "+-1" fails instead
  // of reading as -1.
  if (at != end && *at == '+' && at + 1 != end && *(at + 1) != '-') ++at;
  const auto [next, error] = std::from_chars(at, end, out);
  if (error != std::errc()) return false;
  at = next;
  return true;
}

}  // namespace

bool ReadNumbers(const char* text, double* out, int count) {
  const char* const end = text + std::strlen(text);
  const char* at = text;
  for (int i = 0; i < count; ++i) {
    // Each number must end at white space or the end of text: "1.5x" fails.
    if (!ReadOne(at, end, out[i]) || (at != end && !IsSpace(*at))) return false;
  }
  while (at != end && IsSpace(*at)) ++at;
  return at == end;
}

int ReadLeadingNumbers(const char* text, double* out, int count) {
  const char* const end = text + std::strlen(text);
  const char* at = text;
  for (int i = 0; i < count; ++i) {
    if (!ReadOne(at, end, out[i])) return i;
  }
  return count;
}

}  // namespace ostrel::base
