// The only file that sees the configured password: the build passes its bytes, each followed by
// a comma, in OSTREL_ORVA_SAFETY_PASSWORD_BYTES. It is compared, never logged or printed.
#include "services/safety_password.hpp"

#include <cstddef>

#ifndef OSTREL_ORVA_SAFETY_PASSWORD_BYTES
#define OSTREL_ORVA_SAFETY_PASSWORD_BYTES
#endif

namespace ostrel {
namespace orva {
namespace services {

namespace {
constexpr unsigned char kPassword[] = {OSTREL_ORVA_SAFETY_PASSWORD_BYTES 0};
}  // namespace

bool SafetyPasswordAccepted(std::string_view given) {
  return PasswordMatches(
      given, std::string_view(reinterpret_cast<const char*>(kPassword), sizeof(kPassword) - 1));
}

}  // namespace services
}  // namespace orva
}  // namespace ostrel
