#pragma once

// Number text that ignores the process-wide locale: '.' as decimal separator, no grouping,
// whatever locale the application installs. One place for every layer that reads or writes
// numbers as text.

#include <locale.h>

#include <cstddef>
#include <string>

namespace ostrel::base {

// The C locale, made once; throws std::bad_alloc when it cannot be made.
locale_t ClassicCLocale();

// Appends `value` as printf's "%.*f" with `decimals` digits after the point.
void AppendFixed(std::string& out, double value, int decimals);

// Appends `value` as a default-formatted stream writes it (printf's "%.6g").
void AppendGeneral(std::string& out, double value);

// Appends `value` in decimal, with a leading '-' when negative.
void AppendInt(std::string& out, int value);

// What strtod makes of the start of a text, read in the C locale.
struct DecimalConversion {
  double value = 0.0;
  // Count of characters converted; 0 when the text does not start with a number.
  std::size_t used = 0;
  // The value overflowed (then it is an infinity) or underflowed.
  bool range_error = false;
};

DecimalConversion ConvertDecimalClassic(const char* text);

// Converts like std::stod (leading blanks, sign, hexadecimal, inf and nan accepted; trailing text
// ignored; `pos` receives the count of characters used), but always in the C locale. Throws
// std::invalid_argument("stod") when nothing converts, std::out_of_range("stod") on a range
// error (overflow or underflow).
double StodClassic(const std::string& text, std::size_t* pos = nullptr);

// std::stoi with its exact results and exceptions, always read in the C locale.
int StoiClassic(const std::string& text);

// Number lists of URDF attributes.

// Exactly `count` numbers separated by white space and nothing else. Returns false, leaving
// `out` unspecified, when the text holds anything else.
bool ReadNumbers(const char* text, double* out, int count);

// Up to `count` numbers from the start of `text`, each after optional white space, as sscanf's
// "%lf %lf %lf" reads them; returns how many were read.
int ReadLeadingNumbers(const char* text, double* out, int count);

}  // namespace ostrel::base
