#include "fx/leveller/W1LimiterEngine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

W1LimiterEngine::W1LimiterEngine()
{
    configure(1.0, 1.0, 0.2, 44100.0);
    reset();
}

void W1LimiterEngine::configure(double threshold, double ceiling, double releaseSeconds, double sampleRate) noexcept
{
    inverseThresholdTarget.store(1.0 / threshold, std::memory_order_relaxed);
    outputFactorTarget.store(ceiling / (gainScale * threshold), std::memory_order_relaxed);
    // After releaseSeconds the gain's distance from its target has shrunk to a tenth.
    releaseCoefficient.store(std::pow(0.1, 1.0 / (releaseSeconds * sampleRate)), std::memory_order_relaxed);
}

namespace
{
/** One smoothing step in single precision. Where the step no longer moves the value (within an
    ulp of the target) it lands on the target instead of stalling a few ulps short for ever. */
float slide(float value, float target) noexcept
{
    const float next = value + (target - value) * 0.001f;
    return next == value ? target : next;
}
} // namespace

void W1LimiterEngine::reset() noexcept
{
    // The gain history restarts at unity, as after a long silence: the delayed silence comes out
    // as silence and the block minimum reads 1, rather than the smoothed gain fading in from 0
    // over the first 64 samples and the meter showing full reduction meanwhile.
    std::fill(std::begin(gainRing), std::end(gainRing), 1.0);
    std::fill(std::begin(averageRing), std::end(averageRing), 38.0);
    std::fill(std::begin(delayLeft), std::end(delayLeft), 0.0);
    std::fill(std::begin(delayRight), std::end(delayRight), 0.0);
    sum38 = 38.0;
    sum27 = gainScale;
    previousPeak = 1.0;
    for (auto& ring : maxTree)
        std::fill(std::begin(ring), std::end(ring), 1.0);
    gain = 1.0;
    cycleSum38 = cycleSum27 = 0.0;
    position = 0;
    jumpToTargets(); // also ends a rest
}

void W1LimiterEngine::jumpToTargets() noexcept
{
    resting = false;
    inverseThreshold = static_cast<float>(inverseThresholdTarget.load(std::memory_order_relaxed));
    outputFactor = static_cast<float>(outputFactorTarget.load(std::memory_order_relaxed));
}

namespace
{
/** True when every sample of both channels is +0 (bit for bit: -0 and NaN are not). */
bool allPositiveZeros(const float* left, const float* right, int count, int stride) noexcept
{
    uint32_t bits = 0;
    for (int n = 0; n < count; ++n)
    {
        const size_t offset = static_cast<size_t>(n) * static_cast<size_t>(stride);
        bits |= std::bit_cast<uint32_t>(left[offset]) | std::bit_cast<uint32_t>(right[offset]);
    }
    return bits == 0;
}

/** The values one block of samples may change, to tell whether a block left them as they were. */
struct LimiterSnapshot
{
    double values[5 * 32 + 4 * W1LimiterEngine::lookAhead + 6];
    int32_t position;
    float inverseThreshold, outputFactor;

    bool operator==(const LimiterSnapshot& other) const noexcept
    {
        // Bit for bit: a value that changed sign or became NaN is a change.
        return std::memcmp(values, other.values, sizeof values) == 0 && position == other.position
               && std::bit_cast<uint32_t>(inverseThreshold) == std::bit_cast<uint32_t>(other.inverseThreshold)
               && std::bit_cast<uint32_t>(outputFactor) == std::bit_cast<uint32_t>(other.outputFactor);
    }
};
} // namespace

float W1LimiterEngine::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count,
                               int stride) noexcept
{
    if (count <= 0)
        return 1.0f;
    if (!allPositiveZeros(inLeft, inRight, count, stride))
    {
        resting = false;
        return processSamples(inLeft, inRight, outLeft, outRight, count, stride);
    }
    const double release = releaseCoefficient.load(std::memory_order_relaxed);
    if (restsOnSilence(count))
    {
        if (outLeft != inLeft || outRight != inRight)
            for (int n = 0; n < count; ++n)
            {
                const size_t offset = static_cast<size_t>(n) * static_cast<size_t>(stride);
                outLeft[offset] = outRight[offset] = 0.0f;
            }
        return restingMin;
    }
    const auto snapshot = [this] {
        LimiterSnapshot s {};
        double* v = s.values;
        for (const auto& ring : maxTree)
            v = std::copy(std::begin(ring), std::end(ring), v);
        for (const auto* ring : { gainRing, averageRing, delayLeft, delayRight })
            v = std::copy(ring, ring + lookAhead, v);
        for (const double value : { previousPeak, sum38, sum27, gain, cycleSum38, cycleSum27 })
            *v++ = value;
        s.position = position;
        s.inverseThreshold = inverseThreshold;
        s.outputFactor = outputFactor;
        return s;
    };
    const auto before = snapshot();
    const float blockMin = processSamples(inLeft, inRight, outLeft, outRight, count, stride);
    const auto after = snapshot();
    resting = before == after && allPositiveZeros(outLeft, outRight, count, stride);
    restingCount = count;
    restingRelease = release;
    restingMin = blockMin;
    return blockMin;
}

float W1LimiterEngine::processSamples(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                      int count, int stride) noexcept
{

    // One read of the targets per block; a change made meanwhile is taken up by the next block.
    const float thresholdTarget = static_cast<float>(inverseThresholdTarget.load(std::memory_order_relaxed));
    const float factorTarget = static_cast<float>(outputFactorTarget.load(std::memory_order_relaxed));
    const double release = releaseCoefficient.load(std::memory_order_relaxed);
    double blockMin = 1.0;

    for (int n = 0; n < count; ++n)
    {
        const int p = position;
        const size_t offset = static_cast<size_t>(n) * static_cast<size_t>(stride);
        // Read both inputs before writing: the block is usually processed in place.
        const double left = inLeft[offset];
        const double right = inRight[offset];

        // Slide towards the targets over about 1000 samples so a tweak does not click.
        inverseThreshold = slide(inverseThreshold, thresholdTarget);
        outputFactor = slide(outputFactor, factorTarget);

        const double peak =
            std::max(1.0, static_cast<double>(inverseThreshold) * std::max(std::abs(left), std::abs(right)));

        // The largest peak of the last 64 samples, from five ring lookups.
        double m = std::max(previousPeak, peak);
        previousPeak = peak;
        for (int r = 0, size = 2; r < numTreeRings; ++r, size *= 2)
        {
            double& slot = maxTree[r][p % size];
            const double old = slot;
            slot = m;
            m = std::max(old, m);
        }

        const double target = 1.0 / m;
        if (gain >= target)
            gain = target;
        else
            gain = target + (gain - target) * release;

        if (p == 0)
            cycleSum38 = cycleSum27 = 0.0;

        const double k = static_cast<double>(outputFactor) * sum27;

        // Running sums, replaced once per cycle by exact ones so rounding cannot drift.
        sum38 = sum38 - gainRing[(p + 26) % lookAhead] + gain;
        cycleSum38 += gain;
        gainRing[p] = gain;
        if (p == 37)
            sum38 = cycleSum38;

        sum27 = sum27 - averageRing[(p + 37) % lookAhead] + sum38;
        cycleSum27 += sum38;
        averageRing[p] = sum38;
        if (p == 26)
            sum27 = cycleSum27;

        const double yLeft = delayLeft[p] * k;
        const double yRight = delayRight[p] * k;
        delayLeft[p] = left;
        delayRight[p] = right;
        outLeft[offset] = static_cast<float>(std::clamp(yLeft, -1.0, 1.0));
        outRight[offset] = static_cast<float>(std::clamp(yRight, -1.0, 1.0));

        position = (p + 1) % lookAhead;
        blockMin = std::min(blockMin, sum27 / gainScale);
    }
    return static_cast<float>(blockMin);
}
