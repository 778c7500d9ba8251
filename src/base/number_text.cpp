/*
 * Writes numbers with std::to_chars into stack buffers sized for the longest text and reads them
 * with strtod_l under one C locale made once, so neither direction depends on the process locale;
 * StodClassic adds std::stod's exceptions to ConvertDecimalClassic.
 */
#include "base/number_text.hpp"

#include <locale.h>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <system_error>

namespace ostrel::base {

namespace {

// Longest fixed form: sign, 309 integer digits, point, the decimals.
constexpr int kMaxDecimals = 17;
// The largest double written with 17 decimals and a sign takes 1 + 309 + 1 + 17 = 328 characters;
// the other 8 are spare.
constexpr std::size_t kFixedBufferSize = 1 + 309 + 1 + kMaxDecimals + 8;

template <typename... Args>
void AppendChars(std::string& out, char* first, char* last, Args... args) {
  const std::to_chars_result result = std::to_chars(first, last, args...);
  // The buffers are sized for the longest text, so to_chars cannot run out of room.
  if (result.ec != std::errc()) throw std::length_error("number text");
  out.append(first, result.ptr);
}

}  // namespace

locale_t ClassicCLocale() {
  static const locale_t locale = [] {
    // The static initializer runs once; if it throws, the next call tries again, since a static
    // whose initialization threw is not yet initialized.
    const locale_t created = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (created == static_cast<locale_t>(nullptr)) throw std::bad_alloc();
    return created;
  }();
  return locale;
}

void AppendFixed(std::string& out, double value, int decimals) {
  if (decimals < 0 || decimals > kMaxDecimals) throw std::invalid_argument("decimals");
  char buffer[kFixedBufferSize];
  AppendChars(out, buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
}

void AppendGeneral(std::string& out, double value) {
  char buffer[32];
  AppendChars(out, buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
}

void AppendInt(std::string& out, int value) {
  char buffer[16];
  AppendChars(out, buffer, buffer + sizeof buffer, value);
}

DecimalConversion ConvertDecimalClassic(const char* text) {
  const locale_t c_locale = ClassicCLocale();
  char* end = nullptr;
  // errno is cleared so that an ERANGE seen afterwards can only come from strtod_l, then the
  // caller's value is restored.
  const int saved_errno = errno;
  errno = 0;
  DecimalConversion conversion;
  conversion.value = strtod_l(text, &end, c_locale);
  conversion.range_error = errno == ERANGE;
  errno = saved_errno;
  // strtod_l sets end to text when nothing converts, so used is 0 then.
  conversion.used = static_cast<std::size_t>(end - text);
  return conversion;
}

double StodClassic(const std::string& text, std::size_t* pos) {
  const DecimalConversion conversion = ConvertDecimalClassic(text.c_str());
  if (conversion.used == 0) throw std::invalid_argument("stod");
  if (conversion.range_error) throw std::out_of_range("stod");
  if (pos != nullptr) *pos = conversion.used;
  return conversion.value;
}

}  // namespace ostrel::base
