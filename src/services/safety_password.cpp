// The only file that sees the configured password setting: the build passes its iteration count
// in OSTREL_ORVA_SAFETY_PASSWORD_ITERATIONS, and its salt and digest as byte values, each followed
// by a comma, in OSTREL_ORVA_SAFETY_PASSWORD_SALT and OSTREL_ORVA_SAFETY_PASSWORD_DIGEST. Without
// them no password is accepted.
#include "services/safety_password.hpp"

#include <cstddef>

#ifndef OSTREL_ORVA_SAFETY_PASSWORD_ITERATIONS
#define OSTREL_ORVA_SAFETY_PASSWORD_ITERATIONS 0
#define OSTREL_ORVA_SAFETY_PASSWORD_SALT
#define OSTREL_ORVA_SAFETY_PASSWORD_DIGEST
#endif

namespace ostrel {
namespace orva_impl {
namespace services {

namespace {

constexpr unsigned char kSalt[] = {OSTREL_ORVA_SAFETY_PASSWORD_SALT 0};
constexpr unsigned char kDigest[] = {OSTREL_ORVA_SAFETY_PASSWORD_DIGEST 0};

template <std::size_t N>
std::string_view Bytes(const unsigned char (&bytes)[N]) {
  return std::string_view(reinterpret_cast<const char*>(bytes), N - 1);  // without the closing 0
}

}  // namespace

bool SafetyPasswordAccepted(std::string_view given) {
  return PasswordMatches(
      given, PasswordSetting{OSTREL_ORVA_SAFETY_PASSWORD_ITERATIONS, Bytes(kSalt), Bytes(kDigest)});
}

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
