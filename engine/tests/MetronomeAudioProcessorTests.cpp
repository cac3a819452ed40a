/*
 * Renders a metronome driven by a beat clock and compares the output, sample for sample, with
 * clicks mixed by hand from the same sound sets. The clock advances over each block before the
 * metronome processes it, an order every render here keeps because the clicks follow the clock's
 * position. Most tests append blocks to one rig's timeline and change settings between render
 * calls, so block counts decide where a change falls among the beats. The last test splits the
 * work instead: one thread renders while the other swaps sound sets.
 */
#include "engine/audio/BeatClock.h"
#include "engine/audio/MetronomeAudioProcessor.h"
#include "tests/AllocationGuard.h"
#include "tests/ThreadJoiner.h"

#include <MetronomeSounds.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace tarvelion_engine
{
namespace
{
// Tests place their sound changes and stops by counting blocks of this size, so another value
// would move them against the beats.
constexpr int metronomeBlock = 512;

// The session's order: the clock advances over the block, then the metronome adds its clicks.
struct MetronomeRig
{
    // Leaves the clock stopped, so a test chooses when it runs. At 120 BPM a beat lasts rate / 2
    // samples: 22050 at 44100 Hz, 24000 at 48000 Hz.
    MetronomeRig(double rate, int accentDivision) : sampleRate(rate)
    {
        clock.setSampleRate(rate);
        clock.setBpm(120.0, false);
        metronome.setBeatClock(&clock);
        metronome.prepareToPlay(rate, metronomeBlock);
        // Division 4 clicks once a beat; the threaded test passes 2 and gets four clicks a beat.
        metronome.setEnabled(true, 4);
        metronome.setAccentDivision(accentDivision);
    }

    // Appends to the earlier output, so successive calls form one continuous timeline.
    void render(int numBlocks)
    {
        // Allocated ahead of the checked scope below; the inserts into out, which may allocate
        // too, come after that scope has closed.
        juce::AudioBuffer<float> block(2, metronomeBlock);
        juce::MidiBuffer midi;
        for (int b = 0; b < numBlocks; ++b)
        {
            // The metronome adds to what the buffer holds, so an uncleared block would repeat the
            // last one's sound.
            block.clear();
            {
                tarvelion::test::ScopedAudioThreadCheck check("metronome");
                clock.advance(block);
                metronome.processBlock(block, midi);
            }
            for (int c = 0; c < 2; ++c)
                out[(size_t) c].insert(out[(size_t) c].end(), block.getReadPointer(c),
                                       block.getReadPointer(c) + metronomeBlock);
        }
    }
    int renderedSamples() const { return (int) out[0].size(); }

    double sampleRate;
    BeatClock clock;
    MetronomeAudioProcessor metronome;
    std::vector<float> out[2];
};

// What the output must be: each sound mixed whole from its start (cut at the end of the render).
struct ExpectedClicks
{
    explicit ExpectedClicks(int length)
        : out { std::vector<float>((size_t) length), std::vector<float>((size_t) length) }
    {
    }
    // Sums rather than overwrites, so sounds that overlap mix. The start must not be negative;
    // samples past the end are dropped.
    void add(const juce::AudioBuffer<float>& sound, int start)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < sound.getNumSamples() && start + i < (int) out[0].size(); ++i)
                out[(size_t) c][(size_t) (start + i)] += sound.getSample(c, i);
    }
    std::vector<float> out[2];
};

// Equality is exact, so any gain, fade or shift by one sample fails. The expected output must be
// at least as long as the rendered one.
void expectSameMetronomeOutput(const MetronomeRig& rig, const ExpectedClicks& expected, const char* what)
{
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < rig.out[c].size(); ++i)
            ASSERT_EQ(rig.out[c][i], expected.out[c][i]) << what << " channel " << c << " sample " << i;
}

TEST(MetronomeAudioProcessor, ClicksEveryBeatWithTheAccentOnTheCycle)
{
    const struct
    {
        // An accent division of 6 accents every 4th beat, 8 every 16th.
        double rate;
        int accentDivision, cycleBeats;
    } cases[] = { { 44100.0, 6, 4 }, { 44100.0, 8, 16 }, { 48000.0, 6, 4 }, { 48000.0, 8, 16 } };
    for (const auto& c : cases)
    {
        MetronomeRig rig(c.rate, c.accentDivision);
        rig.clock.start(0.0);
        // At 44100 Hz this is 385875 / 512, cut to 753 blocks or 385536 samples, which holds the
        // starts of beats 0 to 17.
        rig.render((int) (17.5 * c.rate / 2.0) / metronomeBlock); // 17.5 beats: two accents with 16
        const auto sounds = MetronomeAudioProcessor::loadSoundSet(0, c.rate);
        ExpectedClicks expected(rig.renderedSamples());
        for (int beat = 0; beat * c.rate / 2.0 < rig.renderedSamples(); ++beat)
            expected.add(beat % c.cycleBeats == 0 ? sounds->accent : sounds->click,
                         (int) std::lround(beat * c.rate / 2.0));
        expectSameMetronomeOutput(rig, expected, c.rate == 44100.0 ? "44100" : "48000");
    }
}

TEST(MetronomeAudioProcessor, SoundsKeepTheirLengthAtTheFileRateAndAreResampledToOthers)
{
    const auto atFileRate = MetronomeAudioProcessor::loadSoundSet(2, 44100.0);
    // A 44-byte header precedes the samples and a frame takes 2 x 2 bytes. A further chunk in the
    // file would be miscounted as frames.
    const int clickFrames = (metronome_sounds::MetronomeClick2_wavSize - 44) / 4; // 16-bit stereo
    const int accentFrames = (metronome_sounds::MetronomeAccent2_wavSize - 44) / 4;
    EXPECT_EQ(atFileRate->click.getNumSamples(), clickFrames);
    EXPECT_EQ(atFileRate->accent.getNumSamples(), accentFrames);
    EXPECT_EQ(atFileRate->click.getNumChannels(), 2);

    const auto at48 = MetronomeAudioProcessor::loadSoundSet(2, 48000.0);
    // A sound of 4410 frames, for example, must come out as 4800 + 32 = 4832.
    EXPECT_EQ(at48->click.getNumSamples(), (int) std::lround(clickFrames * 48000.0 / 44100.0) + 32);
    EXPECT_EQ(at48->accent.getNumSamples(), (int) std::lround(accentFrames * 48000.0 / 44100.0) + 32);
    // Resampling computes new sample values, so only the peaks are compared, within a tolerance.
    EXPECT_NEAR(at48->click.getMagnitude(0, 0, at48->click.getNumSamples()),
                atFileRate->click.getMagnitude(0, 0, clickFrames), 0.05f);

    // An index outside 0..3 is set 0.
    EXPECT_EQ(MetronomeAudioProcessor::loadSoundSet(7, 44100.0)->click.getNumSamples(),
              (metronome_sounds::MetronomeClick0_wavSize - 44) / 4);
}

TEST(MetronomeAudioProcessor, ANewSoundSetSoundsFromTheNextClick)
{
    MetronomeRig rig(44100.0, 6);
    rig.clock.start(0.0);
    // Ends at sample 22528, when beat 1's click has sounded for 478 samples; it must still finish
    // from set 0.
    rig.render(44);               // beat 1 starts at 22050, in block 43
    rig.metronome.setSoundSet(1); // while beat 1's click sounds
    rig.metronome.setSoundSet(3); // replaces the set still waiting: 1 never sounds
    rig.render(130 - 44);         // beats 2 and 3 from set 3
    // Now at sample 66560, 410 samples into beat 3, whose click must finish from set 3.
    rig.metronome.setSoundSet(2); // the audio thread has not given set 0 back to anyone yet
    rig.render(200 - 130);        // beat 4 (the accent) from set 2

    const auto set0 = MetronomeAudioProcessor::loadSoundSet(0, 44100.0);
    const auto set3 = MetronomeAudioProcessor::loadSoundSet(3, 44100.0);
    const auto set2 = MetronomeAudioProcessor::loadSoundSet(2, 44100.0);
    ExpectedClicks expected(rig.renderedSamples());
    expected.add(set0->accent, 0);
    expected.add(set0->click, 22050);
    expected.add(set3->click, 44100);
    expected.add(set3->click, 66150);
    expected.add(set2->accent, 88200);
    expectSameMetronomeOutput(rig, expected, "sound change");
}

TEST(MetronomeAudioProcessor, AStoppedClockStartsNoClickButLetsOneFinish)
{
    MetronomeRig rig(44100.0, 6);
    rig.render(50); // never started
    rig.clock.start(0.0);
    rig.render(1);
    rig.clock.stop(); // the accent from sample 25600 is sounding
    // These 61440 samples span more than two beats, so a clock still counting would add clicks to
    // the finishing accent.
    rig.render(120);
    rig.metronome.setEnabled(false, 4);
    rig.clock.start(-1.0);
    // 30720 samples are longer than a beat, so a click that ignored the switch would show.
    rig.render(60); // running, but switched off

    const auto set0 = MetronomeAudioProcessor::loadSoundSet(0, 44100.0);
    ExpectedClicks expected(rig.renderedSamples());
    expected.add(set0->accent, 50 * metronomeBlock);
    expectSameMetronomeOutput(rig, expected, "stopped");

    // Unprepared, it adds nothing even with a running clock.
    rig.metronome.releaseResources();
    rig.metronome.setEnabled(true, 4);
    // Emptied so that the comparison covers only what is rendered after the release, with the
    // clock still running.
    rig.out[0].clear();
    rig.out[1].clear();
    rig.render(100);
    expectSameMetronomeOutput(rig, ExpectedClicks(rig.renderedSamples()), "released");
}

// The audio thread clicks fast (a 1/16 division) while the message thread changes the sound set
// again and again: every click that starts is one whole sound of one set, never a set half loaded.
TEST(MetronomeAudioProcessor, SoundSetChangesReachTheAudioThreadWhole)
{
    MetronomeAudioProcessor metronome;
    BeatClock clock;
    clock.setSampleRate(44100.0);
    // A beat is 44100 samples here, so clicks start every 11025.
    clock.setBpm(60.0, false);
    metronome.setBeatClock(&clock);
    metronome.prepareToPlay(44100.0, metronomeBlock);
    metronome.setEnabled(true, 2); // quarter beats: 250 ms, longer than every sound
    metronome.setAccentDivision(6);
    clock.start(0.0);

    // Set by the audio thread as its last act, which ends the swapping loop below.
    std::atomic<bool> done { false };
    std::vector<float> out;
    std::thread audio([&] {
        juce::AudioBuffer<float> block(2, metronomeBlock);
        juce::MidiBuffer midi;
        // 768000 samples, enough for 69 whole click slots.
        for (int b = 0; b < 1500; ++b)
        {
            block.clear();
            clock.advance(block);
            metronome.processBlock(block, midi);
            out.insert(out.end(), block.getReadPointer(0), block.getReadPointer(0) + metronomeBlock);
        }
        done.store(true);
    });
    tarvelion::test::ThreadJoiner joinAudio(audio);
    for (int i = 1; !done.load(); ++i)
    {
        // Counting starts at 1 because the metronome begins on set 0, so the first call is already
        // a change.
        metronome.setSoundSet(i % MetronomeAudioProcessor::numSoundSets);
        std::this_thread::yield();
    }
    audio.join();

    std::vector<std::unique_ptr<MetronomeAudioProcessor::SoundSet>> sets;
    for (int s = 0; s < MetronomeAudioProcessor::numSoundSets; ++s)
        sets.push_back(MetronomeAudioProcessor::loadSoundSet(s, 44100.0));
    int clicks = 0;
    // Takes one click slot at a time and leaves out the unfinished one at the end.
    for (int start = 0; start + 11025 <= (int) out.size(); start += 11025, ++clicks)
    {
        bool matched = false;
        for (const auto& set : sets)
            for (const auto* sound : { &set->click, &set->accent })
            {
                // A slot matches when one sound of one set equals it over that sound's full
                // length; a mix of two sets would fail them all.
                bool same = true;
                for (int i = 0; i < sound->getNumSamples() && same; ++i)
                    same = out[(size_t) (start + i)] == sound->getSample(0, i);
                matched = matched || same;
            }
        ASSERT_TRUE(matched) << "click at " << start;
    }
    EXPECT_GT(clicks, 60);
}
} // namespace
} // namespace tarvelion_engine
