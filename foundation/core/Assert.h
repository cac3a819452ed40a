#pragma once

namespace core
{
/** Reports a broken invariant on stderr; aborts in debug and test builds. Neither allocates nor
    locks (one write call on the descriptor), so the audio thread may report. */
void reportBrokenInvariant(const char* condition, const char* file, int line) noexcept;
} // namespace core

/** Fatal in debug and test builds; in release builds the report goes to stderr and the braces that
    follow run as the graceful fallback:
        VERIFY_OR_DEBUG_ASSERT(index < size) { return false; }

    Use it instead of jassert where going on past the broken condition would corrupt memory or a
    user's data: an index, channel or sample range that a write (or a copy into a buffer) is about
    to use, a reference count, a file about to be overwritten. The fallback then skips the harmful
    step (writes nothing, returns early). jassert stays for conditions whose breach is only a
    surprise: the code after it copes (it clamps, returns silence, reports failure), or only a
    developer's mistake in set-up code is caught. On the audio thread the fallback must keep to
    the thread's rules (no allocation, no lock, no wait); the report itself keeps to them. */
#define VERIFY_OR_DEBUG_ASSERT(cond) if (!(cond) && (::core::reportBrokenInvariant(#cond, __FILE__, __LINE__), true))
