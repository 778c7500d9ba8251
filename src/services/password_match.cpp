/*
 * Checks a given password by deriving its PBKDF2-HMAC-SHA256 digest with OpenSSL and comparing it
 * with the stored one.
 */
#include "services/safety_password.hpp"

#include <array>
#include <climits>
#include <cstddef>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace ostrel {
namespace orva_impl {
namespace services {

namespace {
constexpr std::size_t kDigestSize = 32;  // SHA-256
}  // namespace

bool PasswordMatches(std::string_view given, const PasswordSetting& expected) {
  // OpenSSL takes the lengths as int, so longer inputs are refused here rather than cut short by
  // the casts below; a wrong digest size or fewer than one iteration also returns false before any
  // derivation.
  if (expected.digest.size() != kDigestSize || expected.iterations < 1 ||
      given.size() > static_cast<std::size_t>(INT_MAX) ||
      expected.salt.size() > static_cast<std::size_t>(INT_MAX)) {
    return false;
  }
  std::array<unsigned char, kDigestSize> derived{};
  if (PKCS5_PBKDF2_HMAC(given.data(), static_cast<int>(given.size()),
                        reinterpret_cast<const unsigned char*>(expected.salt.data()),
                        static_cast<int>(expected.salt.size()), expected.iterations, EVP_sha256(),
                        static_cast<int>(derived.size()), derived.data()) != 1) {
    return false;
  }
  return CRYPTO_memcmp(derived.data(), expected.digest.data(), derived.size()) == 0;
}

}  // namespace services
}  // namespace orva_impl
}  // namespace ostrel
