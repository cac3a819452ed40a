/*
 * Keeps recent audio in a circular store that one write fills and two independent cursors read. A
 * write copies at the shared write position and then settles both readers: it carries reader 1
 * along and throws a reader back only when its own unread count overflows. Reads copy from a
 * reader's cursor and move it only when asked. A block that crosses the end is copied in two
 * pieces.
 */
#include "dsp/units/SampleRing.h"

#include "dsp/qdp/VectorOps.h"
#include "dsp/units/PageTouch.h"

#include <algorithm>

namespace audio
{
// Releasing first means a failed allocation leaves capacity and both lengths at 0, so later writes
// and reads return early.
bool SampleRing::setSize(int32_t numChannels, int32_t numSamples)
{
    release();
    if (!storage.setSize(numChannels, numSamples))
        return false;
    capacity = length[0] = length[1] = std::max(0, numSamples);
    return true;
}

void SampleRing::release()
{
    storage.release();
    capacity = writePosition = 0;
    length[0] = length[1] = position[0] = position[1] = available[0] = available[1] = 0;
}

void SampleRing::touch() noexcept
{
    // The channels lie one after another in one block, each stride samples apart.
    if (storage.getNumChannels() > 0 && storage.getNumSamples() > 0)
        touchPages(storage.getChannel(0), static_cast<size_t>(storage.getNumChannels())
                                              * static_cast<size_t>(storage.getStride()) * sizeof(float));
}

void SampleRing::write(const float* const* source, int32_t n)
{
    if (n <= 0 || capacity <= 0)
        return;
    int32_t skip = 0;
    if (n > capacity)
    {
        // Only the last capacity samples survive a write longer than the ring.
        skip = n - capacity;
        // The copy is shortened but skip keeps the dropped count, so n + skip below is still the
        // full length offered.
        n = capacity;
    }
    // With capacity 512 and write position 400, 200 samples split into 112 at the end and 88 at
    // the front, and the position becomes 88.
    const int32_t first = std::min(n, capacity - writePosition);
    for (int c = 0; c < storage.getNumChannels(); ++c)
    {
        float* ring = storage.getChannel(c);
        qdp::copy<float>(ring + writePosition, source[c] + skip, static_cast<uint64_t>(first));
        if (n > first)
            qdp::copy<float>(ring, source[c] + skip + first, static_cast<uint64_t>(n - first));
    }
    const int32_t oldWrite = writePosition;
    writePosition = (writePosition + n) % capacity;
    // Reader 1 follows only while it sits at the write position; once readLatest has moved it
    // back, it normally stays there.
    if (position[1] == oldWrite)
        position[1] = writePosition;
    // Each reader overruns on its own count: a reader nobody consumes (reader 1 of the roll
    // engine's ring) must not throw the other back to the oldest sample.
    for (int r = 0; r < 2; ++r)
    {
        if (static_cast<int64_t>(available[r]) + n + skip > storage.getNumSamples())
        {
            available[r] = storage.getNumSamples();
            length[r] = capacity;
            // The ring is full here, so the write position holds the oldest sample, the next to be
            // overwritten.
            position[r] = writePosition;
        }
        else
        {
            available[r] += n + skip;
        }
    }
}

// The unread count does not limit n, so the caller compares it with getAvailable(0) first.
void SampleRing::readNext(float* const* destination, int32_t n, bool advance)
{
    const int32_t wrap = length[0];
    if (n <= 0 || wrap <= 0)
        return;
    n = std::min(n, wrap);
    const int32_t first = std::min(n, wrap - position[0]);
    for (int c = 0; c < storage.getNumChannels(); ++c)
    {
        const float* ring = storage.getChannel(c);
        qdp::copy<float>(destination[c], ring + position[0], static_cast<uint64_t>(first));
        if (n > first)
            qdp::copy<float>(destination[c] + first, ring, static_cast<uint64_t>(n - first));
    }
    if (advance)
    {
        position[0] = (position[0] + n) % wrap;
        available[0] = std::max(0, available[0] - n);
    }
}

void SampleRing::readLatest(float* const* destination, int32_t n, bool advance)
{
    const int32_t wrap = length[1];
    if (n <= 0 || wrap <= 0)
        return;
    n = std::min(n, wrap);
    // The remainder of a negative number is negative in C++, hence the added wrap: position 88 and
    // n 256 give -168, then 344.
    const int32_t start = ((position[1] - n) % wrap + wrap) % wrap;
    const int32_t first = std::min(n, wrap - start);
    for (int c = 0; c < storage.getNumChannels(); ++c)
    {
        const float* ring = storage.getChannel(c);
        qdp::copy<float>(destination[c], ring + start, static_cast<uint64_t>(first));
        if (n > first)
            qdp::copy<float>(destination[c] + first, ring, static_cast<uint64_t>(n - first));
    }
    if (advance)
        position[1] = start;
}

void SampleRing::rewind()
{
    writePosition = 0;
    position[0] = position[1] = 0;
    available[0] = 0;
}
} // namespace audio
