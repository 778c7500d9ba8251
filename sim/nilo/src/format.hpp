/*
 * Turns call arguments into the text that recorded calls carry, with one Fmt overload per argument
 * type and Join separating a whole argument pack by commas. Containers go through FmtList, so
 * nesting composes: a vector of pairs {(true, 0.5)} reads "[(true, 0.5)]". Enums print as their
 * type name and underlying integer, and a command pointer prints only whether it is set.
 */
#pragma once

// Text forms of the arguments the stand-in records, e.g. "(1, [0.5, 2], true)".

#include <array>
#include <charconv>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <ostrel/nilo/types.hpp>

namespace ostrel {
namespace nilo {

class TransparentCartesianTeleopWAN;

namespace standin {

inline std::string Fmt(bool v) { return v ? "true" : "false"; }
// The shortest text that reads back as the same double: as precise as max_digits10 digits, so a
// conversion that loses any bit shows, and 0.1 still reads "0.1".
inline std::string Fmt(double v) {
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof(text), v);
  return std::string(text, end.ptr);
}
template <typename T,
          std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value, int> = 0>
std::string Fmt(T v) {
  return std::to_string(v);
}
// Wraps in double quotes without escaping, so an embedded quote is printed as is.
inline std::string Fmt(const std::string& v) { return "\"" + v + "\""; }
inline std::string Fmt(Role v) { return "Role(" + std::to_string(static_cast<int>(v)) + ")"; }
inline std::string Fmt(CoordType v) {
  return "CoordType(" + std::to_string(static_cast<int>(v)) + ")";
}
inline std::string Fmt(ZeroFTSensor v) {
  return "ZeroFTSensor(" + std::to_string(static_cast<int>(v)) + ")";
}
inline std::string Fmt(const std::shared_ptr<MotionControlCmds>& v) {
  return v ? "MotionControlCmds" : "null";
}
inline std::string Fmt(const TransparentCartesianTeleopWAN&) {
  return "TransparentCartesianTeleopWAN";
}

// These declarations must come before FmtList: its Fmt(*it) call on std element types would be
// looked up by argument-dependent lookup in std only, which cannot find these templates, so
// ordinary lookup at the definition point has to see them for nested containers to format.
template <typename A, typename B>
std::string Fmt(const std::pair<A, B>& v);
template <typename T, std::size_t N>
std::string Fmt(const std::array<T, N>& v);
template <typename T>
std::string Fmt(const std::vector<T>& v);

template <typename Range>
std::string FmtList(const Range& range) {
  std::string out = "[";
  for (auto it = range.begin(); it != range.end(); ++it) {
    out += (it == range.begin() ? "" : ", ") + Fmt(*it);
  }
  return out + "]";
}
template <typename A, typename B>
std::string Fmt(const std::pair<A, B>& v) {
  return "(" + Fmt(v.first) + ", " + Fmt(v.second) + ")";
}
template <typename T, std::size_t N>
std::string Fmt(const std::array<T, N>& v) {
  return FmtList(v);
}
template <typename T>
std::string Fmt(const std::vector<T>& v) {
  return FmtList(v);
}

inline std::string Fmt(const NetworkCfgStd& v) {
  return "NetworkCfgStd{" + Fmt(v.is_tcp_server) + ", " + Fmt(v.public_ipv4_address) + ", " +
         Fmt(v.listening_port) + ", " + Fmt(v.lan_interface_whitelist) + ", " +
         Fmt(v.wan_interface_whitelist) + "}";
}
inline std::string Fmt(const NetworkCfgPro& v) {
  return "NetworkCfgPro{" + Fmt(v.client_config_file) + ", " + Fmt(v.lan_interface_whitelist) + "}";
}
inline std::string Fmt(const AxisLock& v) {
  return "AxisLock{" + Fmt(v.coord) + ", " + Fmt(v.lock_trans_axis) + ", " + Fmt(v.lock_ori_axis) +
         "}";
}

inline std::string Join() { return ""; }
template <typename First, typename... Rest>
std::string Join(const First& first, const Rest&... rest) {
  std::string out = Fmt(first);
  using expand = int[];
  (void)expand{0, (out += ", " + Fmt(rest), 0)...};
  return out;
}

}  // namespace standin
}  // namespace nilo
}  // namespace ostrel
