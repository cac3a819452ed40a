/*
 * Resamples an input at a speed that can glide, carrying unread input over between calls. For each
 * chunk it steps the speed, reads the input frames the interpolator will pass plus a look-ahead,
 * interpolates from the history buffer, then shifts that buffer so the next chunk continues at the
 * same fraction of a frame. The speed is constant within a chunk, and the gain is ramped last, on
 * the finished output.
 */
#include "qorv/sources/ScratchMethod.h"

#include "dsp/SampleTime.h"
#include "dsp/qdp/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace qorv
{
namespace
{
// Serves two tests: a speed this small counts as standing still, and a transition time this short
// as immediate.
constexpr float speedEpsilon = 1.1920929e-7f;
}

void Scratch::setTargetSpeed(float speed) { setTargetSpeed(speed, pendingTransitionTime); }

void Scratch::setTargetSpeed(float speed, float timeMs)
{
    // Only the upper end is limited here; renderChunk turns a negative speed into 0.
    targetSpeed = std::min(speed, maxSpeed);
    transitionTime = timeMs;
    if (std::abs(timeMs) <= speedEpsilon)
        startSpeed = currentSpeed = targetSpeed;
    else
        startSpeed = currentSpeed;
    elapsed = 0;
}

void Scratch::advance(int frames)
{
    previousSpeed = currentSpeed;
    if (startSpeed == targetSpeed)
    {
        elapsed = 0;
        currentSpeed = targetSpeed;
        return;
    }
    const std::int64_t total = audio::msToSamples(transitionTime, static_cast<double>(sampleRate));
    if (elapsed < total)
    {
        // Subtracting frames lets the last chunk reach the target: 1000 samples in chunks of 250
        // give p = 0, 1/3, 2/3 and 1. A transition of exactly one chunk would divide by zero, so
        // it takes 1 at once.
        const double p = total == frames ? 1.0 : static_cast<double>(elapsed) / static_cast<double>(total - frames);
        currentSpeed = static_cast<float>(startSpeed + (static_cast<double>(targetSpeed) - startSpeed) * curve(p));
        elapsed += frames;
    }
    else
    {
        startSpeed = currentSpeed = targetSpeed;
        elapsed = 0;
    }
}

ScratchMethod::ScratchMethod(int numChannels)
    : interpolator(std::clamp(numChannels, 1, 2)), channels(std::clamp(numChannels, 1, 2)),
      readBuffer(std::clamp(numChannels, 1, 2), bufferFrames * std::clamp(numChannels, 1, 2))
{
    workSize = bufferFrames * channels;
    historySize = bufferFrames * channels;
    work = qdp::allocate<float>(static_cast<std::uint64_t>(workSize));
    history = qdp::allocate<float>(static_cast<std::uint64_t>(historySize));
    readBuffer.clear();
    reset();
}

ScratchMethod::~ScratchMethod()
{
    qdp::free(work);
    qdp::free(history);
}

void ScratchMethod::reset()
{
    qdp::zero<float>(work, static_cast<std::uint64_t>(workSize));
    qdp::zero<float>(history, static_cast<std::uint64_t>(historySize));
    historyFrames = 0;
    // The zeroed frames in front of this position give the kernel something to read to its left at
    // the very start.
    readPosition = historyFrontFrames;
    interpolator.reset();
}

void ScratchMethod::setInput(juce::AudioSource* newInput, bool resetIfChanged)
{
    const bool changed = newInput != input;
    input = newInput;
    if (changed && resetIfChanged)
        reset();
}

int ScratchMethod::inputFramesNeeded(int samples) const
{
    const double s = interpolator.getSpeed();
    if (s == 0.0)
        return 0;
    const int q = samples / channels;
    return static_cast<int>(std::ceil(q / s)) * channels;
}

int ScratchMethod::takeConsumedFrames() noexcept
{
    // The fraction stays for the next call: 2.5 returns 2 and keeps 0.5.
    const double whole = std::floor(consumed);
    consumed -= whole;
    return static_cast<int>(whole);
}

int ScratchMethod::render(float* interleaved, int frames)
{
    if (frames <= 0 || interleaved == nullptr)
        return 0;
    // The speed changes once per chunk, so chunkFrames sets how fine a glide is. Together with
    // maxSpeed it also bounds the input read per chunk, which has to fit in readBuffer, work and
    // history.
    for (int done = 0; done < frames; done += chunkFrames)
        renderChunk(interleaved + done * channels, std::min(chunkFrames, frames - done));
    return frames;
}

void ScratchMethod::renderChunk(float* out, int frames)
{
    advance(frames);
    double d = currentSpeed;
    if (std::abs(d) <= speedEpsilon)
        d = 0.0;
    d = std::max(d, 0.0); // a negative speed has no meaning here; the owner handles direction
    interpolator.setSpeed(d);

    const int guard = d == 0.0 ? 0 : std::max(static_cast<int>(std::ceil(5.0 * d)), 5);
    const double advanceBy = frames * d;
    const int end = static_cast<int>(std::ceil(readPosition + advanceBy)); // history frames passed
    // From position 101 with no look-ahead held, 64 frames at speed 1 give end = 165 and m = 5 +
    // 165 - 0 - 101 = 69; the next chunk needs only 64, as 5 are left over. After a drop in speed
    // m can be zero or negative, and nothing is read.
    const int m = guard + end - historyFrames - historyFrontFrames;
    int valid = historyFrontFrames + historyFrames; // frames held in the history buffer

    if (2 * m > 1 && input != nullptr)
    {
        const juce::AudioSourceChannelInfo info(&readBuffer, 0, m);
        input->getNextAudioBlock(info);
        const float* sources[2] { readBuffer.getReadPointer(0), readBuffer.getReadPointer(channels > 1 ? 1 : 0) };
        qdp::interleave<float>(work, sources, channels, static_cast<std::uint64_t>(m));
        qdp::preventDenormals(work, channels, static_cast<std::uint64_t>(m));
        qdp::copy<float>(history + static_cast<std::ptrdiff_t>(valid) * channels, work,
                         static_cast<std::uint64_t>(m) * static_cast<std::uint64_t>(channels));
        valid += m;
    }

    qdp::zero<float>(out, static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(channels));
    interpolator.interpolate(history, readPosition, out, frames);

    // Keep the frames from 101 before the consumed end onwards: the kernel's left reach plus the
    // look-ahead already read. When the speed dropped, more than the guard may have been read
    // ahead; those frames stay too, so no input is skipped.
    const int keepFrom = std::max(end - historyFrontFrames, 0);
    const int keep = std::max(valid - keepFrom, 0);
    if (keepFrom > 0 && keep > 0)
        qdp::move<float>(history, history + static_cast<std::ptrdiff_t>(keepFrom) * channels,
                         static_cast<std::uint64_t>(keep) * static_cast<std::uint64_t>(channels));
    historyFrames = std::max(keep - historyFrontFrames, 0);

    const double next = readPosition + advanceBy;
    // Moves the position along with the shifted history: 101 + 2.5 = 103.5 drops 3 frames and
    // becomes 100.5. A whole 103 drops only 2, so it must become 101, not 100.
    readPosition = next - std::floor(next) + 100.0;
    if (readPosition == 100.0)
        readPosition = historyFrontFrames;
    consumed += advanceBy;

    // The override affects the gain only; the audio still plays at d.
    gain.apply(out, frames, channels, useGainSpeedOverride ? static_cast<double>(gainSpeedOverride) : d);
}
} // namespace qorv
