/*
 * Parses a decimal int as std::stoi does, but in the C locale: strtol_l reads it, and an
 * ErrnoSaver clears errno beforehand and puts the caller's value back unless the conversion set
 * one.
 */
#include "base/number_text.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace ostrel::base {
namespace {

// Keeps errno as the caller had it, as the standard conversions do.
class ErrnoSaver {
 public:
  ErrnoSaver() : saved_(errno) { errno = 0; }
  ~ErrnoSaver() {
    if (errno == 0) errno = saved_;
  }
  ErrnoSaver(const ErrnoSaver&) = delete;
  ErrnoSaver& operator=(const ErrnoSaver&) = delete;

 private:
  int saved_;
};

}  // namespace

int StoiClassic(const std::string& text) {
  const locale_t c_locale = ClassicCLocale();
  ErrnoSaver saver;
  char* end = nullptr;
  const long value = strtol_l(text.c_str(), &end, 10, c_locale);
  if (end == text.c_str()) throw std::invalid_argument("stoi");
  // Where long is 64 bits, "3000000000" sets no ERANGE yet exceeds INT_MAX, hence both checks.
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) throw std::out_of_range("stoi");
  return static_cast<int>(value);
}

}  // namespace ostrel::base
