/*
 * Checks the tempo detector and its peak picker, first on hand-made values and then on generated
 * audio. The rule tests call init, feed blocks through process and read getResult, whose two
 * entries hold one tempo in two octaves. The audio tests build a click track with sox, run it
 * through detectTempo and compare the displayed tempo with the known one or with aubio's. init has
 * to come first, as it settles the block size and whether the detector is enabled.
 */
#include "dsp/analysis/PeakPicker.h"
#include "dsp/analysis/TempoDetector.h"

#include "dsp/tests/DspTestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int blockValues = 2 * 8192; // stereo, 8192 analysis samples per block at 44.1/48 kHz

TEST(TempoDetector, SetUpRules)
{
    // total and block count interleaved values, not frames. The expected analysis rate is twice
    // the file rate divided by the stride: 96000 x 2 / 4 = 48000, and 192000 x 2 / 8 = 48000.
    struct Case
    {
        int rate;
        int total;
        int block;
        bool enabled;
        int stride;
        int analysisRate;
    };
    // The ten-second limit is one of time, not of values: 4 x 480000 values at 96 kHz are 960000
    // stereo frames, again exactly ten seconds. 110592 is 54 x 2048, so the first row meets the
    // block rule.
    const Case cases[] = {
        { 44100, 2 * 441000, 2 * 110592, true, 2, 44100 }, // exactly ten seconds
        { 44100, 2 * 440999, 2 * 2048, false, 2, 44100 },  // just under ten seconds
        { 44100, 2 * 441000, 2 * 3000, false, 2, 44100 },  // block not a multiple of 2048
        { 96000, 4 * 480000, 4 * 4096, true, 4, 48000 },   { 192000, 8 * 480000, 8 * 4096, true, 8, 48000 },
        { 88200, 2 * 882000, 2 * 4096, true, 2, 88200 },   { 22050, 2 * 220500, 2 * 2048, true, 2, 22050 },
        { 16000, 2 * 160000, 2 * 2048, false, 2, 16000 }, // below the rate minimum
        { 44100, 2 * 441000, 0, false, 2, 44100 },
    };
    for (const Case& c : cases)
    {
        TempoDetector d;
        d.init(c.total, c.rate, c.block, 1);
        EXPECT_EQ(d.getStride(), c.stride) << c.rate;
        EXPECT_EQ(d.getSampleRate(), c.analysisRate) << c.rate;
        EXPECT_EQ(d.getBlockSize(), c.block / c.stride) << c.rate;
        EXPECT_EQ(d.isEnabled(), c.enabled) << c.rate << " Hz, " << c.total << " values, block " << c.block;
    }
    TempoDetector mono;
    mono.init(441000, 44100, 4096, 0);
    EXPECT_FALSE(mono.isEnabled());
    TempoResult r[2];
    EXPECT_FALSE(mono.getResult(r));
}

TEST(TempoDetector, FoldingAndSelection)
{
    // Folding moves by octaves into a range that includes its lower end but not its upper: 25 goes
    // over 50 to 100, while 400 goes over 200 on to 100. No doubling brings zero into a range, so
    // it has to come back unchanged.
    EXPECT_EQ(TempoDetector::fold(25.0, 100.0, 200.0), 100.0);
    EXPECT_EQ(TempoDetector::fold(400.0, 100.0, 200.0), 100.0);
    EXPECT_EQ(TempoDetector::fold(120.0, 50.0, 100.0), 60.0);
    EXPECT_EQ(TempoDetector::fold(176.0, 100.0, 200.0), 176.0);
    EXPECT_EQ(TempoDetector::fold(0.0, 100.0, 200.0), 0.0);
    TempoResult r[2];
    r[0].bpm = 88.0;
    r[1].bpm = 176.0;
    EXPECT_EQ(TempoDetector::selectResult(r, 85.0, 170.0), 0);
    r[0].bpm = 60.0;
    r[1].bpm = 120.0;
    EXPECT_EQ(TempoDetector::selectResult(r, 85.0, 170.0), 1);
}

TEST(PeakPicker, NeverFiresOnAConstantAndFiresOnABump)
{
    PeakPicker picker(0.2f);
    float strength = 0.0f;
    for (int i = 0; i < 10; ++i) // the step from the empty window's zeros up to the constant
        picker.process(3.0f, strength);
    for (int i = 0; i < 200; ++i)
        ASSERT_FALSE(picker.process(3.0f, strength)) << i;
    EXPECT_EQ(PeakPicker(20.0f).getThreshold(), 0.1f);

    // A bump fires strongly two values later (the peak is the frame before, found one value late).
    PeakPicker bump(0.2f);
    for (int i = 0; i < 60; ++i)
    {
        // The bumps come at 10, 30 and 50, so strong firings are due at 12, 32 and 52. A weak
        // firing elsewhere doesn't fail the test, since strength must also exceed 1.
        const bool fired = bump.process(i % 20 == 10 ? 10.0f : 0.0f, strength);
        const bool strong = fired && strength > 1.0f;
        EXPECT_EQ(strong, i % 20 == 12) << i;
    }
}

TEST(TempoDetector, SilenceGivesNoTempo)
{
    TempoDetector d;
    // 54 is the smallest count that enables the detector here: 53 x 8192 = 434176 samples fall
    // short of the 441000 in ten seconds.
    const int blocks = 54; // 54 x 8192 frames = 10.03 s of stereo at 44.1 kHz
    d.init(blocks * blockValues, 44100, blockValues, 1);
    ASSERT_TRUE(d.isEnabled());
    std::vector<float> block(blockValues, 0.0f);
    for (int i = 0; i < blocks; ++i)
    {
        std::fill(block.begin(), block.end(), 0.0f);
        EXPECT_TRUE(d.process(block.data()));
    }
    TempoResult r[2];
    // True means that the window is complete, not that a tempo was found: silence still yields a
    // result, with both entries invalid.
    ASSERT_TRUE(d.getResult(r));
    EXPECT_FALSE(r[0].valid);
    EXPECT_FALSE(r[1].valid);
    EXPECT_EQ(d.getFineTempo(), 0.0);
    EXPECT_EQ(r[0].bpm, 60.0);
    EXPECT_EQ(r[1].bpm, 120.0);
}

TEST(TempoDetector, BlocksPastTheWindowNeverWritePastTheCapacity)
{
    // Two large blocks make the whole window; the block that starts exactly at its end is still
    // taken, and its frames fall beyond the per-frame arrays' room.
    const int blockSize = 2048 * 108; // 221184 analysis samples, 1728 frames of 128
    TempoDetector d;
    d.init(2 * 2 * blockSize, 44100, 2 * blockSize, 1);
    ASSERT_TRUE(d.isEnabled());
    std::vector<float> block(static_cast<size_t>(2 * blockSize));
    std::vector<bool> taken;
    for (int i = 0; i < 4; ++i)
    {
        for (size_t k = 0; k < block.size(); ++k)
            block[k] = (k / 2) % 22050 < 400 ? 0.5f : 0.0f;
        taken.push_back(d.process(block.data()));
    }
    // The blocks start at analysis samples 0, 221184, 442368 and 663552, and the total is 442368.
    // The third starts right at the total and is accepted, the fourth is refused, and the result
    // must stay readable afterwards.
    EXPECT_EQ(taken, (std::vector<bool> { true, true, true, false }));
    TempoResult r[2];
    EXPECT_TRUE(d.getResult(r));
}

// A click track of 100 ms noise bursts over a quiet noise floor, made with sox. (Pure digital
// silence between the clicks makes aubio lose beats.)
juce::File makeClickTrack(const dsptest::TempFolder& temp, int rate, double bpm, double seconds,
                          const juce::String& name)
{
    const double beat = 60.0 / bpm;
    // Cut to whole beats: 20 s at 176 BPM hold 58.67 beats, so 58 are made and the track lasts
    // 19.77 s.
    const int beats = static_cast<int>(seconds / beat);
    const juce::File clicks = temp.file(name + "-clicks.wav"), noise = temp.file(name + "-noise.wav"),
                     mixed = temp.file(name + ".wav");
    const juce::String r(rate);
    auto ok = [](const dsptest::ToolResult& t) { return t.started && t.exitCode == 0; };
    // A burst and its padding fill one beat: at 120 BPM, 0.1 s of noise and 0.4 s of silence.
    // sox's repeat counts the extra plays, hence beats - 1. A beat has to last longer than 0.1 s
    // or the padding turns negative.
    auto a = dsptest::runTool({ "sox",
                                "-V1",
                                "-n",
                                "-r",
                                r,
                                "-c",
                                "2",
                                "-b",
                                "16",
                                clicks.getFullPathName(),
                                "synth",
                                "0.1",
                                "whitenoise",
                                "fade",
                                "0",
                                "0.1",
                                "0.09",
                                "pad",
                                "0",
                                juce::String(beat - 0.1, 6),
                                "repeat",
                                juce::String(beats - 1) });
    auto b = dsptest::runTool({ "sox", "-V1", "-n", "-r", r, "-c", "2", "-b", "16", noise.getFullPathName(), "synth",
                                juce::String(beats * beat + 1.0, 3), "whitenoise", "vol", "0.001" });
    auto c = dsptest::runTool({ "sox", "-V1", "-m", clicks.getFullPathName(), noise.getFullPathName(),
                                mixed.getFullPathName(), "trim", "0", juce::String(beats * beat, 6) });
    // EXPECT, because googletest's ASSERT macros return without a value and don't compile in a
    // function that returns a file.
    EXPECT_TRUE(ok(a) && ok(b) && ok(c)) << a.output << b.output << c.output;
    return mixed;
}

// Feeds a whole stereo file through a detector as the live detector does; the displayed tempo.
double detectTempo(const juce::File& file, TempoResult* resultsOut = nullptr)
{
    // Failures come back as negative numbers that no tempo comparison here accepts: -1 when no WAV
    // reader can be made, -2 when init leaves the detector disabled, -3 when there is no result.
    // resultsOut is left untouched in these cases; otherwise it needs room for two entries.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return -1.0;
    const int rate = static_cast<int>(reader->sampleRate);
    const int frames = static_cast<int>(reader->lengthInSamples);
    const int blockFrames = blockValues / 2;
    // The partial block at the end is dropped: 882000 frames give 107 blocks, or 19.9 s at 44.1
    // kHz, still above the ten-second minimum.
    const int blocks = frames / blockFrames;
    TempoDetector d;
    d.init(blocks * blockValues, rate, blockValues, 1);
    if (!d.isEnabled())
        return -2.0;
    juce::AudioBuffer<float> buffer(2, blockFrames);
    std::vector<float> interleaved(blockValues);
    for (int b = 0; b < blocks; ++b)
    {
        reader->read(&buffer, 0, blockFrames, static_cast<juce::int64>(b) * blockFrames, true, true);
        for (int f = 0; f < blockFrames; ++f)
        {
            interleaved[static_cast<size_t>(2 * f)] = buffer.getSample(0, f);
            interleaved[static_cast<size_t>(2 * f + 1)] = buffer.getSample(1, f);
        }
        d.process(interleaved.data());
    }
    TempoResult r[2];
    if (!d.getResult(r))
        return -3.0;
    if (resultsOut != nullptr)
    {
        resultsOut[0] = r[0];
        resultsOut[1] = r[1];
    }
    return r[TempoDetector::selectResult(r, 85.0, 170.0)].bpm;
}

// aubio's estimate when it gives one with confidence, else 0.
double aubioTempo(const juce::File& file)
{
    const auto result = dsptest::runTool({ "aubio", "tempo", file.getFullPathName() });
    if (!result.started || result.exitCode != 0 || result.output.contains("uncertain"))
        return 0.0;
    return result.output.trim().upToFirstOccurrenceOf(" ", false, false).getDoubleValue();
}

TEST(TempoDetector, ClickTracksReadTheirTempoInTheDisplayedOctave)
{
    ASSERT_TRUE(dsptest::toolInstalled("/usr/bin/sox", "sox"));
    dsptest::TempFolder temp;
    struct Case
    {
        int rate;
        double bpm;
        double shown;
    };
    // 176 lies above the displayed range of 85-170, so its lower octave, 88, is shown; 120 is
    // shown as it is.
    const Case cases[] = {
        { 44100, 120.0, 120.0 }, { 44100, 176.0, 88.0 }, { 48000, 120.0, 120.0 }, { 48000, 176.0, 88.0 }
    };
    for (const Case& c : cases)
    {
        const juce::File track =
            makeClickTrack(temp, c.rate, c.bpm, 20.0, juce::String(c.rate) + "-" + juce::String(c.bpm));
        TempoResult r[2];
        const double shown = detectTempo(track, r);
        EXPECT_NEAR(shown, c.shown, 0.5) << c.bpm << " BPM at " << c.rate << " Hz";
        EXPECT_TRUE(r[0].valid && r[1].valid) << c.bpm << " BPM at " << c.rate << " Hz";
        EXPECT_NEAR(r[1].bpm, c.bpm, 0.5);
        EXPECT_GT(r[1].beatCount, 0);
        EXPECT_NE(r[1].beats, nullptr);
    }
}

TEST(TempoDetector, AgreesWithAubioWhereItDetectsATempo)
{
    ASSERT_TRUE(dsptest::toolInstalled("/usr/bin/sox", "sox"));
    ASSERT_TRUE(dsptest::toolInstalled("/usr/bin/aubio", "aubio-tools"));
    dsptest::TempFolder temp;
    // Counts real comparisons. Without the check after the loop, a run in which aubio gave no
    // estimate would pass with nothing tested.
    int compared = 0;
    for (double bpm : { 120.0, 176.0 })
    {
        const juce::File track = makeClickTrack(temp, 44100, bpm, 20.0, "aubio-" + juce::String(bpm));
        const double ours = detectTempo(track);
        const double theirs = aubioTempo(track);
        if (theirs <= 0.0)
            continue;
        // The same octave as the display: 100-200, or 50-100 from 170 up.
        const double upper = TempoDetector::fold(theirs, 100.0, 200.0);
        // An octave difference from aubio doesn't count as disagreement: 88 and 176 both fold to
        // 176 first, and then to 88 because 176 isn't below 170.
        const double shownTheirs = upper < 170.0 ? upper : TempoDetector::fold(theirs, 50.0, 100.0);
        EXPECT_NEAR(ours, shownTheirs, 1.0) << bpm << " BPM: aubio says " << theirs;
        ++compared;
    }
    EXPECT_GT(compared, 0) << "aubio detected no tempo on either click track";
}
} // namespace
