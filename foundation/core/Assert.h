#pragma once

namespace core
{
/** Reports a broken invariant on stderr; aborts in debug and test builds. */
void reportBrokenInvariant(const char* condition, const char* file, int line) noexcept;
} // namespace core

/** Fatal in debug and test builds; in release builds the braces that follow run as the graceful
    fallback. Use where going on would corrupt memory or a user's data:
        VERIFY_OR_DEBUG_ASSERT(index < size) { return false; } */
#define VERIFY_OR_DEBUG_ASSERT(cond) \
    if (!(cond) && (::core::reportBrokenInvariant(#cond, __FILE__, __LINE__), true))
