#pragma once

// Text form of parameter values as they travel to and from the robot inside primitive
// parameters, primitive states and global variables.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <ostrel/orva/data.hpp>

namespace ostrel {
namespace orva_impl {

using orva::ParamValue;

// Tokens that make one Coord in a value text read from the robot (3 + 3 + 2 + 7 + 6).
inline constexpr std::size_t kElementsPerCoord = 21;

// The value's text: numbers with at most 6 significant digits, items joined by blanks, list
// items of JPos and Coord joined by " : ". A Coord leaves out all-zero joint references; throws
// std::invalid_argument for one whose ref_q_m is all zero while ref_q_e is not.
std::string ValueToString(const ParamValue& value);

// "name = value" for each entry in name order, joined by ", ".
std::string MapToString(const std::map<std::string, ParamValue>& values);

// Reads one value text by the kinds of its blank-separated tokens (integer, decimal, text).
// Throws std::out_of_range ("stoi", "stod", "map::at") or std::logic_error (Coord token count).
ParamValue StringToValue(const std::string& text);

// Reads "name = value" entries; the first value of a repeated name stays.
std::map<std::string, ParamValue> StringsToMap(const std::vector<std::string>& entries);

}  // namespace orva_impl
}  // namespace ostrel
