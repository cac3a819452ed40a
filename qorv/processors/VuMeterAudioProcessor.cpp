/*
 * Turns each block into three values per meter: a level that rises at once and falls
 * exponentially, a peak held for a time, and a clip flag. prepareToPlay converts the times into a
 * per-sample decay factor and hold lengths in samples, so it has to run before the first block.
 * processBlock and processSilence both feed measure, which advances the values, while the getters
 * read them through relaxed atomics. The hold counters are plain ints, so preparing, releasing and
 * processing must not overlap.
 */
#include "qorv/processors/VuMeterAudioProcessor.h"

#include "dsp/qdp/VectorOps.h"

#include <cmath>

namespace qorv
{
VuMeterAudioProcessor::VuMeterAudioProcessor(int numMeters, float release, float peakHold, float clipHold)
    : QorvAudioProcessor("VuMeter", 2, 0), peakHoldTime(peakHold), clipHoldTime(clipHold), releaseTime(release),
      meters(static_cast<size_t>(juce::jmax(0, numMeters)))
{
}

float VuMeterAudioProcessor::getLevel(int channel) const
{
    if (channel >= 0)
        return meters[static_cast<size_t>(channel)].level.load(std::memory_order_relaxed);
    if (meters.empty())
        return 0.0f;
    // The meters are loaded one after another, so a mean taken while a block is being measured can
    // mix old and new levels.
    float sum = 0.0f;
    for (const auto& m : meters)
        sum += m.level.load(std::memory_order_relaxed);
    return sum / static_cast<float>(meters.size());
}

void VuMeterAudioProcessor::getLevels(float& mean, float& first, float& second) const
{
    mean = getLevel(-1);
    first = getLevel(0);
    second = getLevel(1);
}

bool VuMeterAudioProcessor::isClipping(int channel) const
{
    if (channel >= 0)
        return meters[static_cast<size_t>(channel)].clipping.load(std::memory_order_relaxed);
    for (const auto& m : meters)
        if (m.clipping.load(std::memory_order_relaxed))
            return true;
    return false;
}

float VuMeterAudioProcessor::getPeak(int channel) const
{
    // Takes only a real meter index; unlike getLevel, there is no combined value for -1.
    return meters[static_cast<size_t>(channel)].peak.load(std::memory_order_relaxed);
}

void VuMeterAudioProcessor::prepareToPlay(double fs, int)
{
    // On the first call sampleRate is still 0 and there is nothing to convert. Later, 24000
    // samples left at 48 kHz become 48000 at 96 kHz, half a second either way.
    if (sampleRate > 0.0)
        for (auto& m : meters) // a held peak keeps its time at the new rate
            m.peakHoldRemaining = static_cast<int>(std::lround(m.peakHoldRemaining * fs / sampleRate));
    sampleRate = fs;
    // With a release of 0.5 s at 48 kHz this is 2^(-1/24000): 24000 samples halve the level, and
    // one chunk of 256 multiplies it by about 0.9926.
    decay = static_cast<float>(std::pow(2.0, -1.0 / (static_cast<double>(releaseTime) * fs)));
    const float rate = static_cast<float>(fs);
    peakHoldSamples = static_cast<int>(std::lround(peakHoldTime * rate));
    clipHoldSamples = static_cast<int>(std::lround(clipHoldTime * rate));
}

void VuMeterAudioProcessor::releaseResources()
{
    for (auto& m : meters)
    {
        m.level.store(0.0f, std::memory_order_relaxed);
        m.peak.store(0.0f, std::memory_order_relaxed);
        m.peakHoldRemaining = 0;
        m.clipping.store(false, std::memory_order_relaxed);
        m.clipHoldRemaining = 0;
    }
}

void VuMeterAudioProcessor::measure(ChannelMeter& meter, const float* data, int n)
{
    // The chunks work on local copies that are stored once at the end, so readers never see a
    // value from the middle of a block.
    float level = meter.level.load(std::memory_order_relaxed);
    float peak = meter.peak.load(std::memory_order_relaxed);
    bool clipping = meter.clipping.load(std::memory_order_relaxed);
    int peakOffset = 0, clipOffset = 0;

    for (int o = 0; o < n; o += chunkSize)
    {
        const int length = juce::jmin(chunkSize, n - o);
        float p = 0.0f;
        if (data != nullptr)
        {
            qdp::abs<float>(scratch, data + o, static_cast<uint64_t>(length));
            p = qdp::maximum<float>(scratch, static_cast<uint64_t>(length));
            if (p < silenceThreshold)
                p = 0.0f;
        }

        if (p > level)
            level = p; // instant attack
        else
        {
            float decayed =
                level == 0.0f ? 0.0f : static_cast<float>(level * std::pow(static_cast<double>(decay), length));
            // Snapping to exact zero is what lets processSilence find a meter at rest, since it
            // compares with 0.
            if (decayed < silenceThreshold)
                decayed = 0.0f;
            // The release never takes the level below what this chunk itself reached.
            level = juce::jmax(decayed, p);
        }

        if (p > peak)
        {
            peak = p;
            meter.peakHoldRemaining = peakHoldSamples;
            peakOffset = o;
        }
        if (p >= 1.0f)
        {
            clipping = true;
            meter.clipHoldRemaining = clipHoldSamples;
            clipOffset = o;
        }
    }

    // Both holds count from the start of the chunk that last set them.
    const int r = meter.peakHoldRemaining - n + peakOffset;
    // With a hold of 4800 samples and a new peak in the chunk at 512 of a 1024-sample block, 4800
    // - 1024 + 512 = 4288 remain. Without a new peak the offset is 0 and the whole block is
    // subtracted.
    meter.peakHoldRemaining = juce::jmax(0, r);
    // Once the hold has run out, the peak follows the falling level until a louder chunk starts a
    // new hold.
    if (r <= 0)
        peak = level;
    const int c = meter.clipHoldRemaining - n + clipOffset;
    meter.clipHoldRemaining = juce::jmax(0, c);
    if (c <= 0)
        clipping = false;

    meter.level.store(level, std::memory_order_relaxed);
    meter.peak.store(peak, std::memory_order_relaxed);
    meter.clipping.store(clipping, std::memory_order_relaxed);
}

void VuMeterAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    if (n <= 0)
        return;
    // A buffer with fewer channels than meters leaves the missing meters as they are.
    const int channels = juce::jmin(getNumMeters(), buffer.getNumChannels());
    for (int k = 0; k < channels; ++k)
        measure(meters[static_cast<size_t>(k)], buffer.getReadPointer(k), n);
}

bool VuMeterAudioProcessor::processSilence(int numChannels, int numSamples)
{
    const int channels = juce::jmin(getNumMeters(), numChannels);
    bool moving = false;
    for (int k = 0; k < channels; ++k)
    {
        auto& m = meters[static_cast<size_t>(k)];
        const auto holds = [&m] {
            return m.level.load(std::memory_order_relaxed) != 0.0f || m.peak.load(std::memory_order_relaxed) != 0.0f
                   || m.clipping.load(std::memory_order_relaxed) || m.peakHoldRemaining > 0 || m.clipHoldRemaining > 0;
        };
        // The state is tested again after measuring, so a meter that comes to rest within this
        // block no longer counts as moving.
        if (numSamples > 0 && holds())
            measure(m, nullptr, numSamples);
        moving = moving || holds();
    }
    return moving;
}
} // namespace qorv
