// Whether the tests run in a sanitized build, whose shadow memory takes more address space than any cap a test sets.
#pragma once

namespace trell {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif

}  // namespace trell
