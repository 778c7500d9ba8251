// How a call ended, exception type and text together, so a test compares both at once.
#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace ostrel::test {

// The name of a type as written in code, without the "std::" of the standard exceptions.
inline std::string TypeName(const std::type_info& type) {
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 ? demangled.get() : type.name();
  return name.rfind("std::", 0) == 0 ? name.substr(5) : name;
}

// "ok" when `call` returns; otherwise the exact type of what it threw and the text, as in
// "invalid_argument: [tag] text". A subclass reads as itself, never as its base.
inline std::string Outcome(const std::function<void()>& call) {
  try {
    call();
    return "ok";
  } catch (const std::exception& e) {
    return TypeName(typeid(e)) + ": " + e.what();
  } catch (...) {
    return "an exception that is no std::exception";
  }
}

// The text of the E that `call` throws. Anything else (no exception, another type, a subclass
// of E) reads as its whole Outcome, so the comparison with the expected text fails and shows it.
template <typename E>
std::string ErrorOf(const std::function<void()>& call) {
  const std::string outcome = Outcome(call);
  const std::string type = TypeName(typeid(E)) + ": ";
  return outcome.rfind(type, 0) == 0 ? outcome.substr(type.size()) : outcome;
}

}  // namespace ostrel::test
