/*
 * Designs recursive filters through the factory, runs them on the generic backend and compares
 * taps and samples with scipy, literal tables or a second filter. A descriptor is filled in, the
 * design step writes taps, order and section count back into it, and create or init turns it into
 * a running filter that processes a buffer in place. The scipy tests write their designs to a text
 * file, run a Python script on it and read back one row per line. The tests share the library
 * singleton, so a backend has to be selected before a filter is created.
 */
#include "dsp/qdp/IIRFilterFactory.h"
#include "dsp/qdp/IIRFilterGeneric.h"

#include "dsp/tests/DspTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// Selects the backend before each test and holds no filter itself: a test that creates one through
// the factory also has to destroy it.
class IIRFilterTest : public ::testing::Test
{
protected:
    // Without a selected backend create returns null, and the tests use its result unchecked.
    void SetUp() override { dsptest::useGenericBackend(); }

    qdp::Library::IIRFilters& factory() { return qdp::Library::getInstance()->getIIRFilters(); }

    // Designs desc and runs a unit impulse of n samples through a fresh filter.
    std::vector<float> impulseResponse(qdp::IIRFilterDesc& desc, int n = 4096)
    {
        // process overwrites its input, so the same buffer goes in as the impulse and comes back
        // as the response. n must be at least 1 for the write to the first sample.
        std::vector<float> x(static_cast<size_t>(n), 0.0f);
        x[0] = 1.0f;
        qdp::IIRFilter* f = qdp::IIRFilterFactory::create(factory(), &desc);
        f->process(x.data(), n);
        // destroy takes the pointer by reference and sets it to null; the samples live on in x.
        qdp::IIRFilterFactory::destroy(factory(), f);
        return x;
    }
};

// One design case handed to the reference script.
struct DesignCase
{
    // Chooses the descriptor class in makeDesc and is also sent to the script as a number, so the
    // numbering must agree in both places.
    int kind;
    double rate;
    double frequency;
    // Carries the ratio instead when kind is 9.
    double q;
    // A linear factor, not dB: the script takes A = sqrt(gain), and a peaking section reaches A *
    // A at its centre, so 4.0 lifts by about 12 dB and 0.25 cuts by as much.
    double gain;
    // The order asked for; a design may store a different one in the descriptor.
    int order;
    bool biquads;
};

// Builds the descriptor class that has the fields its kind reads. The class matters as well as the
// type number: a plain IIRFilterDesc marked as peaking has no frequency, q or gain and is refused
// by design.
std::unique_ptr<qdp::IIRFilterDesc> makeDesc(const DesignCase& c)
{
    std::unique_ptr<qdp::IIRFilterDesc> desc;
    switch (c.kind)
    {
        // The Butterworth kinds take a corner frequency; q and gain of the case are ignored.
        case 0:
        case 1:
        {
            auto d = std::make_unique<qdp::IIRBandCutDesc>();
            d->frequency = c.frequency;
            desc = std::move(d);
            break;
        }
        case 2:
        case 3:
        {
            auto d = std::make_unique<qdp::IIRResoFilterDesc>();
            d->frequency = c.frequency;
            d->q = c.q;
            desc = std::move(d);
            break;
        }
        case 4:
        {
            auto d = std::make_unique<qdp::IIRBandPassDesc>();
            d->frequency = c.frequency;
            d->q = c.q;
            desc = std::move(d);
            break;
        }
        // Peaking and the two shelves are the kinds that also read gain.
        case 5:
        case 6:
        case 7:
        {
            auto d = std::make_unique<qdp::IIRPeakingDesc>();
            d->frequency = c.frequency;
            d->q = c.q;
            d->gain = c.gain;
            desc = std::move(d);
            break;
        }
        case 8:
        {
            auto d = std::make_unique<qdp::RiaaFilterDesc>();
            // The mode travels in the gain field and is cut to an integer; the RIAA test pairs 1
            // with the playback rows and 0 with the recording rows.
            d->mode = static_cast<int32_t>(c.gain);
            desc = std::move(d);
            break;
        }
        case 9:
        {
            auto d = std::make_unique<qdp::AntiAliasingFilterDesc>();
            // The ratio travels in the q field. The script turns 4.0 into a corner of 0.5 / 4 =
            // 0.125 cycles per sample, and 0.6 into 0.5 * 0.6 = 0.3.
            d->ratio = c.q;
            desc = std::move(d);
            break;
        }
        // Kinds 10 and 11 land here: they need nothing beyond the common fields set below.
        default: desc = std::make_unique<qdp::IIRFilterDesc>(); break;
    }
    // The descriptors above are default-constructed, so the type has to be stored here for design
    // to know which kind is wanted.
    desc->type = c.kind;
    desc->sampleRate = c.rate;
    desc->order = c.order;
    desc->useBiquads = c.biquads;
    return desc;
}

// Independent references from scipy.signal: Butterworth from butter(); the cookbook kinds from
// their analogue prototypes, prewarped and bilinear-transformed; the equal-loudness Yule-Walker
// section (which scipy cannot design) through lfilter of the designed taps, checking the filter.
constexpr const char* referenceScript = R"PY(
import sys
import numpy as np
from scipy import signal

def cookbook(kind, fs, f, q, gain):
    A = np.sqrt(gain) if gain > 0 else 0.0
    if kind in (4, 5, 6, 7):
        f = max(f, 2.0)
    if kind == 2:   b, a = [1.0], [1.0, 1.0 / q, 1.0]
    elif kind == 3: b, a = [1.0, 0.0, 0.0], [1.0, 1.0 / q, 1.0]
    elif kind == 4: b, a = [1.0 / q, 0.0], [1.0, 1.0 / q, 1.0]
    elif kind == 5: b, a = [1.0, A / q, 1.0], [1.0, 1.0 / (A * q), 1.0]
    elif kind == 6: b, a = A * np.array([1.0, np.sqrt(A) / q, A]), [A, np.sqrt(A) / q, 1.0]
    else:           b, a = A * np.array([A, np.sqrt(A) / q, 1.0]), [1.0, np.sqrt(A) / q, A]
    w = 2.0 * fs * np.tan(np.pi * f / fs)
    b, a = signal.lp2lp(b, a, wo=w)
    return signal.tf2sos(*signal.bilinear(b, a, fs))

for line in open(sys.argv[1]):
    parts = line.split()
    if not parts:
        continue
    ident, kind, fs, f, q, gain, order, biquads, sections = parts[:9]
    kind, fs, f, q, gain = int(kind), float(fs), float(f), float(q), float(gain)
    order, biquads, sections = int(order), int(biquads), int(sections)
    rest = np.array([float(v) for v in parts[9:]])
    taps, ours = rest[:22], rest[22:]
    x = np.zeros(len(ours)); x[0] = 1.0
    btype = 'lowpass' if kind in (0, 9) else 'highpass'
    if kind in (0, 1):
        sos = signal.butter(2 if biquads else order, f, btype, fs=fs, output='sos')
        if biquads:
            sos = np.vstack([sos] * sections)
    elif 2 <= kind <= 7:
        sos = np.vstack([cookbook(kind, fs, f, q, gain)] * max(sections, 1))
    elif kind == 9:
        c = 0.5 / q if q > 1 else 0.5 * q
        sos = signal.butter(2, 2.0 * max(c, 0.001), 'lowpass', output='sos')
    elif kind == 11:
        sos = signal.butter(2, 150.0, 'highpass', fs=fs, output='sos')
    if kind == 10:
        ref = signal.lfilter(taps[:11], taps[11:], x)
    else:
        ref = signal.sosfilt(sos, x)
    peak = np.max(np.abs(ref))
    print(ident, np.max(np.abs(ref - ours)) / peak)
)PY";

// Compares the impulse response of each design with scipy's for the same parameters. An impulse
// excites all frequencies at once, so one response of 4096 samples checks the coefficients and the
// running sections together.
TEST_F(IIRFilterTest, DesignsMatchScipyReferencesAt441And48kHz)
{
    // A missing scipy fails the test instead of skipping it.
    ASSERT_TRUE(dsptest::toolInstalled("/usr/bin/python3", "python3-scipy"));
    std::vector<DesignCase> cases;
    for (double rate : { 44100.0, 48000.0 })
    {
        // Odd orders need a first-order section at the end of the cascade, even ones do not; both
        // are covered, from a lone first-order section to four second-order ones.
        for (int order : { 1, 2, 3, 4, 5, 8 })
        {
            // The zeros are the q and gain columns, which these kinds do not read.
            cases.push_back({ 0, rate, 1000.0, 0, 0, order, false });
            cases.push_back({ 1, rate, 250.0, 0, 0, order, false });
        }
        cases.push_back({ 0, rate, 5000.0, 0, 0, 3, true }); // identical sections, order raised to 4
        cases.push_back({ 1, rate, 5000.0, 0, 0, 4, true });
        cases.push_back({ 2, rate, 800.0, 2.0, 0, 2, false });
        cases.push_back({ 3, rate, 12000.0, 0.5, 0, 2, false });
        cases.push_back({ 4, rate, 3000.0, 4.0, 0, 2, false });
        cases.push_back({ 4, rate, 300.0, 1.5, 0, 3, true }); // becomes order 4, two sections
        cases.push_back({ 5, rate, 1000.0, 1.0, 4.0, 2, false });
        cases.push_back({ 5, rate, 9000.0, 3.0, 0.25, 2, false });
        cases.push_back({ 6, rate, 200.0, 0.7, 2.0, 2, false });
        cases.push_back({ 7, rate, 6000.0, 0.9, 0.5, 2, false });
        // One ratio above 1 and one below, because the corner is derived differently on either
        // side: 0.5 / q above, 0.5 * q below.
        cases.push_back({ 9, rate, 0, 4.0, 0, 2, false });
        cases.push_back({ 9, rate, 0, 0.6, 0, 2, false });
        cases.push_back({ 10, rate, 0, 0, 0, 10, false });
        // The script reads neither frequency nor order from this row: it compares with a fixed
        // second-order Butterworth high-pass at 150 Hz.
        cases.push_back({ 11, rate, 0, 0, 0, 2, true });
    }

    dsptest::TempFolder temp;
    juce::MemoryOutputStream lines;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const DesignCase& c = cases[i];
        auto desc = makeDesc(c);
        // Must come before the reads below: order, section count and taps are results of the
        // design.
        ASSERT_TRUE(qdp::IIRFilterFactory::design(factory(), *desc)) << "case " << i;
        // Tells the script how many identical sections to stack. An order of 2 without biquads
        // gives 2 / 2 = 1; the band-pass asked for with order 3 becomes order 4 and gives 2. For
        // plain Butterworth cases the script goes by the order and ignores this number.
        const int sections = desc->useBiquads ? desc->numBiquads : desc->order / 2;
        const std::vector<float> response = impulseResponse(*desc);
        // The first nine fields must keep the order in which the script unpacks parts[:9]. The
        // order sent is the one after the design, not the one requested.
        lines << (int) i << " " << c.kind << " " << c.rate << " " << c.frequency << " " << c.q << " " << c.gain << " "
              << desc->order << " " << (c.biquads ? 1 : 0) << " " << sections;
        // The script cuts the rest of the line at position 22, so 22 taps are written even when a
        // design uses fewer. Kind 10 fills them all: 11 numerator and 11 denominator coefficients.
        for (int t = 0; t < 22; ++t)
            lines << " " << juce::String(desc->taps[t], 17);
        // Nine decimals round a sample by at most 5e-10, far below the tolerance of the
        // comparison.
        for (float v : response)
            lines << " " << juce::String(v, 9);
        lines << "\n";
    }
    ASSERT_TRUE(temp.file("cases.txt").replaceWithText(lines.toString()));
    ASSERT_TRUE(temp.file("reference.py").replaceWithText(referenceScript));

    const auto result = dsptest::runTool(
        { "/usr/bin/python3", temp.file("reference.py").getFullPathName(), temp.file("cases.txt").getFullPathName() });
    // Checked before the exit code, so that a Python that did not start is told apart from a
    // script that failed.
    ASSERT_TRUE(result.started) << "could not start /usr/bin/python3";
    ASSERT_EQ(result.exitCode, 0) << result.output;
    juce::StringArray rows;
    rows.addLines(result.output.trim());
    // A missing or additional line of output would upset the parsing below, so the count is
    // checked first and the whole output is shown on a mismatch.
    ASSERT_EQ(rows.size(), (int) cases.size()) << result.output;
    for (const juce::String& row : rows)
    {
        // The script prints the case number first, which ties the row to its case without relying
        // on the order of the output.
        const int index = row.upToFirstOccurrenceOf(" ", false, false).getIntValue();
        // The largest difference between the two responses, divided by the peak of the reference,
        // so that quiet and loud filters share one limit.
        const double error = row.fromFirstOccurrenceOf(" ", false, false).getDoubleValue();
        const DesignCase& c = cases[static_cast<size_t>(index)];
        // Float state in the sections: some parts in a hundred thousand of the response peak.
        EXPECT_LT(error, 5e-5) << "kind " << c.kind << " at " << c.rate << " Hz, order " << c.order
                               << (c.biquads ? " (identical sections)" : "");
    }
}

// The Yule-Walker coefficients differ per rate but should describe one curve. The script reports
// the largest pole radius and the level at two frequencies for each rate, and the rates are then
// compared with 44100 Hz.
TEST_F(IIRFilterTest, EqualLoudnessTablesAreStableAndAgreeAcrossRates)
{
    ASSERT_TRUE(dsptest::toolInstalled("/usr/bin/python3", "python3-scipy"));
    // Must contain 44100, the reference row; the number of entries is repeated in the row count
    // checked below.
    const int rates[] = { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000 };
    juce::String lines;
    for (int rate : rates)
    {
        // Constructed without an order: the design has to fill in 10 itself.
        qdp::IIRFilterDesc desc(qdp::iirEqualLoudnessYuleWalker, rate);
        ASSERT_TRUE(qdp::IIRFilterFactory::design(factory(), desc)) << rate;
        EXPECT_EQ(desc.order, 10);
        // Order 10 needs 11 numerator and 11 denominator coefficients, which the script takes as
        // v[1:12] and v[12:23].
        EXPECT_EQ(desc.numTaps, 22);
        // The high-pass has its bookkeeping checked here; its taps do not go to the script.
        qdp::IIRFilterDesc hp(qdp::iirEqualLoudnessHighPass, rate);
        ASSERT_TRUE(qdp::IIRFilterFactory::design(factory(), hp)) << rate;
        EXPECT_TRUE(hp.useBiquads);
        EXPECT_EQ(hp.numBiquads, 1);
        lines << rate;
        for (int t = 0; t < 22; ++t)
            lines << " " << juce::String(desc.taps[t], 17);
        lines << "\n";
    }
    dsptest::TempFolder temp;
    ASSERT_TRUE(temp.file("yule.txt").replaceWithText(lines));
    // Prints the rate, the largest pole radius and the levels in dB at 1 and 3 kHz. Both
    // frequencies lie below 4 kHz, half of the lowest rate, so they exist at all the rates listed.
    ASSERT_TRUE(temp.file("yule.py").replaceWithText(R"PY(
import sys
import numpy as np
from scipy import signal
for line in open(sys.argv[1]):
    v = [float(x) for x in line.split()]
    fs, b, a = v[0], v[1:12], v[12:23]
    _, h = signal.freqz(b, a, [1000.0, 3000.0], fs=fs)
    print(int(fs), max(abs(np.roots(a))), *(20 * np.log10(abs(h))))
)PY"));
    const auto result = dsptest::runTool(
        { "/usr/bin/python3", temp.file("yule.py").getFullPathName(), temp.file("yule.txt").getFullPathName() });
    ASSERT_EQ(result.exitCode, 0) << result.output;
    juce::StringArray rows;
    rows.addLines(result.output.trim());
    ASSERT_EQ(rows.size(), 12);
    // The 44100 row comes eighth, after rows that need it for comparison. The first loop therefore
    // keeps the parsed rows and picks out the reference, and the second one compares.
    double ref1k = 0, ref3k = 0;
    std::vector<juce::StringArray> parsed;
    for (const auto& row : rows)
    {
        juce::StringArray v;
        v.addTokens(row, " ", "");
        parsed.push_back(v);
        // Matches as text because the script prints the rate as an integer, without a decimal
        // point.
        if (v[0] == "44100")
        {
            ref1k = v[2].getDoubleValue();
            ref3k = v[3].getDoubleValue();
        }
    }
    // One target curve for every rate: a wrong coefficient moves the response by far more.
    for (const auto& v : parsed)
    {
        // Stability needs the poles inside the unit circle, a radius below 1; the limit of 0.99
        // also keeps them a little away from it.
        EXPECT_LT(v[1].getDoubleValue(), 0.99) << "poles of the " << v[0] << " Hz section";
        EXPECT_NEAR(v[2].getDoubleValue(), ref1k, 2.0) << v[0] << " Hz at 1 kHz";
        EXPECT_NEAR(v[3].getDoubleValue(), ref3k, 1.0) << v[0] << " Hz at 3 kHz";
    }
}

// Checks that the design hands out the tabulated coefficients for each rate and mode, and what it
// does for a rate outside the table.
TEST_F(IIRFilterTest, RiaaRowsMatchTheTable)
{
    struct Row
    {
        double rate;
        // Numerator b0, b1, b2. The denominators depend on the mode alone and are written out in
        // the loop below.
        double playback[3];
        double recording[3];
    };
    const Row rows[] = {
        { 8000,
          { 0.5009323156843, -0.1849584046286, -0.2621026251396 },
          { 1.996277678021, -3.454069575969, 1.461517270098 } },
        { 11025,
          { 0.3743748953856, -0.1382298191103, -0.195884034219 },
          { 2.671119277296, -4.621717675388, 1.955583132167 } },
        { 16000,
          { 0.2818945719821, -0.1040834633239, -0.1474955897549 },
          { 3.54742552497, -6.137951004373, 2.597145540529 } },
        { 22050,
          { 0.2818945719821, -0.1040834633239, -0.1474955897549 },
          { 3.54742552497, -6.137951004373, 2.597145540529 } },
        { 32000,
          { 0.1947949715718, -0.07192382292684, -0.1019224989373 },
          { 5.13360274103, -8.882442176321, 3.758419555777 } },
        { 44100,
          { 0.1718357476269, -0.0634466269077, -0.08990955291894 },
          { 5.819510863197, -10.06923818309, 4.260587454204 } },
        { 48000,
          { 0.1663632703638, -0.06142603324216, -0.08704619072061 },
          { 6.010942185814, -10.40046319984, 4.400738389679 } },
        { 64000,
          { 0.1480445463426, -0.05466224128122, -0.0774612917136 },
          { 6.75472366058, -11.68739486844, 4.945276598224 } },
        { 88200,
          { 0.1266541130703, -0.04676428722936, -0.06626918344267 },
          { 7.895519346026, -13.66126238842, 5.780477339228 } },
        { 96000,
          { 0.1207880121105, -0.04459835654186, -0.06319986566711 },
          { 8.278967279343, -14.32472511959, 6.06120771201 } },
        { 192000,
          { 0.07451436300135, -0.027512814149, -0.03898812183155 },
          { 13.42023147916, -23.22042357382, 9.825236384419 } },
    };
    for (const Row& row : rows)
    {
        for (int mode : { 1, 0 })
        {
            // A new descriptor for each mode, so taps of the previous design cannot make a failed
            // one look right.
            qdp::RiaaFilterDesc desc(qdp::iirRiaa, row.rate);
            desc.mode = mode;
            ASSERT_TRUE(qdp::IIRFilterFactory::design(factory(), desc));
            const double* b = mode == 1 ? row.playback : row.recording;
            const double a1 = mode == 1 ? -1.730255071225 : -0.369228334522;
            const double a2 = mode == 1 ? 0.732121230523 : -0.523229619917;
            // The layout of one section: b0, b1, b2, a0, a1, a2, with a0 equal to 1.
            const double expected[6] = { b[0], b[1], b[2], 1.0, a1, a2 };
            // Compared exactly: the taps are expected to be the table's own values, and a
            // coefficient recomputed with a different rounding would fail.
            for (int t = 0; t < 6; ++t)
                EXPECT_EQ(desc.taps[t], expected[t]) << row.rate << " mode " << mode << " tap " << t;
            EXPECT_EQ(desc.order, 2);
            EXPECT_EQ(desc.numTaps, 6);
        }
    }
    // Unsupported rate: six zero taps, reported as a failed design.
    qdp::RiaaFilterDesc odd(qdp::iirRiaa, 12000.0);
    EXPECT_FALSE(qdp::IIRFilterFactory::design(factory(), odd));
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(odd.taps[t], 0.0);
}

// Each refusal returns false, but the descriptor is treated differently: an unknown kind gets
// order -1 and a cleared first tap, while the loudness design at an unsupported rate leaves the
// tap alone.
TEST_F(IIRFilterTest, DesignRefusesUnknownKindsRatesAndMissingParameters)
{
    // One past the highest kind used in these tests, 11, and one below the lowest, 0.
    for (int type : { 12, -1 })
    {
        qdp::IIRFilterDesc desc(type, 44100.0, 2);
        // A value other than zero, so that the check below proves the tap was cleared and not
        // merely zero from the start.
        desc.taps[0] = 5.0;
        EXPECT_FALSE(qdp::IIRFilterFactory::design(factory(), desc));
        EXPECT_EQ(desc.order, -1);
        EXPECT_EQ(desc.taps[0], 0.0);
    }
    qdp::IIRFilterDesc loud(qdp::iirEqualLoudnessYuleWalker, 50000.0, 10);
    loud.taps[0] = 3.0;
    EXPECT_FALSE(qdp::IIRFilterFactory::design(factory(), loud));
    EXPECT_EQ(loud.taps[0], 3.0);                          // left as it was
    qdp::IIRFilterDesc plain(qdp::iirPeaking, 44100.0, 2); // no frequency, q or gain
    EXPECT_FALSE(qdp::IIRFilterFactory::design(factory(), plain));
    qdp::IIRPeakingDesc silentGain(qdp::iirPeaking, 44100.0, 2);
    silentGain.gain = 0.0; // A = 0 would divide by zero
    EXPECT_FALSE(qdp::IIRFilterFactory::design(factory(), silentGain));
    qdp::IIRBandCutDesc tooHigh(qdp::iirButterworthLowPass, 44100.0, 4);
    // Above half the sample rate, 22050 Hz, where the bilinear transform has no corner to offer.
    tooHigh.frequency = 30000.0;
    EXPECT_FALSE(qdp::IIRFilterFactory::design(factory(), tooHigh));
}

TEST_F(IIRFilterTest, DesignBookkeepingPerKind)
{
    // A band-pass is built from whole two-pole sections, so order 3 is rounded up to 4, which
    // makes 4 / 2 = 2 sections.
    qdp::IIRBandPassDesc band(qdp::iirBandPass, 44100.0, 3, true);
    band.frequency = 1000.0;
    ASSERT_TRUE(qdp::IIRFilterFactory::design(factory(), band));
    EXPECT_EQ(band.order, 4);
    EXPECT_EQ(band.numBiquads, 2);

    // The Butterworth high-pass keeps the requested 3, and its section count is rounded down: 3 /
    // 2 = 1.
    qdp::IIRBandCutDesc high(qdp::iirButterworthHighPass, 44100.0, 3, true);
    high.frequency = 100.0;
    ASSERT_TRUE(qdp::IIRFilterFactory::design(factory(), high));
    EXPECT_EQ(high.order, 3);
    EXPECT_EQ(high.numBiquads, 1);

    qdp::IIRBandCutDesc low(qdp::iirButterworthLowPass, 48000.0, 5);
    low.frequency = 2000.0;
    ASSERT_TRUE(qdp::IIRFilterFactory::design(factory(), low));
    EXPECT_EQ(low.order, 5); // the requested order, not always 2
    // Order 5 takes two second-order sections and a first-order one; the latter also occupies six
    // taps, hence 3 * 6 = 18.
    EXPECT_EQ(low.numBiquads, 3);
    EXPECT_EQ(low.numTaps, 18);
    // A section count above zero does not imply this flag: it marks a cascade of identical
    // sections, whereas these three differ.
    EXPECT_FALSE(low.useBiquads);

    // Kinds 4 to 7 design frequencies below 2 Hz as 2 Hz.
    qdp::IIRPeakingDesc at1(qdp::iirPeaking, 44100.0, 2), at2(qdp::iirPeaking, 44100.0, 2);
    at1.frequency = 1.0;
    at2.frequency = 2.0;
    at1.gain = at2.gain = 2.0;
    ASSERT_TRUE(qdp::IIRFilterFactory::design(factory(), at1));
    ASSERT_TRUE(qdp::IIRFilterFactory::design(factory(), at2));
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(at1.taps[t], at2.taps[t]);
}

// Two filters that must leave the signal alone for different reasons: one whose numerator equals
// its denominator, and one without a section.
TEST_F(IIRFilterTest, UnityPeakingPassesAndOrderOneCookbookHasNoSection)
{
    std::vector<float> input(512);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)));

    qdp::IIRPeakingDesc unity(qdp::iirPeaking, 44100.0, 2);
    unity.frequency = 1000.0;
    unity.gain = 1.0;
    // No separate design call: create designs from the descriptor it is given.
    qdp::IIRFilter* f = qdp::IIRFilterFactory::create(factory(), &unity);
    std::vector<float> x = input;
    f->process(x.data(), static_cast<int32_t>(x.size()));
    // The section still computes in float, so its output may differ from the input by rounding;
    // the filter without sections below has to match exactly.
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(x[i], input[i], 1e-6);
    qdp::IIRFilterFactory::destroy(factory(), f);
    EXPECT_EQ(f, nullptr);
    qdp::IIRFilterFactory::destroy(factory(), f); // null: nothing

    // Cookbook kinds get order / 2 sections, and 1 / 2 is 0 in integers.
    qdp::IIRResoFilterDesc firstOrder(qdp::iirLowPass, 44100.0, 1);
    firstOrder.frequency = 500.0;
    // The cast holds because SetUp selected the generic backend; the base type is what create
    // returns.
    auto* g = static_cast<qdp::IIRFilterGeneric*>(qdp::IIRFilterFactory::create(factory(), &firstOrder));
    EXPECT_EQ(g->getNumSections(), 0);
    x = input;
    g->process(x.data(), static_cast<int32_t>(x.size()));
    EXPECT_EQ(x, input);
    // destroy takes a reference to a base pointer, to which g cannot bind, so it needs this
    // variable. g itself is not cleared and must not be used afterwards.
    qdp::IIRFilter* base = g;
    qdp::IIRFilterFactory::destroy(factory(), base);
}

// Follows one filter through bypass, a redesign, a failed design and a reset. The steps depend on
// each other: the memory charged by the first block is what the later checks look for.
TEST_F(IIRFilterTest, BypassAndReinitKeepTheMemory)
{
    qdp::IIRResoFilterDesc desc(qdp::iirLowPass, 44100.0, 2);
    desc.frequency = 200.0;
    desc.q = 0.7;
    qdp::IIRFilter* f = qdp::IIRFilterFactory::create(factory(), &desc);
    // A constant input charges the low-pass until its output is close to 1; a filter starting from
    // zero would give a first sample below 0.01, so kept and lost memory are easy to tell apart.
    std::vector<float> ones(256, 1.0f);
    f->process(ones.data(), 256);
    const float settledish = ones[255];

    f->setBypassed(true);
    std::vector<float> block(64, 1.0f);
    f->process(block.data(), 64);
    EXPECT_EQ(block, std::vector<float>(64, 1.0f));
    f->setBypassed(false);

    // A redesign with the same structure continues from the memory: no restart from zero.
    desc.frequency = 210.0;
    ASSERT_TRUE(qdp::IIRFilterFactory::design(factory(), desc));
    qdp::IIRFilterFactory::init(factory(), f, desc);
    float next = 1.0f;
    f->process(&next, 1);
    EXPECT_GT(next, settledish * 0.9f);

    // A failed design (zero taps) leaves the running filter as it was, not full of NaN.
    qdp::IIRFilterDesc broken(qdp::iirLowPass, 44100.0, 2);
    // Six taps are announced as if one section had been designed, although none was, so init has
    // to notice the zero coefficients itself.
    broken.numTaps = 6;
    f->init(broken);
    float after = 1.0f;
    f->process(&after, 1);
    EXPECT_TRUE(std::isfinite(after));
    // Close to the settled level, which shows that both the old coefficients and the memory
    // survived.
    EXPECT_GT(after, 0.5f);

    // Clears the memory but keeps the coefficients: the next output is the first numerator tap
    // alone, which is tiny for a corner this low.
    f->reset();
    float fresh = 1.0f;
    f->process(&fresh, 1);
    EXPECT_LT(fresh, 0.01f);
    qdp::IIRFilterFactory::destroy(factory(), f);
}

TEST_F(IIRFilterTest, DirectFormFirstOrderRunsLikeTheSectionForm)
{
    // A first-order low-pass in the four-tap direct-form layout against the same filter as a
    // first-order section of the factory's Butterworth design.
    qdp::IIRBandCutDesc section(qdp::iirButterworthLowPass, 44100.0, 1);
    section.frequency = 1500.0;
    ASSERT_TRUE(qdp::IIRFilterFactory::design(factory(), section));
    qdp::IIRFilterDesc direct(qdp::iirButterworthLowPass, 44100.0, 1);
    // Direct form stores order + 1 numerator taps, then order + 1 denominator taps: b0, b1, a0, a1
    // here.
    direct.numTaps = 4;
    direct.taps[0] = section.taps[0] * 3.0; // unnormalised: a0 = 3
    direct.taps[1] = section.taps[1] * 3.0;
    direct.taps[2] = 3.0;
    // Index 4, because a section holds b0, b1, b2, a0, a1, a2 and its a1 follows the unused b2 and
    // a0.
    direct.taps[3] = section.taps[4] * 3.0;

    qdp::IIRFilterGeneric a, b;
    a.init(section);
    b.init(direct);
    EXPECT_TRUE(b.isDirectForm());
    std::vector<float> x(300), y;
    // A square wave of 40 samples per period: its jumps excite high frequencies and its flat parts
    // let the low-pass settle.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (i / 20) % 2 == 0 ? 0.8f : -0.8f;
    y = x;
    a.process(x.data(), 300);
    b.process(y.data(), 300);
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(x[i], y[i], 1e-6) << i;

    // A copy shares the taps and structure but starts with fresh memory.
    qdp::IIRFilterGeneric copy(b);
    float one = 1.0f, two = 1.0f;
    copy.process(&one, 1);
    qdp::IIRFilterGeneric freshFilter;
    freshFilter.init(direct);
    freshFilter.process(&two, 1);
    EXPECT_EQ(one, two);
}

// Two filters side by side give the samples each gives alone, block after block, whatever their
// structures: cascades of one or several shared sections, Butterworth sections of their own (odd
// orders end in a first-order one), direct form, bypassed or uninitialised filters, and pairs of
// unequal cascades.
TEST_F(IIRFilterTest, TwoFiltersSideBySideGiveTheSamplesOfEachAlone)
{
    struct Design
    {
        int kind, order;
        double frequency, q, gain;
        // Defaulted, so that the designs below can be listed with five values and changed
        // afterwards.
        bool bypassed = false, initialised = true;
    };
    const auto designed = [](const Design& d) {
        auto desc = makeDesc({ d.kind, 48000.0, d.frequency, d.q, d.gain, d.order, false });
        // EXPECT and not ASSERT, since ASSERT returns without a value and this lambda returns the
        // descriptor.
        EXPECT_TRUE(qdp::IIRFilterFactory::design(qdp::Library::getInstance()->getIIRFilters(), *desc));
        return desc;
    };
    const Design lowPass { qdp::iirLowPass, 2, 900.0, 3.1623, 0.0 };
    const Design highPass { qdp::iirHighPass, 2, 120.0, 0.7, 0.0 };
    const Design peaking { qdp::iirPeaking, 2, 2500.0, 1.2, 2.0 };
    const Design twoSections { qdp::iirLowPass, 4, 4000.0, 0.9, 0.0 };
    const Design butterworthOdd { qdp::iirButterworthLowPass, 5, 3000.0, 0.0, 0.0 };
    const Design butterworthEven { qdp::iirButterworthHighPass, 4, 200.0, 0.0, 0.0 };
    const Design direct { qdp::iirEqualLoudnessYuleWalker, 10, 0.0, 0.0, 0.0 };
    Design bypassed = peaking;
    bypassed.bypassed = true;
    Design uninitialised = lowPass;
    uninitialised.initialised = false;
    // Unequal cascades appear in both orders, because either the first or the second filter can be
    // the longer one.
    const std::vector<std::pair<Design, Design>> pairs = {
        { lowPass, highPass },
        { peaking, peaking },
        { twoSections, lowPass },
        { lowPass, twoSections },
        { butterworthOdd, butterworthEven },
        { butterworthEven, twoSections },
        { direct, lowPass },
        { highPass, direct },
        { bypassed, lowPass },
        { lowPass, uninitialised },
    };
    for (size_t p = 0; p < pairs.size(); ++p)
    {
        // Two sets with the same set-up: each starts from equal memory, and one runs separately
        // while the other runs as a pair. A filter skipped below stays uninitialised.
        qdp::IIRFilterGeneric alone[2], beside[2];
        const Design* designs[2] = { &pairs[p].first, &pairs[p].second };
        for (int k = 0; k < 2; ++k)
        {
            if (designs[k]->initialised)
            {
                const auto desc = designed(*designs[k]);
                alone[k].init(*desc);
                beside[k].init(*desc);
                ASSERT_EQ(alone[k].isDirectForm(), desc->type == qdp::iirEqualLoudnessYuleWalker) << "pair " << p;
            }
            alone[k].setBypassed(designs[k]->bypassed);
            beside[k].setBypassed(designs[k]->bypassed);
        }
        juce::Random random(7 + (int) p);
        for (int block = 0; block < 4; ++block)
        {
            // The third block is a single sample, which checks very short blocks and that the
            // fourth carries on from the right memory.
            const int n = block == 2 ? 1 : 256;
            std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
            {
                a[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
                b[(size_t) i] = 0.5f * std::sin(0.01f * (float) (block * 256 + i));
            }
            // Copied before processing, since the filters overwrite their buffers.
            auto a2 = a, b2 = b;
            alone[0].process(a.data(), n);
            alone[1].process(b.data(), n);
            beside[0].processBeside(beside[1], a2.data(), b2.data(), n);
            // Exact equality: the paired path must round as the single one does, so even
            // reordering its arithmetic can fail here.
            ASSERT_EQ(a, a2) << "pair " << p << ", block " << block << ", first filter";
            ASSERT_EQ(b, b2) << "pair " << p << ", block " << block << ", second filter";
        }
    }
}

// Covers creation without a descriptor and creation without a backend. The second part shuts the
// shared library down, so it has to come last and be undone.
TEST_F(IIRFilterTest, CreateNeedsASelectedBackend)
{
    qdp::IIRFilter* f = nullptr;
    // Stores the new filter in f as well as returning it. No descriptor is given, so it exists but
    // is uninitialised.
    EXPECT_NE(qdp::IIRFilterFactory::createIfNeeded(factory(), f), nullptr);
    EXPECT_FALSE(f->isInitialised());
    qdp::IIRFilter* same = f;
    EXPECT_EQ(qdp::IIRFilterFactory::createIfNeeded(factory(), f), same);
    qdp::IIRFilterFactory::destroy(factory(), f);

    // Taken before the shutdown, so the create call below does not go through getInstance again.
    qdp::Library::IIRFilters& facade = factory();
    qdp::shutdown();
    EXPECT_EQ(qdp::IIRFilterFactory::create(facade, nullptr), nullptr);
    // Puts the backend back for whatever runs next in this process.
    dsptest::useGenericBackend();
}
} // namespace
