/*
 * Compares BiFilterUnit's output, sample by sample, with reference filters built directly through
 * qdp::IIRFilterFactory and fed the same input. One test covers the fades between no filter,
 * low-pass and high-pass; the other covers cutoff changes and the limit just under Nyquist.
 * Settings change in the callback given to dsptest::render, keyed by block index. The references
 * carry memory from block to block, so they must run over every block in order, even where their
 * output is not compared.
 */
#include "dsp/qdp/IIRFilterFactory.h"
#include "dsp/tests/UnitTestSupport.h"
#include "dsp/units/BiFilterUnit.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The 22049.0 limit in the glide test is half this rate less 1 Hz, so the two must change
// together.
constexpr double rate = 44100.0;
constexpr int block = 256;

class BiFilterUnitTest : public dsptest::UnitTest
{
protected:
    // A reference filter of the unit's kind, kept across blocks; redesign keeps its memory.
    struct Reference
    {
        Reference(int32_t type, double hertz) : desc(type, rate, 2)
        {
            desc.q = static_cast<double>(3.1623f);
            desc.frequency = hertz;
            filter.reset(qdp::IIRFilterFactory::create(qdp::Library::getInstance()->getIIRFilters(), &desc));
        }
        void redesign(double hertz)
        {
            desc.frequency = hertz;
            qdp::IIRFilterFactory::design(qdp::Library::getInstance()->getIIRFilters(), desc);
            // Loads the coefficients just designed into desc, so it has to follow design.
            filter->init(desc);
        }
        // Filters a copy, leaving the input intact for another reference. Each call advances the
        // filter's memory, and start + block must not exceed the input's size.
        std::vector<float> run(const std::vector<float>& in, int start)
        {
            std::vector<float> out(in.begin() + start, in.begin() + start + block);
            filter->process(out.data(), block);
            return out;
        }
        qdp::IIRResoFilterDesc desc;
        std::unique_ptr<qdp::IIRFilter> filter;
    };
};

TEST_F(BiFilterUnitTest, ActivationFadesLinearlyAndASwitchCrossfadesBothFilters)
{
    audio::BiFilterUnit unit(1);
    unit.setLowCutoff(1000.0);
    unit.setLowCutoff(1000.0); // previous = current: no midpoint step
    unit.setHighCutoff(2000.0);
    unit.setHighCutoff(2000.0);
    unit.prepare({ rate, block });
    const auto input = dsptest::programme(1, 4 * block, rate);
    Reference low(qdp::iirLowPass, 1000.0), high(qdp::iirHighPass, 2000.0);

    const auto out = dsptest::render(unit, input, block, [&](int index) {
        if (index == 1)
            unit.setActiveFilter(audio::BiFilterUnit::lowPassFilter);
        if (index == 3)
            unit.setActiveFilter(audio::BiFilterUnit::highPassFilter);
    });
    for (int b = 0; b < 4; ++b)
    {
        const auto lp = low.run(input[0], b * block);
        // Run from block 0 although first needed in block 3: its memory must already reflect the
        // earlier input when the crossfade begins.
        const auto hp = high.run(input[0], b * block);
        for (int k = 0; k < block; ++k)
        {
            const float x = input[0][static_cast<size_t>(b * block + k)];
            // Runs from 0 to 255/256, never 1. At k = 64 it is 0.25, so block 1 expects 0.75 of
            // the input plus 0.25 of the low-pass.
            const float up = static_cast<float>(k) / block;
            const float expected = b == 0   ? x                                                 // both off
                                   : b == 1 ? x * (1.0f - up) + lp[static_cast<size_t>(k)] * up // fading in
                                   : b == 2
                                       ? lp[static_cast<size_t>(k)] // on
                                       : lp[static_cast<size_t>(k)] * (1.0f - up) + hp[static_cast<size_t>(k)] * up;
            ASSERT_NEAR(out[0][static_cast<size_t>(b * block + k)], expected, 1e-6) << "block " << b << " sample " << k;
        }
    }
}

TEST_F(BiFilterUnitTest, CutoffGlidesThroughTheMidpointAndStopsBelowNyquist)
{
    audio::BiFilterUnit unit(1);
    unit.setLowCutoff(1000.0);
    unit.setLowCutoff(1000.0);
    unit.setActiveFilter(audio::BiFilterUnit::lowPassFilter);
    unit.prepare({ rate, block });
    const auto input = dsptest::programme(1, 6 * block, rate);
    Reference low(qdp::iirLowPass, 1000.0);
    // Cutoff expected in each block. A change from 1000 to 3000 at block 1 gives the midpoint 2000
    // there and 3000 from block 2; the change to 30000 at block 4 gives 16500, then the limit.
    const double designed[6] = { 1000.0, 2000.0, 3000.0, 3000.0, 0.5 * (3000.0 + 30000.0), 22049.0 };

    const auto out = dsptest::render(unit, input, block, [&](int index) {
        if (index == 1)
            unit.setLowCutoff(3000.0);
        if (index == 4)
            unit.setLowCutoff(30000.0);
    });
    for (int b = 0; b < 6; ++b)
    {
        low.redesign(std::min(designed[b], 22049.0));
        const auto lp = low.run(input[0], b * block);
        // Skipped only after the reference has run, so its memory is right for block 1.
        if (b == 0)
            continue; // the activation fade
        for (int k = 0; k < block; ++k)
            ASSERT_NEAR(out[0][static_cast<size_t>(b * block + k)], lp[static_cast<size_t>(k)], 1e-5) << "block " << b;
    }
    // The getter returns the cutoff as requested, not the limited value used for the design.
    EXPECT_EQ(unit.getLowCutoff(), 30000.0);
}
} // namespace
