#include "dsp/units/PageTouch.h"

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace audio
{
void touchPages(void* data, size_t bytes) noexcept
{
    if (data == nullptr || bytes == 0)
        return;
    static const auto pageBytes = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(data);
    const auto end = start + bytes;
    const uintptr_t first = (start + pageBytes - 1) & ~(pageBytes - 1);
    const uintptr_t last = end & ~(pageBytes - 1);
    // The kernel maps the whole pages in one call where it can (two and a half times cheaper than
    // a fault on each); then one write on each page, of the byte it holds, maps the rest and finds
    // the mapped ones present.
#ifdef MADV_POPULATE_WRITE
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
    volatile unsigned char* memory = static_cast<unsigned char*>(data);
    for (uintptr_t page = start & ~(pageBytes - 1); page < end; page += pageBytes)
    {
        const auto i = std::max(page, start) - start;
        memory[i] = memory[i];
    }
}
} // namespace audio
