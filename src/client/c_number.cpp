/*
 * Converts decimal text to int with strtol_l in a C locale made once. Text with no digits becomes
 * std::invalid_argument, and any overflow becomes std::out_of_range.
 */
#include "client/c_number.hpp"

#include <locale.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace ostrel {
namespace orva_impl {
namespace {

locale_t ClassicLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Keeps errno as the caller had it, as the standard conversions do.
class ErrnoSaver {
 public:
  // Zeroing errno lets the ERANGE test see only what strtol_l set. The destructor puts the
  // caller's value back when nothing was set.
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
  ErrnoSaver saver;
  char* end = nullptr;
  const long value = strtol_l(text.c_str(), &end, 10, ClassicLocale());
  if (end == text.c_str()) throw std::invalid_argument("stoi");
  // Where long is 64 bits, "3000000000" parses without ERANGE yet exceeds INT_MAX, so the range
  // test is still needed.
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) throw std::out_of_range("stoi");
  return static_cast<int>(value);
}

}  // namespace orva_impl
}  // namespace ostrel
