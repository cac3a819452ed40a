#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace realtime
{
/** The latest value one thread writes, for one other thread to read whole, without a lock and
    without either side waiting: three copies of T, one being written, one being read and one in
    the middle that the two sides swap with. For snapshots (meters, spectra, an input history)
    where only the newest matters; the reader may skip values, never sees a torn one.

    Writer thread: write(value), or beginWrite() / endWrite() to fill the copy in place.
    Reader thread: read(out) or, to look without copying, acquire() then get(). */
template <typename T>
class TripleBuffer
{
public:
    TripleBuffer() = default;
    /** Every copy starts as initial; nothing new to read yet. */
    explicit TripleBuffer(const T& initial)
    {
        for (auto& b : buffers)
            b = initial;
    }

    /** Writer thread: the copy to fill; publish it with endWrite. */
    T& beginWrite() noexcept { return buffers[writeIndex]; }

    /** Writer thread: publishes the copy beginWrite gave, making it the newest for the reader. */
    void endWrite() noexcept
    {
        // Swap the filled copy with the middle one, flagging it new; the release makes its
        // contents visible to the reader that acquires the middle.
        const auto old = middle.exchange((uint8_t) (writeIndex | newFlag), std::memory_order_acq_rel);
        writeIndex = (uint8_t) (old & indexMask);
    }

    /** Writer thread: copies value in and publishes it. */
    void write(const T& value)
    {
        beginWrite() = value;
        endWrite();
    }

    /** Reader thread: takes the newest published copy when there is one; true if it changed. */
    bool acquire() noexcept
    {
        if ((middle.load(std::memory_order_relaxed) & newFlag) == 0)
            return false;
        const auto old = middle.exchange(readIndex, std::memory_order_acq_rel);
        readIndex = (uint8_t) (old & indexMask);
        return true;
    }

    /** Reader thread: the copy acquire last took (the initial value before any). */
    const T& get() const noexcept { return buffers[readIndex]; }

    /** Reader thread: copies the newest value into out when one was published since the last
        read; true if so, out unchanged otherwise. */
    bool read(T& out)
    {
        if (!acquire())
            return false;
        out = buffers[readIndex];
        return true;
    }

    /** Any thread: whether a value was published that the reader has not taken. */
    bool hasNew() const noexcept { return (middle.load(std::memory_order_acquire) & newFlag) != 0; }

private:
    static constexpr uint8_t indexMask = 3;
    static constexpr uint8_t newFlag = 4;

    std::array<T, 3> buffers {};
    uint8_t writeIndex = 0; // writer's own
    uint8_t readIndex = 1;  // reader's own
    std::atomic<uint8_t> middle { 2 };

    JUCE_DECLARE_NON_COPYABLE(TripleBuffer)
};
} // namespace realtime
