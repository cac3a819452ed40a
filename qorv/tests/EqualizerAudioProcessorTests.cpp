/*
 * Checks the equaliser's output sample by sample in two arrangements, which the preset passed to
 * it decides. With the isolator preset, blocks of ones go through flat filters, so each output
 * sample reads as the sum of the three band gains and a gain change shows as a straight ramp. With
 * the classic preset the bands run one after another, and the output must equal that of filters
 * created by hand from the same descriptors. The tests keep one order: design the descriptors,
 * prepare the processor, hand over the bands, then process blocks.
 */
#include "dsp/qdp/IIRFilterFactory.h"
#include "qorv/processors/EqualizerAudioProcessor.h"
#include "qorv/tests/QorvTestSupport.h"
#include "tests/AllocationGuard.h"

namespace qorv
{
namespace
{
qdp::Library::IIRFilters& factory() { return qdp::Library::getInstance()->getIIRFilters(); }

// An isolator-mode equaliser whose three band filters pass the audio unchanged, so the output of a
// block of ones is the sum of the band gains sample by sample.
struct EqualizerBandSplitTest : ::testing::Test
{
    // Leaves the three gains settled at 1, so a test starts from a flat output of 3.0. One block
    // would not do, as it still holds the ramp. If an assertion fails here, the test body does not
    // run.
    void SetUp() override
    {
        qdp::IIRPeakingDesc identity(qdp::iirPeaking, 44100.0, 2);
        identity.gain = 1.0;
        ASSERT_TRUE(qdp::IIRFilterFactory::design(factory(), identity));
        eq.prepareToPlay(44100.0, block);
        for (int b = 0; b < 3; ++b)
            eq.updateBand(identity, b, 1.0f);
        run(block); // ramps from the initial thirds
        run(block);
        ASSERT_FLOAT_EQ(out[0], 3.0f);
    }

    // Sends n fresh ones through the equaliser, so what carries over between calls lives in eq and
    // preset alone. With n = 0, out ends up empty and must not be indexed.
    void run(int n)
    {
        juce::AudioBuffer<float> buffer(1, n);
        juce::FloatVectorOperations::fill(buffer.getWritePointer(0), 1.0f, n);
        juce::MidiBuffer midi;
        {
            // The check spans processBlock alone, since building the buffer and filling out may
            // allocate.
            tarvelion::test::ScopedAudioThreadCheck check("equalizer");
            eq.processBlock(buffer, midi);
        }
        out.assign(buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
    }

    // With 8 samples, a ramp step of 1/8 or 1/16 is exact in binary floating point.
    static constexpr int block = 8;
    // Declared before eq, which takes its address: members are destroyed in reverse order, so the
    // preset outlives the equaliser.
    DJM2000ISOPreset preset;
    EqualizerAudioProcessor eq { 1, 3, &preset };
    std::vector<float> out;
};

TEST_F(EqualizerBandSplitTest, AGainChangeRampsTheBandsShareWithinOneBlock)
{
    eq.setBandGain(0, 0.5f);
    run(block);
    // The gain falls by 0.5 over 8 samples, 0.0625 each: 3.0 at sample 0 and 2.5625 at sample 7.
    // The target itself is first heard in the next block.
    for (int i = 0; i < block; ++i)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], 3.0f - 0.0625f * static_cast<float>(i)) << i;
    run(block);
    for (float v : out)
        EXPECT_FLOAT_EQ(v, 2.5f);
}

TEST_F(EqualizerBandSplitTest, AKillFadesTheBandOutOverOneBlockAndBackIn)
{
    // The kill is held in the preset and the gain in the equaliser, so both are set before the
    // block that is to fade.
    preset.setLowGain(true, 1.0f); // gain 0 and the changed flag, as the EQ processor would
    eq.setBandGain(0, 0.0f);
    run(block);
    for (int i = 0; i < block; ++i)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], 3.0f - static_cast<float>(i) / block) << i;
    EXPECT_FALSE(preset.hasBandChanged(0));
    run(block); // killed and settled: the band is skipped
    for (float v : out)
        EXPECT_FLOAT_EQ(v, 2.0f);

    preset.setLowGain(false, 1.0f);
    eq.setBandGain(0, 1.0f);
    run(block);
    // The skipped band comes back from a share of 0: 2.0 at sample 0, 2.875 at sample 7, and the
    // full 3.0 one block later.
    for (int i = 0; i < block; ++i)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], 2.0f + static_cast<float>(i) / block) << i;
    run(block);
    for (float v : out)
        EXPECT_FLOAT_EQ(v, 3.0f);
}

TEST_F(EqualizerBandSplitTest, AnEmptyBlockStillClearsTheChangeFlags)
{
    preset.setMidGain(true, 1.0f);
    eq.setBandGain(1, 0.0f);
    run(0);
    EXPECT_FALSE(preset.hasBandChanged(1));
    // The flag was used up by a block with no samples to fade over, so this one starts at 2.0
    // instead of falling from 3.0.
    run(block); // the kill is settled without a fade
    for (float v : out)
        EXPECT_FLOAT_EQ(v, 2.0f);
}

TEST_F(EqualizerBandSplitTest, ABlockLongerThanPreparedIsSplitNotOverrun)
{
    eq.setBandGain(2, 0.0f);
    run(20);
    for (int i = 0; i < block; ++i)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], 3.0f - static_cast<float>(i) / block) << i;
    // The 20 samples are handled as 8, 8 and 4, and the fade ends with the first 8. A ramp
    // stretched over the whole call would still give 2.6 at sample 8.
    for (int i = block; i < 20; ++i)
        EXPECT_FLOAT_EQ(out[static_cast<size_t>(i)], 2.0f) << i;
}

TEST(EqualizerAudioProcessor, RebuildStartsTheFiltersAfreshWithTheirTaps)
{
    ClassicEQPreset series; // series mode: the filters run in place
    EqualizerAudioProcessor eq(1, 3, &series);
    qdp::IIRPeakingDesc lowPass(qdp::iirLowPass, 44100.0, 2);
    lowPass.frequency = 500.0;
    ASSERT_TRUE(qdp::IIRFilterFactory::design(factory(), lowPass));
    qdp::IIRPeakingDesc identity(qdp::iirPeaking, 44100.0, 2);
    ASSERT_TRUE(qdp::IIRFilterFactory::design(factory(), identity));
    eq.prepareToPlay(44100.0, 64);
    eq.applyDescriptor(lowPass, 0);
    eq.applyDescriptor(identity, 1);
    eq.applyDescriptor(identity, 2);

    juce::Random random(9);
    juce::AudioBuffer<float> buffer(1, 64);
    juce::MidiBuffer midi;
    auto noise = [&] {
        for (int i = 0; i < 64; ++i)
            buffer.setSample(0, i, random.nextFloat() - 0.5f);
    };
    noise();
    {
        tarvelion::test::ScopedAudioThreadCheck check("equalizer");
        eq.processBlock(buffer, midi); // leaves memory in the low-pass
    }
    noise();
    // Copied before processBlock overwrites the buffer. Bands 1 and 2 are flat, so a new low-pass
    // run over this second block gives the whole expected output.
    std::vector<float> expected(buffer.getReadPointer(0), buffer.getReadPointer(0) + 64);
    qdp::IIRFilter* fresh = qdp::IIRFilterFactory::create(factory(), &lowPass);
    fresh->process(expected.data(), 64);
    qdp::IIRFilterFactory::destroy(factory(), fresh);

    // Without this call the low-pass would carry its memory of the first block into the second,
    // and the first samples would differ from the new filter's.
    eq.rebuildFilters();
    {
        tarvelion::test::ScopedAudioThreadCheck check("equalizer");
        eq.processBlock(buffer, midi);
    }
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(buffer.getSample(0, i), expected[static_cast<size_t>(i)]) << i;
}
// In series mode each channel runs through the bands in their order, as if alone, whether its
// channels come in pairs or one is left over.
TEST(EqualizerAudioProcessor, EachChannelRunsThroughTheBandsInOrderAsIfAlone)
{
    qdp::IIRPeakingDesc designs[3] = { { qdp::iirLowPass, 44100.0, 2 },
                                       { qdp::iirPeaking, 44100.0, 2 },
                                       { qdp::iirHighPass, 44100.0, 2 } };
    designs[0].frequency = 3000.0;
    designs[1].frequency = 800.0;
    designs[1].gain = 2.5;
    designs[1].q = 1.4;
    designs[2].frequency = 90.0;
    for (auto& desc : designs)
        ASSERT_TRUE(qdp::IIRFilterFactory::design(factory(), desc));
    // One channel runs alone, two make a pair, and three make a pair with one left over.
    for (const int channels : { 1, 2, 3 })
    {
        ClassicEQPreset series;
        EqualizerAudioProcessor eq(channels, 3, &series);
        eq.prepareToPlay(44100.0, 64);
        // One filter per channel and band, stored channel by channel: channel 2, band 1 sits at 2
        // * 3 + 1 = 7.
        std::vector<qdp::IIRFilter*> alone;
        for (int c = 0; c < channels; ++c)
            for (int b = 0; b < 3; ++b)
                alone.push_back(qdp::IIRFilterFactory::create(factory(), &designs[b]));
        for (int b = 0; b < 3; ++b)
            eq.applyDescriptor(designs[b], b);

        juce::Random random(3);
        juce::AudioBuffer<float> buffer(channels, 64);
        juce::MidiBuffer midi;
        // Several blocks in a row also show that filter memory carries over from block to block in
        // its own channel.
        for (int block = 0; block < 3; ++block)
        {
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 64; ++i)
                    buffer.setSample(c, i, (random.nextFloat() - 0.5f) * (float) (c + 1));
            // A deep copy, as the buffer owns its samples; the reference filters work on it while
            // the equaliser gets the untouched input.
            juce::AudioBuffer<float> expected(buffer);
            for (int c = 0; c < channels; ++c)
                for (int b = 0; b < 3; ++b)
                    alone[(size_t) (c * 3 + b)]->process(expected.getWritePointer(c), 64);
            {
                tarvelion::test::ScopedAudioThreadCheck check("equalizer");
                eq.processBlock(buffer, midi);
            }
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ(buffer.getSample(c, i), expected.getSample(c, i))
                        << channels << " channels, channel " << c << ", block " << block << ", sample " << i;
        }
        for (auto* filter : alone)
            qdp::IIRFilterFactory::destroy(factory(), filter);
    }
}
} // namespace
} // namespace qorv
