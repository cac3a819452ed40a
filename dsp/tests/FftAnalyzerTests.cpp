/*
 * Checks the spectrum code against known signals and a directly computed transform. FftAnalyzer
 * gets its magnitudes either from square roots or from a shared lookup table, which has to exist
 * when an analyser is initialised for the table path to be used. SpectrumAnalyzer is tested for
 * plain and normalised output. The table is state shared by the whole process, so each test that
 * creates it also releases it, and the fallback test relies on finding none once its scope has
 * closed.
 */
#include "dsp/analysis/FftAnalyzer.h"
#include "dsp/analysis/SpectrumAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;

// Keeps the shared table alive for one test and releases it afterwards.
struct ScopedSqrtTable
{
    // The release sits in the destructor so that an ASSERT leaving the test early cannot pass the
    // table on to the next test.
    ScopedSqrtTable() { FftAnalyzer::createSqrtTable(); }
    ~ScopedSqrtTable() { FftAnalyzer::releaseSqrtTable(); }
};

// A whole number of cycles fits the block, so the energy stays in one bin and its magnitude is
// amplitude x size / 2.
std::vector<float> sineOnBin(int size, int bin, float amplitude)
{
    std::vector<float> x(static_cast<size_t>(size));
    for (int n = 0; n < size; ++n)
        x[static_cast<size_t>(n)] = amplitude * static_cast<float>(std::sin(2.0 * pi * bin * n / size));
    return x;
}

TEST(FftAnalyzer, MagnitudesOnBothPathsAgainstADirectTransform)
{
    ScopedSqrtTable table;
    for (auto method : { FftAnalyzer::MagnitudeMethod::direct, FftAnalyzer::MagnitudeMethod::table })
    {
        FftAnalyzer fft;
        ASSERT_TRUE(fft.init(11, method));
        // init takes the exponent: 2^11 = 2048 samples, which give 1024 magnitudes.
        EXPECT_EQ(fft.getSize(), 2048);
        EXPECT_EQ(fft.usesDirectMagnitudes(), method == FftAnalyzer::MagnitudeMethod::direct);

        // A sine exactly on bin 37: the peak there, amplitude x size / 2.
        const auto sine = sineOnBin(2048, 37, 0.004f);
        const auto copy = sine;
        std::vector<float> mags(1024);
        fft.getMagnitudes(sine.data(), mags.data());
        EXPECT_EQ(sine, copy); // input unchanged
        const auto peak = std::max_element(mags.begin(), mags.end()) - mags.begin();
        EXPECT_EQ(peak, 37);
        // The expected peak is 4.096. Its square, about 16.8, lies below 50, so the table path
        // really looks this value up; a louder sine would fall back to the root on both paths.
        EXPECT_NEAR(mags[37], 0.004 * 1024, 0.02);

        // A constant: DC dropped, nothing elsewhere.
        std::vector<float> constant(2048, 0.75f);
        fft.getMagnitudes(constant.data(), mags.data());
        // Left in, the constant would put 0.75 x 2048 = 1536 into bin 0.
        EXPECT_EQ(mags[0], 0.0f);
        for (size_t k = 1; k < mags.size(); ++k)
            ASSERT_NEAR(mags[k], 0.0f, 1e-3) << k;

        // Broadband input against a double-precision DFT (small order keeps it quick).
        FftAnalyzer small;
        ASSERT_TRUE(small.init(6, method));
        // With samples of at most 0.1, no magnitude can exceed 6.4 and no square 40.96, which
        // keeps every bin within the table's range.
        std::vector<float> x(64), out(32);
        for (int n = 0; n < 64; ++n)
            x[static_cast<size_t>(n)] = static_cast<float>(std::sin(0.7 * n * n) * 0.1);
        small.getMagnitudes(x.data(), out.data());
        // Starts at 1 because the analyser drops DC, which the direct sum would include.
        for (int k = 1; k < 32; ++k)
        {
            std::complex<double> s = 0;
            for (int n = 0; n < 64; ++n)
                s += static_cast<double>(x[static_cast<size_t>(n)]) * std::polar(1.0, -2.0 * pi * k * n / 64);
            // The table truncates its index: up to 0.016 low near zero.
            EXPECT_NEAR(out[static_cast<size_t>(k)], std::abs(s),
                        method == FftAnalyzer::MagnitudeMethod::table ? 0.02 : 1e-5)
                << k;
        }
    }
}

TEST(FftAnalyzer, TableMagnitudeEntriesAndFallback)
{
    {
        ScopedSqrtTable table;
        EXPECT_TRUE(FftAnalyzer::hasSqrtTable());
        // The index is the squared magnitude times 4000: 9 + 16 = 25 gives 100000, and the entry
        // there is the root of 25.
        EXPECT_EQ(FftAnalyzer::tableMagnitude(3.0f, 4.0f), std::sqrt(100000.0f / 4000.0f)); // index 100000
        EXPECT_EQ(FftAnalyzer::tableMagnitude(3.0f, 4.0f), 5.0f);
        EXPECT_EQ(FftAnalyzer::tableMagnitude(6.0f, 6.0f), std::sqrt(72.0f)); // s >= 50: the root
        // The square 0.0001 x 4000 = 0.4 truncates to entry 0, so very small magnitudes vanish on
        // the table path.
        EXPECT_EQ(FftAnalyzer::tableMagnitude(0.01f, 0.0f), 0.0f);            // truncated index 0
        FftAnalyzer::createSqrtTable();                                       // a second creation does nothing
    }
    // One release is enough after two creations, so the second creation does not count as another
    // holder.
    EXPECT_FALSE(FftAnalyzer::hasSqrtTable());
    EXPECT_FLOAT_EQ(FftAnalyzer::tableMagnitude(0.01f, 0.0f), 0.01f);

    // Without a table every analyser computes square roots.
    FftAnalyzer fft;
    // Asking for the table is no error when there is none: init succeeds and the analyser reports
    // the direct path.
    ASSERT_TRUE(fft.init(8, FftAnalyzer::MagnitudeMethod::table));
    EXPECT_TRUE(fft.usesDirectMagnitudes());
    FftAnalyzer measured;
    ASSERT_TRUE(measured.init(8));
    EXPECT_TRUE(measured.usesDirectMagnitudes());
    EXPECT_FALSE(fft.init(0));
    EXPECT_FALSE(fft.init(21));
}

TEST(FftAnalyzer, ReleasingTheTableWhileAnAnalyserReadsItIsSafe)
{
    FftAnalyzer::createSqrtTable();
    FftAnalyzer fft;
    ASSERT_TRUE(fft.init(11, FftAnalyzer::MagnitudeMethod::table));
    // Were the analyser on the direct path, the rest of the test would pass without touching the
    // table.
    ASSERT_FALSE(fft.usesDirectMagnitudes());
    std::vector<float> before(1024), after(1024);
    const auto sine = sineOnBin(2048, 100, 0.002f);
    fft.getMagnitudes(sine.data(), before.data());

    FftAnalyzer::releaseSqrtTable(); // the application lets go; the analyser still holds it
    // Reports whether the application still has the table, not whether its memory is still held by
    // an analyser.
    EXPECT_FALSE(FftAnalyzer::hasSqrtTable());
    fft.getMagnitudes(sine.data(), after.data()); // would read freed memory without the count
    EXPECT_EQ(before, after);
    EXPECT_FALSE(fft.usesDirectMagnitudes());
    fft.release();
}

TEST(SpectrumAnalyzer, MagnitudesAndNormalisation)
{
    SpectrumAnalyzer analyzer;
    // Takes the size itself, 2048, where FftAnalyzer takes the exponent.
    ASSERT_TRUE(analyzer.init(2048));
    const auto sine = sineOnBin(2048, 64, 0.5f);
    std::vector<float> out(1024);
    analyzer.process(sine.data(), out.data(), false);
    // 0.5 x 2048 / 2 = 512, unscaled because normalisation is off.
    EXPECT_NEAR(out[64], 512.0f, 0.01f);
    EXPECT_NEAR(out[10], 0.0f, 1e-3f);

    std::vector<float> ramp(2048);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i % 100) / 100.0f;
    analyzer.process(ramp.data(), out.data(), true);
    // Normalising maps the smallest magnitude to 0 and the largest to 1, so absolute levels are
    // lost.
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), 0.0f);
    EXPECT_FLOAT_EQ(*std::max_element(out.begin(), out.end()), 1.0f);

    // Silence is flat: zeros, not 0 / 0.
    std::vector<float> silence(2048, 0.0f);
    analyzer.process(silence.data(), out.data(), true);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
    EXPECT_FALSE(analyzer.init(1));
}
} // namespace
