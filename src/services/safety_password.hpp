#pragma once

// The access password of Safety is a build setting that holds only a salted PBKDF2-HMAC-SHA256
// digest of it, never the password itself.

#include <string_view>

namespace ostrel {
namespace orva_impl {
namespace services {

struct PasswordSetting {
  int iterations = 0;
  std::string_view salt;    // bytes
  std::string_view digest;  // 32 bytes; empty when no password is set for the build
};

// Derives the digest of `given` with the setting's salt and iteration count and compares the two
// in constant time. A setting without a 32-byte digest (no password set for the build) matches
// nothing, and derives nothing.
bool PasswordMatches(std::string_view given, const PasswordSetting& expected);

// Against the setting this library was built with.
bool SafetyPasswordAccepted(std::string_view given);

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
