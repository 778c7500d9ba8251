#include "services/safety_password.hpp"

#include <cstddef>

namespace ostrel {
namespace orva {
namespace services {

bool PasswordMatches(std::string_view given, std::string_view expected) {
  if (expected.empty()) return false;
  // No early exit: every byte of the given text is compared.
  unsigned int diff = given.size() == expected.size() ? 0u : 1u;
  for (std::size_t i = 0; i < given.size(); ++i) {
    diff |= static_cast<unsigned char>(given[i]) ^
            static_cast<unsigned char>(expected[i % expected.size()]);
  }
  return diff == 0;
}

}  // namespace services
}  // namespace orva
}  // namespace ostrel
