#pragma once

namespace velorin::test {

// Whether this build runs under AddressSanitizer, which keeps freed blocks in quarantine and
// copies on every realloc: a test's bound on memory gives it more room.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELORIN_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef VELORIN_TEST_ADDRESS_SANITIZER
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

} // namespace velorin::test
