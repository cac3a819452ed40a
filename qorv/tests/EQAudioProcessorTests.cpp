/*
 * Compares the equaliser's filters with an independent reference and checks how settings reach a
 * running processor. For the response tests, an impulse goes through the processor, its output is
 * transformed at a fixed list of frequencies, and the same filter chain is computed by a Python
 * script run as a child process; both results are then compared as complex numbers. The other
 * tests cover knob mapping, presets, change messages and swaps during processing. Setters are
 * called from the test thread, and tests that depend on messages pump the loop. The response tests
 * need Python 3 with numpy and scipy.
 */
#include "qorv/processors/EQAudioProcessor.h"
#include "qorv/tests/QorvTestSupport.h"
#include "tests/AllocationGuard.h"
#include "tests/ThreadJoiner.h"

#include <atomic>
#include <complex>
#include <thread>

namespace qorv
{
namespace
{
// The reference: RBJ cookbook biquads written out here and evaluated by scipy.signal.freqz, so the
// expected responses owe nothing to our filter design code. Input (argv[1], JSON): fs, freqs and
// paths; each path is a weight and a list of sections [kind, f0, Q, linear gain, repeat], chained
// in series; the paths are summed. Output: one "re im" line per frequency.
constexpr const char* referenceScript = R"PY(
import json, sys
import numpy as np
from scipy.signal import freqz

job = json.loads(sys.argv[1])
fs = float(job["fs"])
freqs = np.array(job["freqs"], dtype=float)

def biquad(kind, f0, q, gain):
    A = np.sqrt(gain)                      # gain is linear amplitude: A = 10^(dB/40)
    w0 = 2.0 * np.pi * f0 / fs
    cw, sw = np.cos(w0), np.sin(w0)
    alpha = sw / (2.0 * q)
    if kind == "peak":
        b = [1 + alpha * A, -2 * cw, 1 - alpha * A]
        a = [1 + alpha / A, -2 * cw, 1 - alpha / A]
    elif kind == "lowshelf":
        s = 2 * np.sqrt(A) * alpha
        b = [A * ((A + 1) - (A - 1) * cw + s), 2 * A * ((A - 1) - (A + 1) * cw), A * ((A + 1) - (A - 1) * cw - s)]
        a = [(A + 1) + (A - 1) * cw + s, -2 * ((A - 1) + (A + 1) * cw), (A + 1) + (A - 1) * cw - s]
    elif kind == "highshelf":
        s = 2 * np.sqrt(A) * alpha
        b = [A * ((A + 1) + (A - 1) * cw + s), -2 * A * ((A - 1) + (A + 1) * cw), A * ((A + 1) + (A - 1) * cw - s)]
        a = [(A + 1) - (A - 1) * cw + s, 2 * ((A - 1) - (A + 1) * cw), (A + 1) - (A - 1) * cw - s]
    elif kind == "lowpass":
        b = [(1 - cw) / 2, 1 - cw, (1 - cw) / 2]
        a = [1 + alpha, -2 * cw, 1 - alpha]
    elif kind == "highpass":
        b = [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2]
        a = [1 + alpha, -2 * cw, 1 - alpha]
    elif kind == "bandpass":               # constant 0 dB peak gain
        b = [alpha, 0.0, -alpha]
        a = [1 + alpha, -2 * cw, 1 - alpha]
    else:
        raise SystemExit("unknown kind " + kind)
    return b, a

total = np.zeros(len(freqs), dtype=complex)
for path in job["paths"]:
    h = np.ones(len(freqs), dtype=complex)
    for kind, f0, q, gain, repeat in path["sections"]:
        b, a = biquad(kind, f0, q, gain)
        _, hs = freqz(b, a, worN=freqs, fs=fs)
        h *= hs ** int(repeat)
    total += path["weight"] * h
for v in total:
    print("%.15g %.15g" % (v.real, v.imag))
)PY";

// The script and responseOf both walk this list in order, so results are matched by index alone.
// The top value must stay below half of the lowest rate tested, 22050 Hz at 44.1 kHz.
const std::vector<double> probeFrequencies { 20,   45,   90,   150,  200,  300,  500,   800,   1200,
                                             2000, 3000, 4000, 5000, 6500, 8000, 11000, 15000, 19000 };

using Response = std::vector<std::complex<double>>;

// Writes the script to a temporary file, passes the job as a JSON argument and parses one complex
// number per output line. A failed run is reported here but does not stop the caller; the shorter
// result then fails the size check in expectSameResponse.
Response referenceResponse(const juce::var& job)
{
    auto script = juce::File::createTempFile(".py");
    script.replaceWithText(referenceScript);
    juce::String output;
    const bool ok =
        test::runCommand({ "/usr/bin/python3", script.getFullPathName(), juce::JSON::toString(job, true) }, &output);
    // Deleted before the checks, so the file does not stay behind when the run has failed.
    script.deleteFile();
    EXPECT_TRUE(ok) << output;
    Response r;
    for (const auto& line : juce::StringArray::fromLines(output.trim()))
    {
        auto parts = juce::StringArray::fromTokens(line, " ", "");
        // Lines that are not two tokens, such as error text, are skipped; the size check below
        // then reports the missing values together with the raw output.
        if (parts.size() == 2)
            r.emplace_back(parts[0].getDoubleValue(), parts[1].getDoubleValue());
    }
    EXPECT_EQ(r.size(), probeFrequencies.size()) << output;
    return r;
}

// The element order must match the way the script unpacks a section. A repeat of 2 squares the
// section's response, which equals running the same filter twice in series.
juce::var section(const char* kind, double f0, double q, double gain, int repeat = 1)
{
    return juce::Array<juce::var> { kind, f0, q, gain, repeat };
}

// Builds the script's input. Sections within a path multiply and paths add up with their weights,
// so a plain equaliser needs one path and a band splitter one for each band that is still heard.
juce::var makeJob(double fs, const std::vector<std::pair<double, juce::Array<juce::var>>>& paths)
{
    auto* job = new juce::DynamicObject();
    job->setProperty("fs", fs);
    juce::Array<juce::var> freqs;
    for (double f : probeFrequencies)
        freqs.add(f);
    job->setProperty("freqs", freqs);
    juce::Array<juce::var> list;
    for (const auto& [weight, sections] : paths)
    {
        // DynamicObject is reference counted: the var made from this pointer keeps the object
        // alive, and nothing here deletes it.
        auto* path = new juce::DynamicObject();
        path->setProperty("weight", weight);
        path->setProperty("sections", sections);
        list.add(juce::var(path));
    }
    job->setProperty("paths", list);
    return juce::var(job);
}

// The response of an impulse response at the probe frequencies (its discrete-time Fourier transform).
Response responseOf(const std::vector<float>& h, double fs)
{
    Response r;
    for (double f : probeFrequencies)
    {
        std::complex<double> sum = 0.0;
        // The phase step per sample at frequency f. Evaluating the sum directly allows frequencies
        // that would not fall on an FFT bin.
        const double w = -2.0 * juce::MathConstants<double>::pi * f / fs;
        for (size_t n = 0; n < h.size(); ++n)
            sum += static_cast<double>(h[n]) * std::polar(1.0, w * static_cast<double>(n));
        r.push_back(sum);
    }
    return r;
}

// Runs an impulse through a prepared processor in blocks; the audio-thread rule holds throughout.
std::vector<float> impulseResponse(juce::AudioProcessor& p, int channels, int length, int blockSize)
{
    std::vector<float> h;
    // Reserved before the check starts, so push_back does not allocate inside it. The extra block
    // covers a length that is not a multiple of the block size: 1000 samples in blocks of 512
    // produce 1024.
    h.reserve(static_cast<size_t>(length + blockSize));
    juce::AudioBuffer<float> buffer(channels, blockSize);
    juce::MidiBuffer midi;
    tarvelion::test::ScopedAudioThreadCheck check("eq impulse");
    for (int start = 0; start < length; start += blockSize)
    {
        // processBlock works in place, so the buffer holds the last output and must be cleared
        // before it serves as input again. Only the first block gets the impulse.
        buffer.clear();
        for (int c = 0; c < channels; ++c)
            buffer.getWritePointer(c)[0] = start == 0 ? 1.0f : 0.0f;
        p.processBlock(buffer, midi);
        for (int c = 1; c < channels; ++c) // every channel runs the same filters
            for (int i = 0; i < blockSize; ++i)
                if (buffer.getSample(c, i) != buffer.getSample(0, i))
                {
                    ADD_FAILURE() << "channel " << c << " differs at " << start + i;
                    return h;
                }
        for (int i = 0; i < blockSize; ++i)
            h.push_back(buffer.getSample(0, i));
    }
    return h;
}

// Applies two limits. The complex difference also catches phase errors and grows with the
// reference above 1: for a magnitude of 4 it may reach 0.0008. The decibel limit catches relative
// errors in quiet regions, which the first one would let through.
void expectSameResponse(const Response& ours, const Response& reference, const char* what)
{
    ASSERT_EQ(ours.size(), reference.size());
    for (size_t i = 0; i < ours.size(); ++i)
    {
        const double ref = std::abs(reference[i]);
        EXPECT_NEAR(std::abs(ours[i] - reference[i]), 0.0, 2e-4 * juce::jmax(1.0, ref))
            << what << " at " << probeFrequencies[i] << " Hz: ours " << ours[i] << " reference " << reference[i];
        // Below a magnitude of 0.001 (-60 dB) tiny absolute errors become large in decibels, so
        // only the first limit applies there.
        if (ref > 1e-3)
        {
            EXPECT_NEAR(20.0 * std::log10(std::abs(ours[i]) / ref), 0.0, 0.01)
                << what << " at " << probeFrequencies[i] << " Hz";
        }
    }
}

// The knob laws of the classic preset, restated for the reference: low knob (0, 1, 1.4), mid and
// high knobs 2x; the shelf and peak gain is the square of that, floored at 0.1 squared.
double classicLowGain(double x) { return x < 0.5 ? x * 2.0 : 1.0 + (x - 0.5) * 2.0 * 0.4; }
// A mid knob at 0.02 gives 0.04, which is under the floor and yields 0.01. A low knob at 0.9 gives
// 1.32 and so about 1.742.
double classicShapedGain(double g) { return g <= 0.1 ? 0.01 : g * g; }

struct ClassicCase
{
    double fs;
    float low, mid, high;
};

// An empty fixture that only carries the parameter, so the same test body runs once for each rate
// and knob setting.
class EQAudioProcessorClassicResponse : public ::testing::TestWithParam<ClassicCase>
{
};

TEST_P(EQAudioProcessorClassicResponse, MatchesTheCookbookBiquadsAtThePreparedRate)
{
    const auto c = GetParam();
    EQAudioProcessor eq(2);
    eq.setLowGainNormalised(c.low);
    eq.setMidGainNormalised(c.mid);
    eq.setHighGainNormalised(c.high);
    eq.prepareToPlay(c.fs, 512);
    EXPECT_EQ(eq.getDesignSampleRate(), c.fs);

    // The transform sees only these 16384 samples, so the filters must have died away by then; a
    // shorter run would cut off the tail and show up as an error at low frequencies.
    const auto h = impulseResponse(eq, 2, 16384, 512);
    // Written as a float and then widened, because 0.9999f and the double 0.9999 are slightly
    // different numbers.
    const double q = static_cast<double>(0.9999f);
    const auto reference =
        referenceResponse(makeJob(c.fs, { { 1.0,
                                            { section("lowshelf", 200.0, q, classicShapedGain(classicLowGain(c.low))),
                                              section("peak", 2000.0, q, classicShapedGain(2.0 * c.mid)),
                                              section("highshelf", 5000.0, q, classicShapedGain(2.0 * c.high)) } } }));
    expectSameResponse(responseOf(h, c.fs), reference, "classic");
}

// The first two cases differ only in sample rate, which exposes filters designed for a fixed rate.
// The others reach the gain floor, with mid at 0.02 in one and low at 0 in the other.
INSTANTIATE_TEST_SUITE_P(Knobs, EQAudioProcessorClassicResponse,
                         ::testing::Values(ClassicCase { 44100.0, 0.25f, 0.8f, 0.3f },
                                           ClassicCase { 48000.0, 0.25f, 0.8f, 0.3f },
                                           ClassicCase { 48000.0, 0.9f, 0.02f, 0.75f },
                                           ClassicCase { 44100.0, 0.0f, 1.0f, 0.6f }),
                         [](const auto& info) {
                             const auto& c = info.param;
                             // Test names may not contain a decimal point, so knob positions
                             // appear as whole percentages: 0.25 becomes low25.
                             auto percent = [](float v) { return std::to_string(juce::roundToInt(v * 100.0f)); };
                             return "fs" + std::to_string(juce::roundToInt(c.fs)) + "_low" + percent(c.low) + "_mid"
                                    + percent(c.mid) + "_high" + percent(c.high);
                         });

TEST(EQAudioProcessor, KnobsAtTheMiddleAreUnityInEveryPreset)
{
    for (int index = 0; index < EQAudioProcessor::getNumPresets(); ++index)
    {
        auto p = EQAudioProcessor::createPreset(index);
        EXPECT_EQ(p->mapLowGain(0.5f), 1.0f) << index;
        EXPECT_EQ(p->mapMidGain(0.5f), 1.0f) << index;
        EXPECT_EQ(p->mapHighGain(0.5f), 1.0f) << index;
        EXPECT_FLOAT_EQ(p->unmapMidGain(p->mapMidGain(0.3f)), 0.3f) << index;
    }

    // The classic preset's filters at unity pass an impulse unchanged.
    EQAudioProcessor eq(2);
    eq.setLowGainNormalised(0.5f);
    eq.setMidGainNormalised(0.5f);
    eq.setHighGainNormalised(0.5f);
    eq.prepareToPlay(48000.0, 256);
    // At unity each section's numerator equals its denominator, so the impulse must come out as 1
    // followed by zeros.
    const auto h = impulseResponse(eq, 2, 1024, 256);
    EXPECT_NEAR(h[0], 1.0f, 1e-6);
    for (size_t i = 1; i < h.size(); ++i)
        ASSERT_NEAR(h[i], 0.0f, 1e-6) << i;
}

TEST(EQAudioProcessor, KnobAtZeroShapesEachPresetsFloor)
{
    struct Case
    {
        int preset;
        double shaped; // the band descriptor's gain with every knob at 0
    };
    // The comparison below is exact, so the expected gains are computed in float and then widened;
    // 0.01 written as a double would not match 0.1f * 0.1f.
    const Case cases[] = { { 0, static_cast<double>(0.1f * 0.1f) },
                           { 1, static_cast<double>(0.0501f) },
                           { 2, static_cast<double>(0.0501f) },
                           { 3, 0.0 } };
    for (const auto& c : cases)
    {
        EQAudioProcessor eq(2);
        eq.setPreset(c.preset);
        eq.setLowGainNormalised(0.0f);
        eq.setMidGainNormalised(0.0f);
        eq.setHighGainNormalised(0.0f);
        eq.prepareToPlay(44100.0, 64);
        auto* active = eq.getActivePresetForTesting();
        for (int band = 0; band < 3; ++band)
            EXPECT_EQ(active->getBandDescriptor(band)->gain, c.shaped) << c.preset << " band " << band;
        // Turned to its floor, a club band counts as killed (the isolator kills it outright).
        EXPECT_EQ(active->isBandKilled(0), c.preset != 0) << c.preset;
    }
}

TEST(EQAudioProcessor, SetterNotifiesOnceAndPresetNamesAreFixed)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;
    EQAudioProcessor eq(2);
    eq.addChangeListener(&counter);
    eq.setMidGainNormalised(0.7f);
    // Change messages arrive asynchronously through the message loop, so the count can only rise
    // while it is pumped.
    ASSERT_TRUE(test::pumpUntil([&] { return counter.count == 1; }));
    eq.setMidGainNormalised(0.7f);
    // Setting the same value again must send nothing. Pumping for a while gives an unwanted
    // message time to arrive before the count is checked.
    test::pump(60);
    EXPECT_EQ(counter.count, 1);
    eq.removeChangeListener(&counter);

    EXPECT_EQ(EQAudioProcessor::getPresetName(0), "VA zududir");
    EXPECT_EQ(EQAudioProcessor::getPresetName(1), "DJM");
    EXPECT_EQ(EQAudioProcessor::getPresetName(2), "DJM EQ + ISO KILLS");
    EXPECT_EQ(EQAudioProcessor::getPresetName(3), "ISOLATOR");
    // Four presets exist, so index 4 is the first one out of range and gives an empty name.
    EXPECT_TRUE(EQAudioProcessor::getPresetName(4).isEmpty());
    EXPECT_EQ(eq.getName(), "EQGain");
}

TEST(EQAudioProcessor, DjmQFollowsTheGainInDecibels)
{
    DJM2000EQPreset p;
    p.setLowGain(false, 0.0501f); // -26 dB: cut widens the band
    EXPECT_NEAR(p.getBandDescriptor(0)->q, 0.372, 0.001);
    p.setLowGain(false, 2.0f); // +6 dB: boost narrows it
    EXPECT_NEAR(p.getBandDescriptor(0)->q, 0.116, 0.001);
    // At 0 dB a Q proportional to the decibels would be zero, and the filter formulas divide by Q.
    // Unity gain therefore has its own value of exactly 1.
    p.setLowGain(false, 1.0f);
    EXPECT_EQ(p.getBandDescriptor(0)->q, 1.0);
    // The first argument is the kill switch, and it overrides the gain: 1.5 is passed, but the
    // descriptor shows the floor.
    p.setHighGain(true, 1.5f); // a kill is the floor
    EXPECT_EQ(p.getBandDescriptor(2)->gain, static_cast<double>(0.0501f));
    EXPECT_TRUE(p.isBandKilled(2));
    EXPECT_FALSE(p.isBandKilled(3));
    EXPECT_EQ(p.getBandDescriptor(3), nullptr);
}

TEST(EQAudioProcessor, PresetChangesReachTheAudioThreadSafelyWhileItRuns)
{
    EQAudioProcessor eq(2);
    eq.prepareToPlay(48000.0, 128);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    // Plays the part of the audio thread. Buffer, MIDI buffer and random generator are created
    // before the check, so the loop itself has no reason to allocate.
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 128);
        juce::MidiBuffer midi;
        juce::Random random(11);
        // Also proves every replaced preset is deleted on the message thread: no free here.
        tarvelion::test::ScopedAudioThreadCheck check("eq preset swaps");
        while (running.load())
        {
            // Fresh noise in each block keeps the filters busy, so an unstable filter or one with
            // broken state can show up as a non-finite sample.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 128; ++i)
                    buffer.setSample(c, i, random.nextFloat() - 0.5f);
            eq.processBlock(buffer, midi);
            for (int i = 0; i < 128; ++i)
                if (!std::isfinite(buffer.getSample(0, i)))
                    ADD_FAILURE() << "non-finite output";
            blocks.fetch_add(1);
        }
    });
    // A failed ASSERT returns from the test early. The flag has to be cleared before the join, or
    // the audio loop would run on and the join would never end.
    tarvelion::test::ThreadJoiner joinAudio(audio, [&] { running.store(false); });

    juce::Random random(5);
    for (int i = 0; i < 300; ++i)
    {
        // Presets repeat after 4 steps and the kill after 3, so the loop runs through all 12
        // pairings while the gains change at random.
        eq.setPreset(i % 4);
        eq.setLowGainNormalised(random.nextFloat());
        eq.setHighKill(i % 3 == 0);
        eq.setMidGainNormalised(random.nextFloat());
        test::pump(1);
    }
    eq.setPreset(3);
    // Waiting for blocks counted after this point makes sure that some processing began after the
    // last preset change, so the audio side had a chance to take it over.
    const int seen = blocks.load();
    ASSERT_TRUE(test::pumpUntil([&] { return blocks.load() > seen + 3; }));
    running = false;
    audio.join();
    EXPECT_NE(dynamic_cast<DJM2000ISOPreset*>(eq.getActivePresetForTesting()), nullptr);
    // After the swap both sides must point to the same object, not to two equal ones.
    EXPECT_EQ(&eq.getSelectedPreset(), eq.getActivePresetForTesting());
}

TEST(EQAudioProcessor, PresetSelectedBeforePrepareIsDesignedAtThePreparedRate)
{
    EQAudioProcessor eq(1);
    eq.setPreset(1);
    eq.prepareToPlay(96000.0, 64);
    // No preset is selected after this, so the pointer can still be used after the block below.
    auto* active = eq.getActivePresetForTesting();
    ASSERT_NE(dynamic_cast<DJM2000EQPreset*>(active), nullptr);
    for (int band = 0; band < 3; ++band)
        EXPECT_EQ(active->getBandDescriptor(band)->sampleRate, 96000.0);

    // The new frequency is checked only after a block has been processed: 0.1 times 96000 is 9600.
    // The tolerance covers 0.1f being slightly more than a tenth.
    eq.setHighFrequencyNormalised(0.1f); // a tenth of the running rate
    juce::AudioBuffer<float> buffer(1, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    {
        tarvelion::test::ScopedAudioThreadCheck check("eq");
        eq.processBlock(buffer, midi);
    }
    EXPECT_NEAR(active->getBandDescriptor(2)->frequency, 9600.0, 1e-3);
}

TEST(EQAudioProcessor, ClubPresetWithIsolatorKillsRemovesAKilledBandAfterTheEqualiser)
{
    constexpr double fs = 48000.0;
    EQAudioProcessor eq(2);
    eq.setPreset(2);
    eq.setHighGainNormalised(0.0f); // the floor: a narrow-to-wide cut at 12 kHz
    eq.setHighKill(true);
    eq.prepareToPlay(fs, 256);
    // The output of this first run is thrown away; only the second, after the fade, is measured.
    impulseResponse(eq, 2, 1024, 256); // the kill's one-block fade passes on a silent start
    const auto h = impulseResponse(eq, 2, 16384, 256);

    const double floorGain = static_cast<double>(0.0501f);
    // The floor gain is about -26 dB, and times -0.014 that gives a Q of about 0.364.
    const double highQ = 20.0 * std::log10(floorGain) * static_cast<double>(-0.014f);
    const double butterworthQ = 1.0 / std::sqrt(2.0);
    const auto high = section("peak", 12000.0, highQ, floorGain);
    // The equaliser runs before the signal is split, so its high-band peak appears in both paths.
    // The killed high band has no path of its own, which is how it leaves the sum.
    const auto reference = referenceResponse(
        makeJob(fs, { { 1.0, { high, section("lowpass", 250.0, butterworthQ, 1.0, 2) } },
                      { 1.0, { high, section("bandpass", 1200.0, static_cast<double>(0.155f), 1.0, 4) } } }));
    expectSameResponse(responseOf(h, fs), reference, "club with kills");
}

// With isolator kills, a killed band's share of the spectrum leaves the sum; the kill filters are
// designed at the prepared rate.
TEST(EQKillAudioProcessor, SumsTheBandsThatAreNotKilledWithFiltersAtThePreparedRate)
{
    for (double fs : { 44100.0, 48000.0 })
    {
        // Declared before the processor, which receives its address, so the preset is destroyed
        // after it.
        DJM2000EQISOPreset preset;
        preset.setHighGain(true, 1.0f); // kill the high band
        preset.clearBandChanged(2);     // already killed: no fade
        EQKillAudioProcessor kill(2, 3, &preset);
        kill.prepareToPlay(fs, 512);
        EXPECT_EQ(kill.getFilterSampleRate(), fs);

        const auto h = impulseResponse(kill, 2, 16384, 512);
        const double butterworthQ = 1.0 / std::sqrt(2.0);
        // These are the two paths of the club test without the peak section, because this
        // processor applies only the kills. Running it at two rates shows that the filters follow
        // the prepared rate.
        const auto reference = referenceResponse(
            makeJob(fs, { { 1.0, { section("lowpass", 250.0, butterworthQ, 1.0, 2) } },
                          { 1.0, { section("bandpass", 1200.0, static_cast<double>(0.155f), 1.0, 4) } } }));
        expectSameResponse(responseOf(h, fs), reference, fs == 44100.0 ? "kill 44.1" : "kill 48");
    }
}
} // namespace
} // namespace qorv
