#include "foundation/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace core
{
void reportBrokenInvariant(const char* condition, const char* file, int line) noexcept
{
    std::fprintf(stderr, "Broken invariant: %s (%s:%d)\n", condition, file, line);
    std::fflush(stderr);
#ifndef NDEBUG
    std::abort();
#endif
}
} // namespace core
