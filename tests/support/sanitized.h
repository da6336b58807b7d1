// SPDX-License-Identifier: MIT
// Whether this build runs under AddressSanitizer, which reserves more
// address space than any memory limit a test sets.
#pragma once

namespace kora_test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
inline constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace kora_test
