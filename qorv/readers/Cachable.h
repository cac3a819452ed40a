#pragma once

namespace qorv
{
/** Something filled in the background one step at a time by the shared loading thread. */
class Cachable
{
public:
    /** One loading step: true while there is more to do, false once complete (the thread drops it). */
    virtual bool loadNextChunk() = 0;

protected:
    ~Cachable() = default;
};

/** The process-wide count of bytes held in 16-bit caches (channels x samples x 2 per cache). */
double getCachedBytes() noexcept;
/** Adds (or, negative, removes) bytes from the count; any thread. */
void addCachedBytes(double bytes) noexcept;
} // namespace qorv
