/*
 * Keeps one countdown in milliseconds and one in samples, each shortened by a block per call until
 * the boundary falls inside the block. A countdown at 0 or below is not pending, so cancelling
 * means writing 0.
 */
#include "qorv/control/QuantizedActionDelay.h"

#include <cmath>

namespace qorv
{
static_assert(std::atomic<double>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free,
              "the countdown is shared with the audio thread");

QuantizedActionDelay::QuantizedActionDelay() = default;

void QuantizedActionDelay::setSampleRate(double rate)
{
    sampleRate.store(rate);
    // At 48000 samples per second the tolerance is about 0.021 ms; a rate of 0 gives no tolerance
    // instead of a division by zero.
    msPerSample.store(rate > 0.0 ? 1000.0 / rate : 0.0);
    pendingSamples.exchange(0);
    pendingMs.exchange(0.0);
}

void QuantizedActionDelay::setPendingMs(double ms) { pendingMs.exchange(ms); }

void QuantizedActionDelay::setPendingSamples(int samples) { pendingSamples.exchange(samples); }

double QuantizedActionDelay::reset()
{
    pendingSamples.exchange(0);
    return pendingMs.exchange(0.0);
}

bool QuantizedActionDelay::isPending() const { return pendingMs.load() > 0.0 || pendingSamples.load() > 0; }

// With 25 ms pending and blocks of 10, two calls leave 15 and 5; the third returns true with
// blockMs set to 5.
bool QuantizedActionDelay::countDownMs(double& blockMs)
{
    const double tolerance = msPerSample.load();
    double pending = pendingMs.load();
    for (;;)
    {
        if (pending <= 0.0 && pendingSamples.load() <= 0)
            return false;

        const bool inside = blockMs > pending;
        const bool reached = inside || std::abs(blockMs - pending) <= tolerance;
        // The remainder is written only over the value it was computed from; when a reset (or a new
        // arm) came in between, the exchange fails and the block is counted against the new value.
        if (pendingMs.compare_exchange_weak(pending, reached ? 0.0 : pending - blockMs))
        {
            if (inside)
                blockMs = pending;
            return reached;
        }
    }
}

bool QuantizedActionDelay::countDownBefore(double blockMs)
{
    const double tolerance = msPerSample.load();
    double pending = pendingMs.load();
    // A failed exchange reloads pending, so after a reset to 0 the loop ends and returns false.
    while (pending > blockMs + tolerance)
        if (pendingMs.compare_exchange_weak(pending, pending - blockMs))
            return true;
    return false;
}

bool QuantizedActionDelay::countDownSamples(int& blockSamples)
{
    int32_t pending = pendingSamples.load();
    for (;;)
    {
        if (pending <= 0 && pendingMs.load() <= 0.0)
            return false;

        // Computed in 64 bits so the subtraction cannot overflow. With 100 pending and blocks of
        // 64, 36 remain; the next call returns true with blockSamples set to 36.
        const int64_t left = (int64_t) pending - blockSamples;
        const bool reached = left <= 0;
        if (pendingSamples.compare_exchange_weak(pending, reached ? 0 : (int32_t) left))
        {
            if (reached)
                blockSamples = pending;
            return reached;
        }
    }
}
} // namespace qorv
