#include "engine/audio/FFTProvider.h"
#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tarvelion_engine
{
namespace
{
// A stereo block whose channel 0 is a sine of `bin` cycles per 2048 samples and channel 1 the ramp
// start, start + 1, ... so that past audio can be checked sample by sample.
juce::AudioBuffer<float> spectrumTestBlock(int numSamples, int start, int bin)
{
    juce::AudioBuffer<float> block(2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        block.setSample(0, i, std::sin(juce::MathConstants<float>::twoPi * (float) (bin * (start + i)) / 2048.0f));
        block.setSample(1, i, (float) (start + i));
    }
    return block;
}

TEST(FFTProvider, RingLengthFollowsTheRate)
{
    for (const auto& [rate, length] : { std::pair { 44100.0, 564480 }, std::pair { 48000.0, 614400 } })
    {
        FFTProvider provider;
        provider.prepare(rate);
        EXPECT_EQ(provider.getRingLength(), length) << rate;
        EXPECT_EQ(provider.getNumHeld(), 0);
    }
}

TEST(FFTProvider, SpectrumWaitsForAFullWindowThenShowsTheSinePeak)
{
    FFTProvider provider;
    provider.prepare(44100.0);
    std::vector<float> out(2000, -1.0f);

    auto first = spectrumTestBlock(2048, 0, 64);
    {
        tarvelion::test::ScopedAudioThreadCheck check("spectrum");
        provider.pushPastAudio(first);
        provider.computeSpectrum(); // 2048 held: not more than one window yet
    }
    EXPECT_EQ(provider.readSpectrum(out.data(), 2000, 0.0f), 1024);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(out[(size_t) i], 0.0f) << i;
    EXPECT_EQ(out[1024], -1.0f); // only the first 1024 values are written

    auto second = spectrumTestBlock(512, 2048, 64);
    {
        tarvelion::test::ScopedAudioThreadCheck check("spectrum");
        provider.pushPastAudio(second);
        provider.computeSpectrum();
    }
    provider.readSpectrum(out.data(), 1024, 0.0f);
    const auto peak = std::max_element(out.begin(), out.begin() + 1024) - out.begin();
    EXPECT_EQ(peak, 64);
    EXPECT_NEAR(out[64], 1024.0f, 1.0f); // not normalised: half the window for a unit sine

    // Smoothing 0.5 twice from zeros on a fixed spectrum: 0.5 S, then 0.75 S.
    std::vector<float> spectrum(1024), smoothed(1024, 0.0f);
    provider.readSpectrum(spectrum.data(), 1024, 0.0f);
    provider.readSpectrum(smoothed.data(), 1024, 0.5f);
    EXPECT_FLOAT_EQ(smoothed[64], 0.5f * spectrum[64]);
    provider.readSpectrum(smoothed.data(), 1024, 0.5f);
    EXPECT_FLOAT_EQ(smoothed[64], 0.75f * spectrum[64]);

    // An infinite result clears the values read.
    smoothed[3] = std::numeric_limits<float>::infinity();
    provider.readSpectrum(smoothed.data(), 1024, 0.5f);
    EXPECT_EQ(smoothed[3], 0.0f);
    EXPECT_EQ(smoothed[64], 0.0f);

    // A block of other than two channels is not kept.
    juce::AudioBuffer<float> mono(1, 256);
    provider.pushPastAudio(mono);
    EXPECT_EQ(provider.getNumHeld(), 2560);
}

TEST(FFTProvider, PastAudioCopiesTheLatestSamplesAndZeroesTheRest)
{
    FFTProvider provider;
    provider.prepare(48000.0);
    auto block = spectrumTestBlock(60, 0, 1);
    provider.pushPastAudio(block);

    const struct
    {
        int count, channel, copied;
        float first; // out[0]
    } cases[] = { { 100, 1, 60, 0.0f }, { 10, 1, 10, 50.0f }, { 100, 2, 60, 0.0f } };
    for (const auto& c : cases)
    {
        std::vector<float> out((size_t) c.count, -1.0f);
        EXPECT_EQ(provider.readPastAudio(out.data(), c.count, c.channel), c.copied) << c.count;
        EXPECT_EQ(out[0], c.first) << c.count;
        for (int i = 0; i < c.count; ++i)
        {
            const float expected = c.channel == 1 && i < c.copied ? c.first + (float) i : 0.0f;
            ASSERT_EQ(out[(size_t) i], expected) << c.count << " " << i;
        }
    }

    // The ring wraps: after more than 12.8 s it keeps the latest samples only.
    auto longBlock = spectrumTestBlock(614400, 60, 1);
    provider.pushPastAudio(longBlock);
    EXPECT_EQ(provider.getNumHeld(), 614400);
    std::vector<float> out(3);
    EXPECT_EQ(provider.readPastAudio(out.data(), 3, 1), 3);
    EXPECT_EQ(out, (std::vector<float> { 614457.0f, 614458.0f, 614459.0f }));
}
} // namespace
} // namespace tarvelion_engine
