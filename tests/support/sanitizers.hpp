// Whether this test binary runs under AddressSanitizer or ThreadSanitizer, whose runtimes
// reserve terabytes of address space and replace calls such as mlockall, so that tests that
// limit those skip.
#pragma once

namespace ostrel::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderAddressOrThreadSanitizer = true;
#elif defined(__has_feature)  // clang names its sanitizers only this way
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kUnderAddressOrThreadSanitizer = true;
#else
inline constexpr bool kUnderAddressOrThreadSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressOrThreadSanitizer = false;
#endif

}  // namespace ostrel::test
