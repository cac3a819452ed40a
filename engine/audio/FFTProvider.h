#pragma once

#include "dsp/analysis/FftAnalyzer.h"
#include "dsp/units/ChannelsBuffer.h"
#include "dsp/units/PingPongBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace tarvelion_engine
{
/** Keeps the last 12.8 seconds of a stereo signal and, on request, the 1024-bin magnitude spectrum
    of its latest 2048 samples, for the visual generators. A base of the session processor and of
    every column processor; the owner decides when to feed it and when to compute the spectrum.

    Threads: pushPastAudio and computeSpectrum run on the audio thread; readSpectrum and
    readPastAudio on the message thread, without a lock (the values only drive visuals, so a read
    may mix two blocks). Each side copies through its own scratch buffer, so a message-thread read
    never writes memory the audio thread is using. prepare and release run outside any block. */
class FFTProvider
{
public:
    static constexpr int fftSize = 2048;
    static constexpr int numBins = fftSize / 2;
    static constexpr int pastAudioMs = 12800;

    FFTProvider() = default;
    virtual ~FFTProvider();

    /** Sizes the ring to two channels of sampleRate x 12.8 s, both scratch buffers to match, makes
        the analyser and clears the spectrum. */
    void prepare(double sampleRate);
    /** Frees the ring, the scratch buffers, the analyser and the spectrum. */
    void release();

    /** Audio thread: appends the block's two channels to the ring; other channel counts are ignored. */
    void pushPastAudio(const juce::AudioBuffer<float>& block);
    /** Audio thread: the magnitudes of channel 0's latest 2048 samples, once the ring holds more. */
    void computeSpectrum();

    /** Message thread: out = smoothing x out + (1 - smoothing) x spectrum over min(count, 1024)
        values (a plain copy with smoothing 0; zeros when a value is infinite). Returns 1024. */
    int readSpectrum(float* out, int count, float smoothing);
    /** Message thread: the min(count, held) latest samples of channel (0 or 1; another gives zeros)
        at the start of out, zeros after them. Returns the number of samples copied. */
    int readPastAudio(float* out, int count, int channel);

    /** The number of samples per channel that the ring holds. */
    int getNumHeld() const { return pastAudio.getAvailable(1); }
    int getRingLength() const { return pastAudio.getLength(); }

private:
    audio::PingPongBuffer pastAudio;
    const float* blockView[2] = {};
    audio::ChannelsBuffer<float> audioScratch;   // audio thread: computeSpectrum
    audio::ChannelsBuffer<float> messageScratch; // message thread: readPastAudio
    std::unique_ptr<FftAnalyzer> analyser;
    std::unique_ptr<float[]> spectrum;
    std::unique_ptr<float[]> smoothing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FFTProvider)
};
} // namespace tarvelion_engine
