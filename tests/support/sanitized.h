#pragma once
// Whether the tests are built with AddressSanitizer: the soaks (the crash tests, the random
// player) run for less there, where every start and every frame costs several times more, and
// the Release build plays them at full length.

namespace testing_support {

// gcc says so by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace testing_support
