#include "dsp/jfx/DelayDsp.h"
#include "dsp/tests/DspRender.h"
#include "dsp/tests/UnitTestSupport.h"
#include "tests/Sanitizers.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace
{
using dsptest::setParameter;

// An impulse of 0.5 on both channels at frame `at`, silence elsewhere.
std::vector<float> impulse(int frames, int at = 0)
{
    std::vector<float> v(static_cast<size_t>(2 * frames), 0.0f);
    v[static_cast<size_t>(2 * at)] = v[static_cast<size_t>(2 * at + 1)] = 0.5f;
    return v;
}

int loudest(const std::vector<float>& x, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs(x[static_cast<size_t>(i)]) > std::abs(x[static_cast<size_t>(best)]))
            best = i;
    return best;
}

TEST(DelayDsp, FiveHundredMillisecondsPutsTheEchoAt22050Samples)
{
    jfx::DelayDsp delay;
    setParameter(delay, "Time", 500.0f);
    setParameter(delay, "Q", 0.0f); // the tone stage fully dry: the echo stays an impulse
    // The impulse comes after the 50 ms in which a new time fades the echo path in.
    const auto out = dsptest::channel(dsptest::renderDsp(delay, impulse(30000, 3000), 2), 2, 0);
    EXPECT_FLOAT_EQ(out[3000], 0.5f) << "the dry impulse";
    EXPECT_EQ(loudest(out, 3100, 30000), 3000 + 22050);
    EXPECT_NEAR(out[3000 + 22050], 0.5f, 1e-6) << "wet gain 1 at a mix of 0.5";
    EXPECT_LT(dsptest::peak(out, 3001, 3000 + 22050), 1e-6);
}

TEST(DelayDsp, MadeReadyAtItsOwnRateItKeepsTheEchoesOnTheirWay)
{
    // Preparing touches the lines' memory; what they hold after processing stays.
    jfx::DelayDsp delay;
    setParameter(delay, "Time", 500.0f);
    setParameter(delay, "Q", 0.0f);
    dsptest::renderDsp(delay, impulse(10000, 3000), 2);
    delay.setSampleRate(44100);
    const auto out = dsptest::channel(dsptest::renderDsp(delay, std::vector<float>(2 * 20000, 0.0f), 2), 2, 0);
    EXPECT_EQ(loudest(out, 0, 20000), 3000 + 22050 - 10000);
    EXPECT_NEAR(out[3000 + 22050 - 10000], 0.5f, 1e-6);
}

long minorFaultsOfThisThread()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

TEST(DelayDsp, ProcessingAtAPreparedRateFaultsInNoneOfItsLines)
{
    // 13 s at 48 kHz writes every page of the 12.8 s lines: about 2,600 faults had they not been
    // made ready when the rate was set.
#if defined(TARVELION_ADDRESS_SANITIZER) || defined(TARVELION_THREAD_SANITIZER)
    GTEST_SKIP() << "the sanitizer's shadow of the lines faults in as processing first reads it";
#endif
    jfx::DelayDsp delay;
    delay.setSampleRate(48000);
    std::vector<float> block(2 * 512, 0.25f);
    delay.process(block.data(), 512);
    const long before = minorFaultsOfThisThread();
    for (int done = 0; done < 13 * 48000; done += 512)
        delay.process(block.data(), 512);
    EXPECT_LT(minorFaultsOfThisThread() - before, 16);
}

TEST(DelayDsp, FeedbackRepeatsTheEchoAndReturnsAfterATimeOfZero)
{
    jfx::DelayDsp delay;
    setParameter(delay, "Q", 0.0f);
    setParameter(delay, "Feedback", 0.5f);
    setParameter(delay, "Time", 0.0f); // no delay: no feedback either
    dsptest::renderDsp(delay, std::vector<float>(2 * 4096, 0.0f), 2);
    setParameter(delay, "Time", 100.0f);
    const auto out = dsptest::channel(dsptest::renderDsp(delay, impulse(20000, 3000), 2), 2, 0);
    const int first = loudest(out, 3100, 9000);
    EXPECT_EQ(first, 3000 + 4410);
    const int second = loudest(out, first + 100, 20000);
    EXPECT_NEAR(second, 3000 + 2 * 4410, 2) << "the feedback came back with the time";
    EXPECT_NEAR(out[static_cast<size_t>(second)] / out[static_cast<size_t>(first)], 0.5, 0.01);
}

TEST(DelayDsp, TimeEnvelopIsReadFromItsParameter)
{
    // "TimeEnvelop" is the glide time of the band-pass mix: with 2 s the mix is still on its way
    // after 100 ms, with 25 ms it has arrived.
    const auto run = [](float envelopeMs) {
        jfx::DelayDsp delay;
        setParameter(delay, "TimeEnvelop", envelopeMs);
        EXPECT_EQ(delay.getParameter(dsptest::parameterIndex(delay, "TimeEnvelop")), envelopeMs);
        delay.suspend();
        delay.resume(); // the ramps take their time at activation
        setParameter(delay, "Time", 1.0f);
        setParameter(delay, "Feedback", 0.0f);
        setParameter(delay, "WetDry", 1.0f);
        setParameter(delay, "BandPassWetDry", 1.0f);
        std::vector<float> in;
        const auto mono = dsptest::programme(1, 44100 / 5, 44100.0);
        for (float x : mono[0])
            in.insert(in.end(), { x, x });
        return dsptest::channel(dsptest::renderDsp(delay, in, 2), 2, 0);
    };
    const auto quick = run(25.0f), slow = run(2000.0f);
    double difference = 0.0;
    for (int i = 4410; i < 8820; ++i)
        difference = std::max(
            difference, std::abs(static_cast<double>(quick[static_cast<size_t>(i)] - slow[static_cast<size_t>(i)])));
    EXPECT_GT(difference, 0.05);
}

TEST(DelayDsp, DeactivatedTheEchoesFadeWhileNoNewInputEnters)
{
    jfx::DelayDsp delay;
    setParameter(delay, "Q", 0.0f);
    setParameter(delay, "Time", 100.0f);
    setParameter(delay, "Feedback", 0.0f);
    setParameter(delay, "WetDry", 1.0f);
    dsptest::renderDsp(delay, std::vector<float>(2 * 4410, 0.0f), 2);
    auto in = impulse(14000, 100);
    in[2 * 8000] = in[2 * 8000 + 1] = 0.5f; // after the suspend
    std::vector<float> out = in;
    delay.process(out.data(), 4410);
    delay.suspend();
    delay.process(out.data() + 2 * 4410, 14000 - 4410);
    const auto left = dsptest::channel(out, 2, 0);
    EXPECT_NEAR(left[100 + 4410], 0.5f, 1e-3) << "the echo already in the loop sounds, at wet gain 1";
    EXPECT_FLOAT_EQ(left[8000], 0.5f) << "the dry signal passes at full level";
    EXPECT_LT(dsptest::peak(left, 8001, 14000), 1e-6) << "no new input enters the loop";
}
} // namespace
