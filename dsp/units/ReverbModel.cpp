/*
 * Sums a stereo pair to mono, filters it, runs it through parallel combs and serial allpasses for
 * each side and mixes the result with the dry signal in place. Parameter and cutoff setters store
 * values and raise dirty or filtersDirty, which the next stereo block acts on before its first
 * sample. Comb lengths glide along delayRamps, whose reach decides the buffer sizes. processStereo
 * leaves the audio alone until setMaximumBlockSize has allocated the mono buffer.
 */
#include "dsp/units/ReverbModel.h"

#include "dsp/qdp/IIRFilterFactory.h"
#include "dsp/qdp/Library.h"
#include "dsp/qdp/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace audio
{
namespace
{
qdp::Library::IIRFilters& reverbFilterFactory() { return qdp::Library::getInstance()->getIIRFilters(); }

constexpr float dampingScale = 0.4f;
constexpr float freezeThreshold = 0.5f;
constexpr float normalInputGain = 0.015f;
// The roomScale of room size 1, the largest setRoomSize can produce, so setSampleRate sizes the
// combs by it.
constexpr float maximumRoomScale = 1.0f * 1.8f + 0.1f;
constexpr double delayRampMs = 100.0;
} // namespace

ReverbModel::Comb::~Comb()
{
    if (buffer != nullptr)
        qdp::free(buffer);
}

void ReverbModel::Comb::ensureCapacity(int delay)
{
    // One slot more than the longest delay, since setDelay holds delays to size - 1. If the
    // allocation fails, the old buffer and size stay in use.
    const int needed = delay + 1;
    if (needed < size)
        return;
    float* grown = qdp::allocate<float>(static_cast<uint64_t>(needed));
    if (grown == nullptr)
        return;
    if (size > 0)
        qdp::copy<float>(grown, buffer, static_cast<uint64_t>(size));
    // The added slots must be silent, because a longer delay can read them before step has written
    // there.
    qdp::zero<float>(grown + size, static_cast<uint64_t>(needed - size));
    if (buffer != nullptr)
        qdp::free(buffer);
    buffer = grown;
    size = needed;
}

void ReverbModel::Comb::setDelay(int d)
{
    d = std::clamp(d, 0, size - 1);
    // Counts back from the write position and wraps once: with size 1000, writeIndex 10 and a
    // delay of 100, readIndex is -90 and becomes 910. step moves both indices together, so the
    // distance holds until the next call.
    readIndex = writeIndex - d;
    if (readIndex < 0)
        readIndex += size;
}

void ReverbModel::Comb::setParameters(float fb, float damp)
{
    feedback = fb;
    damp1 = damp;
    damp2 = 1.0f - damp;
}

float ReverbModel::Comb::step(float x)
{
    // + 0.1 - 0.1 flushes values too small for single precision to zero.
    const float out = buffer[readIndex];
    filterStore = filterStore * damp1 + out * damp2 + 0.1f - 0.1f;
    if (++readIndex >= size)
        readIndex = 0;
    // The damped sample goes back into the loop, while the caller gets the undamped one read
    // above.
    buffer[writeIndex] = filterStore * feedback + x + 0.1f - 0.1f;
    if (++writeIndex >= size)
        writeIndex = 0;
    return out;
}

void ReverbModel::Allpass::resize(int n)
{
    // At least one slot, as step uses the slot at index before wrapping. A new size restarts index
    // at 0, since the old one could lie past the end.
    n = std::max(n, 1);
    if (n != size)
    {
        index = 0;
        buffer = std::make_unique<float[]>(static_cast<size_t>(n));
        size = n;
    }
    std::fill(buffer.get(), buffer.get() + size, 0.0f);
}

float ReverbModel::Allpass::step(float x)
{
    const float b = buffer[static_cast<size_t>(index)];
    buffer[static_cast<size_t>(index)] = b * 0.5f + x + 0.1f - 0.1f;
    if (++index >= size)
        index = 0;
    return b - x;
}

ReverbModel::ReverbModel()
    : highPassDesc(qdp::iirButterworthHighPass, 44100.0, 1, false),
      lowPassDesc(qdp::iirButterworthLowPass, 44100.0, 1, false)
{
    highPass = qdp::IIRFilterFactory::create(reverbFilterFactory());
    lowPass = qdp::IIRFilterFactory::create(reverbFilterFactory());
    setRoomSize(0.5f);
    freezeRamp.setTarget(0.0f);
    setParameters(Parameters {});
    setSampleRate(44100.0); // designs both filters fully open
}

ReverbModel::~ReverbModel()
{
    qdp::IIRFilterFactory::destroy(reverbFilterFactory(), highPass);
    qdp::IIRFilterFactory::destroy(reverbFilterFactory(), lowPass);
    if (monoBuffer != nullptr)
        qdp::free(monoBuffer);
}

void ReverbModel::setWet(float value)
{
    wet = value;
    // wet1 weights a side's own reverb and wet2 the opposite side's; they add up to wet. Width 1
    // gives wet and 0, width 0 gives half of wet for both, so the two sides get the same reverb.
    wet1 = (width * 0.5f + 0.5f) * wet;
    wet2 = (1.0f - width) * wet * 0.5f;
}

void ReverbModel::setWidth(float value)
{
    width = value;
    setWet(wet);
}

void ReverbModel::setRoomSize(float value)
{
    // The combs are sized for room size 1 at prepare time: a larger value would need buffers the
    // audio thread is reading to grow.
    roomSize = std::clamp(value, 0.0f, 1.0f);
    roomScale = roomSize * 1.8f + 0.1f;
    for (int k = 0; k < numCombs; ++k)
    {
        // At 44100 Hz and room size 0.5 the scale is 1.0 and the first comb aims at 1116 samples;
        // room size 1 gives 1.9 and about 2120.
        const int base = combTunings[k] * sampleRate / 44100;
        delayRamps[k].setTarget(static_cast<float>(base) * roomScale);
    }
}

void ReverbModel::redesign(qdp::IIRBandCutDesc& desc, qdp::IIRFilter* filter, double x)
{
    desc.sampleRate = sampleRate;
    // At 44100 Hz, x = 0 gives 10 Hz and x = 0.5 gives 11030 Hz. The clamp stops just short of 1,
    // which keeps the frequency below half the rate.
    desc.frequency = ((sampleRate >> 1) - 10) * std::clamp(x, 0.0, 0.9999999999999998) + 10.0;
    qdp::IIRFilterFactory::design(reverbFilterFactory(), desc);
    qdp::IIRFilterFactory::init(reverbFilterFactory(), filter, desc);
}

void ReverbModel::setLowPassCutoff(double x)
{
    // Designed by the next block on the audio thread, which is running this filter.
    lowPassCutoff = x;
    filtersDirty = true;
}

void ReverbModel::setHighPassCutoff(double x)
{
    highPassCutoff = x;
    filtersDirty = true;
}

void ReverbModel::setParameters(const Parameters& parameters)
{
    freezeRamp.setTarget(parameters.freeze);
    duration = parameters.duration;
    damping = parameters.damping;
    dirty = true;
}

void ReverbModel::setSampleRate(double rate)
{
    sampleRate = static_cast<int32_t>(rate);
    redesign(highPassDesc, highPass, highPassCutoff);
    redesign(lowPassDesc, lowPass, lowPassCutoff);
    filtersDirty = false;
    for (int k = 0; k < numCombs; ++k)
    {
        delayRamps[k].setSampleRate(static_cast<float>(rate));
        delayRamps[k].setRampTime(delayRampMs);
        delayRamps[k].reset(static_cast<float>(combTunings[k]));

        // Room for every delay the ramps can reach: from the raw tuning up to the largest room.
        const int t = combTunings[k];
        const int base = t * sampleRate / 44100;
        const int baseRight = (t + stereoSpread) * sampleRate / 44100;
        // The first comb gets 2121 at 44100 Hz (1116 * 1.9, plus one). At 22050 Hz that formula
        // yields only 1061, so the raw tuning of 1116, where the ramp starts, decides.
        const int left = std::max(t, static_cast<int>(static_cast<float>(base) * maximumRoomScale) + 1);
        const int right =
            std::max(left + stereoSpread, static_cast<int>(static_cast<float>(baseRight) * maximumRoomScale) + 1);
        combs[k].ensureCapacity(left);
        combs[numCombs + k].ensureCapacity(right);
    }
    freezeRamp.setSampleRate(static_cast<float>(rate));
    freezeRamp.setRampTime(delayRampMs);
    freezeRamp.reset(freezeValue);
    setRoomSize(roomSize);
    for (int k = 0; k < numAllpasses; ++k)
    {
        allpasses[k].resize(sampleRate * allpassTunings[k] / 44100);
        allpasses[numAllpasses + k].resize(sampleRate * (allpassTunings[k] + stereoSpread) / 44100);
    }
    dirty = true;
}

void ReverbModel::setMaximumBlockSize(int n)
{
    if (n < monoCapacity)
        return;
    if (monoBuffer != nullptr)
        qdp::free(monoBuffer);
    monoBuffer = qdp::allocate<float>(static_cast<uint64_t>(std::max(n, 1)));
    // With capacity 0 and no buffer, processStereo returns early.
    monoCapacity = monoBuffer != nullptr ? n : 0;
}

void ReverbModel::resetFreeze()
{
    // freezeValue is left as it is: the next processStereo compares the ramp with it and, on a
    // difference, has the combs recomputed.
    freezeRamp.reset(0.0f);
    inputGain = normalInputGain;
}

void ReverbModel::clear()
{
    for (Comb& comb : combs)
    {
        comb.filterStore = 0.0f;
        if (comb.buffer != nullptr)
            qdp::zero<float>(comb.buffer, static_cast<uint64_t>(comb.size));
    }
    for (Allpass& allpass : allpasses)
        if (allpass.buffer != nullptr)
            std::fill(allpass.buffer.get(), allpass.buffer.get() + allpass.size, 0.0f);
    // The input filters' memory too, or its residue would seed a fresh tail.
    for (qdp::IIRFilter* filter : { highPass, lowPass })
        if (filter != nullptr)
            filter->reset();
}

void ReverbModel::updateCombs()
{
    dirty = false;
    const bool frozen = freezeValue >= freezeThreshold;
    // A duration of 0.75 gives 0.91 and the full 1 gives 0.98, so the tail still dies away. Frozen
    // combs recirculate their content without decay or damping, while processStereo closes the
    // input gain.
    const float feedback = frozen ? 1.0f : duration * 0.28f + 0.7f;
    const float damp = frozen ? 0.0f : damping * dampingScale;
    for (Comb& comb : combs)
        comb.setParameters(feedback, damp);
}

void ReverbModel::processStereo(float* left, float* right, int n)
{
    // The recursive call gets exactly monoCapacity samples, so it does not split again.
    while (n > monoCapacity && monoCapacity > 0)
    {
        processStereo(left, right, monoCapacity);
        left += monoCapacity;
        right += monoCapacity;
        n -= monoCapacity;
    }
    if (n <= 0 || monoBuffer == nullptr)
        return;

    // The freeze ramp moves once per sample, so a freeze change completes in its 100 ms.
    float f = freezeValue;
    for (int i = 0; i < n; ++i)
        f = freezeRamp.advance();
    if (f != freezeValue)
    {
        freezeValue = f;
        inputGain = f >= freezeThreshold ? 0.0f : normalInputGain;
        dirty = true;
    }
    if (dirty)
        updateCombs();
    if (filtersDirty)
    {
        redesign(highPassDesc, highPass, highPassCutoff);
        redesign(lowPassDesc, lowPass, lowPassCutoff);
        filtersDirty = false;
    }

    // The whole input is summed before the loop below overwrites left and right.
    qdp::add<float>(monoBuffer, left, right, static_cast<uint64_t>(n));
    qdp::multiplyConstant<float>(monoBuffer, inputGain, static_cast<uint64_t>(n));
    if (highPass != nullptr)
        highPass->process(monoBuffer, n);
    if (lowPass != nullptr)
        lowPass->process(monoBuffer, n);

    for (int i = 0; i < n; ++i)
    {
        const float x = monoBuffer[i];
        float outL = 0.0f;
        float outR = 0.0f;
        for (int k = 0; k < numCombs; ++k)
        {
            // Both sides share one ramp, advanced once per sample and cut to whole samples.
            // setDelay must precede step, as it derives readIndex from the write position that
            // step then moves.
            const auto d = static_cast<int>(delayRamps[k].advance());
            combs[k].setDelay(d);
            combs[numCombs + k].setDelay(d + stereoSpread);
            outL += combs[k].step(x);
            outR += combs[numCombs + k].step(x);
        }
        for (int k = 0; k < numAllpasses; ++k)
        {
            outL = allpasses[k].step(outL);
            outR = allpasses[numAllpasses + k].step(outR);
        }
        left[i] = left[i] * dry + (wet1 * outL + wet2 * outR);
        right[i] = right[i] * dry + (wet2 * outL + wet1 * outR);
    }
}

// Runs in place through the first eight combs and the first four allpasses, so it needs no
// monoBuffer and takes blocks of any length.
void ReverbModel::processMono(float* channel, int n)
{
    if (dirty)
        updateCombs();
    for (int i = 0; i < n; ++i)
    {
        const float x = channel[i] * inputGain;
        float out = 0.0f;
        for (int k = 0; k < numCombs; ++k)
            out += combs[k].step(x);
        for (int k = 0; k < numAllpasses; ++k)
            out = allpasses[k].step(out);
        channel[i] = x * dry + out * wet1;
    }
}
} // namespace audio
