/*
 * Gives JPos and Coord a display text with every number in fixed notation to three decimals, all
 * items separated by single blanks. Coord's frame names are placed between the orientation and the
 * joint references.
 */
#include <ostrel/orva/data.hpp>

#include "base/number_text.hpp"

namespace ostrel {
namespace orva {

namespace {

constexpr int kDisplayDecimals = 3;

template <typename Values>
void AppendDisplayNumbers(std::string& out, const Values& values) {
  for (const double value : values) {
    // A blank goes before each number except at the very start of the text, so a second array
    // follows the first with exactly one blank.
    if (!out.empty()) out += ' ';
    base::AppendFixed(out, value, kDisplayDecimals);
  }
}

}  // namespace

std::string JPos::str() const {
  std::string text;
  AppendDisplayNumbers(text, q_m);
  AppendDisplayNumbers(text, q_e);
  return text;
}

std::string Coord::str() const {
  std::string text;
  AppendDisplayNumbers(text, position);
  AppendDisplayNumbers(text, orientation);
  for (const std::string& frame : ref_frame) {
    text += ' ';
    text += frame;
  }
  AppendDisplayNumbers(text, ref_q_m);
  AppendDisplayNumbers(text, ref_q_e);
  return text;
}

}  // namespace orva
}  // namespace ostrel
