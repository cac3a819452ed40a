/*
 * Fills planar storage once from front to back and hands out views into it instead of copies.
 * Recording and reading each keep a position of their own, and a full buffer takes no more samples
 * until its positions are rewound.
 */
#include "dsp/units/CaptureBuffer.h"

#include "dsp/qdp/VectorOps.h"

#include <algorithm>

namespace audio
{
bool CaptureBuffer::setSize(int32_t numChannels, int32_t size)
{
    writePosition = readPosition = available = 0;
    const bool ok = storage.setSize(numChannels, size);
    // After a failed allocation length is 0, so record copies nothing.
    length = readLimit = ok ? std::max(0, size) : 0;
    return ok;
}

void CaptureBuffer::release()
{
    storage.release();
    length = readLimit = writePosition = readPosition = available = 0;
}

int32_t CaptureBuffer::record(float* const* source, int32_t offset, int32_t n)
{
    // With length 100 and writePosition 90, a request for 20 samples copies 10, and the next
    // request copies 0.
    const int32_t m = std::max(0, std::min(n, length - writePosition));
    if (m > 0)
        for (int c = 0; c < storage.getNumChannels(); ++c)
            qdp::copy<float>(storage.getChannel(c) + writePosition, source[c] + offset, static_cast<uint64_t>(m));
    writePosition = std::min(writePosition + m, length);
    available += m;
    return m;
}

void CaptureBuffer::read(ProcessBuffer<float>& view, int32_t n)
{
    const int32_t start = std::clamp(readPosition, 0, length);
    view.set(storage.getChannels(), storage.getNumChannels(), length);
    view.advance(start);
    readPosition = std::min(start + n, readLimit);
    available -= n;
}

void CaptureBuffer::viewFrom(ProcessBuffer<float>& view, int32_t offset) const
{
    view.set(storage.getChannels(), storage.getNumChannels(), length);
    view.advance(offset);
}
} // namespace audio
