/*
 * Turns ParamValue variants into the text sent to the robot. AppendValue visits the variant and
 * dispatches to one Append overload per alternative. Scalars go through the base number
 * formatting, and JPos and Coord write their arrays joined by blanks. Vectors join their items
 * with blanks, or with " : " for JPos and Coord so that each structured item stays separable.
 * MapToString writes "name = value" pairs in the map's key order.
 */
#include <algorithm>
#include <stdexcept>
#include <type_traits>

#include "api/param_text.hpp"
#include "base/number_text.hpp"

namespace ostrel {
namespace orva_impl {

using orva::Coord;
using orva::JPos;
using orva::ParamValue;

namespace {

void Append(std::string& out, int value) { base::AppendInt(out, value); }

void Append(std::string& out, double value) { base::AppendGeneral(out, value); }

void Append(std::string& out, const std::string& value) { out += value; }

// Declared ahead so that AppendJoined, defined before their bodies, can reach them for structured
// items.
void Append(std::string& out, const JPos& jpos);
void Append(std::string& out, const Coord& coord);

template <typename Items>
void AppendJoined(std::string& out, const Items& items, const char* separator) {
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += separator;
    first = false;
    Append(out, item);
  }
}

template <std::size_t N>
bool AllZero(const std::array<double, N>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return v == 0.0; });
}

void Append(std::string& out, const JPos& jpos) {
  AppendJoined(out, jpos.q_m, " ");
  out += ' ';
  AppendJoined(out, jpos.q_e, " ");
}

// Empty joint references are left out: the robot fills them in itself.
void Append(std::string& out, const Coord& coord) {
  const bool no_ref_q_m = AllZero(coord.ref_q_m);
  const bool no_ref_q_e = AllZero(coord.ref_q_e);
  // The trailing fields are read back by position, so ref_q_e cannot be written without ref_q_m in
  // front of it.
  if (no_ref_q_m && !no_ref_q_e) {
    throw std::invalid_argument(
        "[ostrel::orva::Coord] Struct member [ref_q_m] cannot be empty if [ref_q_e] has values");
  }
  AppendJoined(out, coord.position, " ");
  out += ' ';
  AppendJoined(out, coord.orientation, " ");
  out += ' ';
  AppendJoined(out, coord.ref_frame, " ");
  // An all-zero ref_q_m ends the text right after the frames, and an all-zero ref_q_e ends it
  // after ref_q_m.
  if (no_ref_q_m) return;
  out += ' ';
  AppendJoined(out, coord.ref_q_m, " ");
  if (no_ref_q_e) return;
  out += ' ';
  AppendJoined(out, coord.ref_q_e, " ");
}

template <typename Item>
void Append(std::string& out, const std::vector<Item>& items) {
  // For example, two JPos give "q_m q_e : q_m q_e" with blanks inside each item, while a
  // vector<double> {1, 2.5} gives "1 2.5".
  constexpr bool kStructured = std::is_same_v<Item, JPos> || std::is_same_v<Item, Coord>;
  AppendJoined(out, items, kStructured ? " : " : " ");
}

void AppendValue(std::string& out, const ParamValue& value) {
  std::visit([&out](const auto& alternative) { Append(out, alternative); }, value);
}

}  // namespace

std::string ValueToString(const ParamValue& value) {
  std::string text;
  AppendValue(text, value);
  return text;
}

std::string MapToString(const std::map<std::string, ParamValue>& values) {
  std::string text;
  bool first = true;
  for (const auto& [name, value] : values) {
    if (!first) text += ", ";
    first = false;
    text += name;
    text += " = ";
    AppendValue(text, value);
  }
  return text;
}

}  // namespace orva_impl
}  // namespace ostrel
