/*
 * Hosts a low-pass Dsp in a unit and compares the unit's output, sample for sample, with a second
 * Dsp fed directly. The unit works on separate channels and the Dsp on interleaved frames, so the
 * test does the interleaving itself for the reference. Both must run at the same rate and in the
 * same block lengths for the exact comparison to hold.
 */
#include "dsp/jfx/LowPassDsp.h"
#include "dsp/tests/UnitTestSupport.h"
#include "dsp/units/DspUnit.h"
#include "dsp/units/UnitDescription.h"

#include <gtest/gtest.h>

namespace
{
using DspUnitTest = dsptest::UnitTest;

TEST_F(DspUnitTest, RoundsTheRateFeedsTwoChannelsAndDeclaresTheDspTail)
{
    auto hosted = std::make_unique<jfx::LowPassDsp>();
    // Set before the move, since the unit owns the Dsp afterwards and hosted is null.
    hosted->setTail(50);
    audio::DspUnit unit(std::move(hosted));
    audio::UnitDescription d;
    unit.describe(d);
    EXPECT_EQ(d.getNumInputs(), 2);
    EXPECT_EQ(d.getTail(), 50);

    unit.prepare({ 44100.4, 128 });
    EXPECT_EQ(unit.getDsp().getSampleRate(), 44100);
    // Truncation would give 47999 here; the rate before, 44100.4, shows that rounding also goes
    // down.
    unit.prepare({ 47999.6, 128 });
    EXPECT_EQ(unit.getDsp().getSampleRate(), 48000);

    // The same Dsp fed directly with the interleaved block gives the unit's two channels.
    jfx::LowPassDsp reference;
    reference.setSampleRate(48000);
    const auto input = dsptest::programme(3, 512, 48000.0);
    const auto out = dsptest::render(unit, input, 128);
    std::vector<float> interleaved;
    for (int i = 0; i < 512; ++i)
        for (int c = 0; c < 2; ++c)
            interleaved.push_back(input[static_cast<size_t>(c)][static_cast<size_t>(i)]);
    // start counts frames, so the offset into the interleaved samples is twice as large.
    for (int start = 0; start < 512; start += 128)
        reference.process(interleaved.data() + 2 * start, 128);
    for (int i = 0; i < 512; ++i)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(out[static_cast<size_t>(c)][static_cast<size_t>(i)], interleaved[static_cast<size_t>(2 * i + c)]);
    EXPECT_EQ(out[2], input[2]) << "a third channel is not the Dsp's";
    // Without this check a unit and a reference that both left the signal alone would pass.
    EXPECT_NE(out[0], input[0]);
}
} // namespace
