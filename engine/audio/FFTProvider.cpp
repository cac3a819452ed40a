/*
 * Stores recent stereo audio in a ring and derives a magnitude spectrum from its newest part.
 * prepare() must come first: without it pushes are dropped and spectrum reads write nothing. The
 * audio side fills the ring and the spectrum, and the message side copies from both.
 */
#include "engine/audio/FFTProvider.h"

#include <algorithm>
#include <cmath>

namespace tarvelion_engine
{
FFTProvider::~FFTProvider() { release(); }

void FFTProvider::prepare(double sampleRate)
{
    // At 48000 Hz this is 614400 samples per channel.
    const auto length = static_cast<int32_t>(sampleRate * pastAudioMs / 1000.0);
    pastAudio.setSize(2, length);
    if (audioScratch.getNumSamples() != length || audioScratch.getNumChannels() != 2)
    {
        audioScratch.setSize(2, length);
        messageScratch.setSize(2, length);
    }
    analyser = std::make_unique<FftAnalyzer>();
    // If init fails the analyser stays null: computeSpectrum() then does nothing and the spectrum
    // remains at the zeros set below.
    if (!analyser->init(11))
        analyser.reset();
    spectrum.reset(new float[numBins]());
    smoothing.reset(new float[numBins]());
}

void FFTProvider::release()
{
    pastAudio.release();
    audioScratch.release();
    messageScratch.release();
    if (analyser != nullptr)
    {
        analyser.reset();
        spectrum.reset();
        smoothing.reset();
    }
}

void FFTProvider::pushPastAudio(const juce::AudioBuffer<float>& block)
{
    if (block.getNumChannels() != 2 || pastAudio.getLength() <= 0)
        return;
    blockView[0] = block.getReadPointer(0);
    blockView[1] = block.getReadPointer(1);
    pastAudio.write(blockView, block.getNumSamples());
}

void FFTProvider::computeSpectrum()
{
    // Needs at least 2049 held samples; until then the last spectrum stands.
    if (analyser == nullptr || getNumHeld() <= fftSize)
        return;
    pastAudio.readLatest(audioScratch.getChannels(), fftSize, false);
    analyser->getMagnitudes(audioScratch.getChannel(0), spectrum.get());
}

int FFTProvider::readSpectrum(float* out, int count, float smoothingFactor)
{
    const int n = std::min(count, static_cast<int>(numBins));
    // Returns the bin count even when nothing is written, so the result does not tell whether out
    // was filled.
    if (spectrum == nullptr || n <= 0)
        return numBins;
    if (smoothingFactor == 0.0f)
    {
        std::copy(spectrum.get(), spectrum.get() + n, out);
        return numBins;
    }
    // The scaled copy goes to its own array, leaving the shared spectrum unchanged. out supplies
    // the previous values, so the caller must keep it between calls: with smoothing 0.8, an old
    // 1.0 and a new 0.5 give 0.9.
    juce::FloatVectorOperations::copyWithMultiply(smoothing.get(), spectrum.get(), 1.0f - smoothingFactor, n);
    juce::FloatVectorOperations::multiply(out, smoothingFactor, n);
    juce::FloatVectorOperations::add(out, smoothing.get(), n);
    const auto range = juce::FloatVectorOperations::findMinAndMax(out, n);
    // Since out feeds the next call, an infinity would otherwise never fade.
    if (std::isinf(range.getStart()) || std::isinf(range.getEnd()))
        std::fill(out, out + n, 0.0f);
    return numBins;
}

int FFTProvider::readPastAudio(float* out, int count, int channel)
{
    // Read once, so that the copy and the zero fill agree even if the ring grows meanwhile. With
    // 300 held and 1000 asked for, 300 samples are followed by 700 zeros.
    const int held = getNumHeld();
    const int n = std::max(0, std::min(count, held));
    if (n > 0)
    {
        pastAudio.readLatest(messageScratch.getChannels(), n, false);
        if (channel == 0 || channel == 1)
            std::copy(messageScratch.getChannel(channel), messageScratch.getChannel(channel) + n, out);
        else
            std::fill(out, out + n, 0.0f);
    }
    if (held < count)
        std::fill(out + n, out + count, 0.0f);
    return n;
}
} // namespace tarvelion_engine
