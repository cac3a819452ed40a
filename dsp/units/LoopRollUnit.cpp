/*
 * Records the incoming block into a linear capture and lets the roll engine turn the same block
 * into the looped output. Start, stop and length requests are only stored by the setters; process
 * acts on them at the start of a block or, for a slip restart, at the loop point inside it. In
 * that restart the block is split: the old loop fills the first part, and the capture begins again
 * with the live input of the second.
 */
#include "dsp/units/LoopRollUnit.h"

#include "dsp/units/BufferProcessor.h"

#include <algorithm>
#include <cmath>

namespace audio
{
LoopRollUnit::LoopRollUnit(int32_t channels, bool slipMode) : BusUnit(channels), slip(slipMode) {}

void LoopRollUnit::setLength(double ms)
{
    if (!slip)
    {
        lengthMs = ms;
        return;
    }
    if (ms < lengthMs)
    {
        lengthMs = pendingLengthMs = ms;
        pendingChange = engine.isRolling() && active == 1;
        return;
    }
    // A longer length waits in pendingLengthMs while a loop repeats, so lengthMs keeps describing
    // the old loop until process restarts the roll.
    pendingLengthMs = ms;
    if (engine.isRolling())
    {
        pendingChange = active == 1;
        if (active != 1)
            lengthMs = ms;
    }
    else
    {
        pendingChange = false;
        lengthMs = ms;
    }
}

int32_t LoopRollUnit::rollSamples(double ms) const
{
    const double samples = std::trunc(sampleRate * 0.001 * ms);
    // At 48000 Hz, 250 ms is 12000 samples. An empty capture makes longest negative, and the max
    // keeps the upper bound from falling below the lower one, which std::clamp requires.
    const double longest = captureSize() - RollEngine::fadeLength;
    return static_cast<int32_t>(
        std::clamp(samples, static_cast<double>(RollEngine::granularity), std::max(longest, 32.0)));
}

void LoopRollUnit::prepare(const ProcessSetup& setup)
{
    sampleRate = setup.sampleRate;
    if (sampleRate == 0.0)
        return;
    capture.setSize(numChannels,
                    static_cast<int32_t>(std::trunc(sampleRate * 0.001 * captureMs)) + RollEngine::fadeLength);
    inputView.allocate(numChannels);
    if (slip)
    {
        slipView.allocate(numChannels);
        if (slipBuffer.getNumChannels() != numChannels || slipBuffer.getNumSamples() != setup.maximumBlockSize)
            slipBuffer.setSize(numChannels, setup.maximumBlockSize);
    }
    engine.prepare(capture);
}

void LoopRollUnit::release()
{
    // The zero rate makes process return at once, so it stays away from the freed capture until
    // the next prepare.
    sampleRate = 0.0;
    captured = 0;
    engine.release();
    capture.release();
    inputView.free();
    slipView.free();
}

void LoopRollUnit::record(float* const* channels, int32_t offset, int32_t n)
{
    const int32_t room = captureSize() - captured;
    if (room > 0 && n > 0)
        captured += capture.record(channels, offset, std::min(n, room));
}

void LoopRollUnit::process(ProcessContext& context)
{
    if (sampleRate == 0.0)
        return;
    const int32_t wasActive = active;
    if (wasActive == 0 && requested != 0)
    {
        active = 1;
    }
    else if (wasActive == 1 && requested == 0)
    {
        active = 0;
        captured = 0;
        engine.retrigger(0);
        capture.clear();
    }
    juce::AudioBuffer<float>& buffer = *context.buffer;
    if (active != 1 || buffer.getNumChannels() < numChannels)
    {
        pendingChange = false;
        return;
    }
    if (requested == 1 && wasActive != 1)
        engine.reset();

    const int32_t n = buffer.getNumSamples();
    float* const* channels = buffer.getArrayOfWritePointers(); // marks the buffer not clear
    inputView.set(channels, numChannels, n);
    record(channels, 0, n);
    engine.setRollLength(rollSamples(lengthMs));

    // With n = 512 and e = 200, the old loop supplies samples 0 to 199 and the restarted roll
    // handles the remaining 312. A block that ends before the loop point leaves the change
    // pending.
    const int32_t e = engine.samplesBeforeFade();
    if (n < e || !pendingChange || e > slipBuffer.getNumSamples())
    {
        engine.process(inputView, n);
        return;
    }

    // Slip restart: the current loop plays e more samples, then fades into the live input.
    if (e >= 1)
    {
        slipView.set(slipBuffer.getArrayOfWritePointers(), numChannels, e);
        engine.process(slipView, e);
    }
    // The old loop has to be rendered before this point, because it plays from the capture that is
    // now cleared and refilled from sample e.
    captured = 0;
    capture.clear();
    record(channels, e, n - e);
    if (e >= 1)
    {
        // Set again so that the copy starts at the first rendered sample, wherever the engine left
        // the view.
        slipView.set(slipBuffer.getArrayOfWritePointers(), numChannels, e);
        CopyFromBufferProcessor<ProcessBuffer<float>, float>(slipView, e).process(inputView);
        inputView.advance(e);
    }
    engine.retrigger(-1);
    pendingChange = false;
    lengthMs = pendingLengthMs;
    engine.setRollLength(rollSamples(lengthMs));
    if (n - e > 0)
        engine.process(inputView, n - e);
}
} // namespace audio
