/*
 * Tests the effect base class with a probe effect and a recording wrapper, then the scratch buffer
 * and the tweak poller. The probe notes the state each processed block saw and each state
 * requested, and the wrapper notes each time value handed to it, so most checks compare those
 * records with a traced sequence. Time tweaks follow the effect's own tweaks in the index order,
 * four for each time parameter, which is where the literal indices in these tests come from. Parts
 * that stand for the audio thread run under an allocation check.
 */
#include "fx/base/AsyncTweakPoller.h"
#include "fx/base/Fx.h"
#include "fx/tests/FxTestSupport.h"
#include "tests/AllocationGuard.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

using fxtest::ProbeFx;
using fxtest::RecordingWrapper;

namespace
{
// Runs the effect over the same buffer count times, as a host would with successive blocks. Each
// block gets a new context.
void processBlocks(fx::Fx& effect, juce::AudioBuffer<float>& block, int count)
{
    for (int i = 0; i < count; ++i)
    {
        audio::ProcessContext context { &block };
        effect.process(context);
    }
}
} // namespace

TEST(Fx, SwitchMovesAtBlockStartAndStartingAndStoppingLastOneBlock)
{
    core::Ref<ProbeFx> effect = new ProbeFx(2, nullptr);
    juce::AudioBuffer<float> block(2, 64);
    effect->prepare({ fxtest::rate, 64 });
    EXPECT_EQ(effect->getState(), fx::Fx::off);

    {
        tarvelion::test::ScopedAudioThreadCheck check;
        // Requests are only noted here. The next process call acts on them, so two blocks follow:
        // one sees state 1 (starting), the next state 2 (on).
        effect->requestState(2);
        const int32_t beforeTheBlock = effect->getState(); // a request waits for the block
        processBlocks(*effect, block, 2);
        effect->requestState(2); // a start while on re-enters starting for one block
        processBlocks(*effect, block, 1);
        effect->requestStop();
        processBlocks(*effect, block, 2);
        EXPECT_EQ(effect->getState(), fx::Fx::off);
        // Neither call of requestStop appears in the recorded requests below; the hook sees
        // requestState only.
        effect->requestStop(); // off: nothing
        processBlocks(*effect, block, 1);
        effect->requestState(2);
        // Unlike requestStop, a request for state 0 while off is carried out: the next block sees
        // state 3 (stopping), and the one after it is off again.
        effect->requestState(0); // only the last request counts
        processBlocks(*effect, block, 1);
        effect->requestState(5); // not a state: recorded by the hook only
        processBlocks(*effect, block, 1);
        EXPECT_EQ(beforeTheBlock, fx::Fx::off);
    }

    // One entry per processed block: 1, 2 for the start, 1 for the restart, 3, 0 for the stop, 0
    // for the stop while off, 3 for the replaced request and 0 for the request of 5.
    const std::vector<int32_t> expected = { 1, 2, 1, 3, 0, 0, 3, 0 };
    EXPECT_EQ(effect->seen, expected);
    EXPECT_EQ(effect->getState(), fx::Fx::off);
    const std::vector<int> requests = { 2, 2, 2, 0, 5 };
    EXPECT_EQ(effect->requests, requests);
}

TEST(Fx, WithoutTimeParametersThereAreNoTimeTweaks)
{
    // The wrapper has parameters but none is a time parameter, so the effect has its three own
    // tweaks and nothing more.
    core::Ref<ProbeFx> effect = new ProbeFx(3, new RecordingWrapper({ { "A" }, { "B" }, { "C" } }));
    EXPECT_FALSE(effect->hasTimeTweaks());
    EXPECT_EQ(effect->getNumTweaks(), 3);
    // With no time tweaks there is no beat clock to ask: the duration reads 0 and the division -1.
    EXPECT_EQ(effect->getBeatDuration(0), 0.0);
    EXPECT_EQ(effect->getBeatDivision(), -1.0);
    EXPECT_EQ(&effect->getTweak(3), &fx::getInvalidTweak());
    EXPECT_EQ(effect->getTweakInfo(3).kind, -1);
    EXPECT_EQ(effect->getName(), "Probe");
    EXPECT_FALSE(effect->isBypassed());
}

TEST(Fx, OwnTweakOfATimeParameterIsRedirectedToItsBeatDivisions)
{
    // The raw pointer is kept to read the recorded calls and is used only while the effect exists.
    auto* wrapper = new RecordingWrapper({ { "Time", true, 10.0, 6000.0 }, { "Mix" }, { "Other" } });
    core::Ref<ProbeFx> effect = new ProbeFx(3, wrapper);
    fxtest::CountingListener listener;
    effect->addListener(&listener);

    ASSERT_TRUE(effect->hasTimeTweaks());
    // Three own tweaks plus four for the one time parameter. The time tweaks begin at index 3, so
    // "TimeBeatDivisions" is 3 + 2 = 5.
    EXPECT_EQ(effect->getNumTweaks(), 7);
    const char* names[] = { "TimeSyncOnBeat", "TimeDiscardOddBeats", "TimeBeatDivisions", "TimeSyncOnBeatContinuous" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(effect->getTweakInfo(3 + i).name, names[i]);
        EXPECT_EQ(effect->getTweakInfo(3 + i).numStoredValues, 0); // never in tweak sheets
        EXPECT_EQ(effect->getTweakInfo(3 + i).flag, 1);
    }
    // Compares addresses: both indices must reach the same tweak object, not two tweaks with equal
    // values.
    EXPECT_EQ(&effect->getTweak(0), &effect->getTweak(5));
    EXPECT_EQ(effect->getTweakInfo(0).name, "Own0"); // information is not redirected
    EXPECT_EQ(effect->findTweak("TimeBeatDivisions"), 5);

    // Writing own tweak 0 writes the beat division; own tweak 1 stays an own tweak.
    effect->setTweak(0, fx::MultiTweak<1>(5.0 / 9.0));
    EXPECT_DOUBLE_EQ(effect->getTweak(5).getFirstValue(), 5.0 / 9.0);
    effect->setTweak(1, fx::MultiTweak<1>(0.25));
    EXPECT_EQ(effect->getOwnTweak(1).getFirstValue(), 0.25);
    EXPECT_EQ(listener.changes, 2);
    // Reads through the redirected index: the effect-wide division comes first, then the
    // parameter's own. Position 5/9 of the even table is a factor of 1.
    EXPECT_EQ(effect->getTweakText(0, 0), "1/16 x 1");
    EXPECT_EQ(effect->getTweakText(3, 0), "Off");
    EXPECT_EQ(effect->getTweakText(4, 0), "On");
    effect->removeListener(&listener);
}

TEST(Fx, BeatDurationChangesRecomputeTimesOnlyWhenTheyChange)
{
    auto* wrapper = new RecordingWrapper({ { "Time", true, 10.0, 6000.0 } });
    core::Ref<ProbeFx> effect = new ProbeFx(1, wrapper);
    fxtest::CountingListener listener;
    effect->addListener(&listener);

    EXPECT_EQ(effect->getBeatDuration(0), 500.0);
    // The flag selects the clock: true sets clock 1 alone, false sets both.
    effect->setBeatDuration(false, 0.0); // replaced by 500 ms: clock 0 unchanged
    EXPECT_EQ(effect->getBeatDuration(0), 500.0);
    EXPECT_EQ(effect->getBeatDuration(1), 500.0);
    // A difference of 0.0005 ms is too small to count as a change, so no time is recomputed and no
    // listener is called.
    effect->setBeatDuration(true, 500.0005);
    EXPECT_EQ(listener.changes, 0);
    EXPECT_TRUE(wrapper->calls.empty());

    effect->setBeatDuration(true, 250.0);
    EXPECT_EQ(effect->getBeatDuration(1), 250.0);
    EXPECT_EQ(effect->getBeatDuration(0), 500.0);
    // One time parameter gives one call per change. The value is in milliseconds, hence not
    // normalised.
    ASSERT_EQ(wrapper->calls.size(), 1u);
    EXPECT_FALSE(wrapper->calls[0].normalised);
    EXPECT_EQ(listener.changes, 1);

    // Both clocks change here, from 500 and 250, yet the times are recomputed once, not once per
    // clock.
    effect->setBeatDuration(false, 1000.0); // both clocks take it
    EXPECT_EQ(effect->getBeatDuration(0), 1000.0);
    EXPECT_EQ(effect->getBeatDuration(1), 1000.0);
    EXPECT_EQ(wrapper->calls.size(), 2u);

    effect->refreshTimeTweaks(false); // whatever the sync switch says
    EXPECT_EQ(wrapper->calls.size(), 3u);
    // The refresh notifies as well, even though no beat duration changed.
    EXPECT_EQ(listener.changes, 3);
    effect->removeListener(&listener);
}

TEST(TimeTweaks, ComputeTimeStepsTheDivisionIntoTheRange)
{
    struct Case
    {
        const char* name;
        double minMs, maxMs;  // min > max: the wrapper reports no range
        double divisionBeats; // effect-wide division
        double own;           // own division position
        bool discardOdd;
        double expectedMs;
    };
    // With the default beat of 500 ms the time starts as 500 * division * own factor. The second
    // case gives 500 * 1 * 1 = 500, below 600, and one step up makes 1000. The third halves 500 to
    // 250, 125 and then 62.5, the first value not above 100. The last gives 500 * 16 * 16 =
    // 128000, which is kept because no range is reported.
    const Case cases[] = {
        { "in range", 10.0, 6000.0, 1.0, 5.0 / 9.0, true, 500.0 },
        { "below the range: division steps up to 2", 600.0, 6000.0, 1.0, 5.0 / 9.0, true, 1000.0 },
        { "above the range: division steps down", 10.0, 100.0, 1.0, 5.0 / 9.0, true, 62.5 },
        { "above the range: steps down until it fits", 10.0, 20.0, 1.0, 0.0, true, 15.625 },
        { "clamped once no step is left", 5000.0, 6000.0, 16.0, 0.0, true, 5000.0 },
        { "full table: 3 beats x 1/2", 10.0, 6000.0, 3.0, 5.0 / 14.0, false, 750.0 },
        { "no range: not clamped to 0 ms", 1.0, 0.0, 1.0, 5.0 / 9.0, true, 500.0 },
        { "no range: long times kept", 1.0, 0.0, 16.0, 1.0, true, 128000.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* wrapper = new RecordingWrapper({ { "Time", true, c.minMs, c.maxMs } });
        core::Ref<ProbeFx> effect = new ProbeFx(1, wrapper);
        // With one own tweak the time tweaks are 1 to 4. The table has to be chosen first, because
        // the division and the own position set next are looked up in it: position 5/14 belongs to
        // the full table and 5/9 to the even one.
        effect->setTweak(2, fx::MultiTweak<1>(c.discardOdd ? 1.0 : 0.0)); // TimeDiscardOddBeats
        effect->setBeatDivision(c.divisionBeats);
        EXPECT_EQ(effect->getBeatDivision(), c.divisionBeats);
        effect->setTweak(3, fx::MultiTweak<1>(c.own)); // TimeBeatDivisions
        // Drops whatever the set-up steps handed over, so that the single call counted below comes
        // from the sync switch.
        wrapper->calls.clear();
        effect->setTweak(1, fx::MultiTweak<1>(1.0)); // TimeSyncOnBeat on
        ASSERT_EQ(wrapper->calls.size(), 1u);
        EXPECT_FALSE(wrapper->calls[0].normalised);
        EXPECT_DOUBLE_EQ(wrapper->calls[0].value, c.expectedMs);
    }
}

TEST(TimeTweaks, SyncSwitchHandsTimesThenTheFreeValue)
{
    auto* wrapper = new RecordingWrapper({ { "Mix" }, { "Time", true, 10.0, 6000.0, 0.3 } });
    core::Ref<ProbeFx> effect = new ProbeFx(2, wrapper);
    const int sync = effect->findTweak("TimeSyncOnBeat");
    // Two own tweaks come first, and "Mix" is not a time parameter and adds no time tweaks, so the
    // first one is at index 2.
    ASSERT_EQ(sync, 2);

    effect->setTweak(sync, fx::MultiTweak<1>(1.0));
    effect->setTweak(sync, fx::MultiTweak<1>(1.0)); // unchanged: nothing handed
    effect->setTweak(sync, fx::MultiTweak<1>(0.0));
    ASSERT_EQ(wrapper->calls.size(), 2u);
    // This is the parameter's index in the wrapper, where "Time" is second; it is not a tweak
    // index.
    EXPECT_EQ(wrapper->calls[0].index, 1);
    EXPECT_FALSE(wrapper->calls[0].normalised);
    EXPECT_TRUE(wrapper->calls[1].normalised);
    EXPECT_DOUBLE_EQ(wrapper->calls[1].value, 0.3); // the wrapper's value for the parameter

    // A beat division that matches no entry selects the table's first.
    effect->setBeatDivision(0.3);
    EXPECT_DOUBLE_EQ(effect->getBeatDivision(), 1.0 / 16);
    // The effect-wide division is read from the first entry ("Mix", whose table never changes).
    effect->setTweak(effect->findTweak("TimeDiscardOddBeats"), fx::MultiTweak<1>(0.0));
    EXPECT_DOUBLE_EQ(effect->getBeatDivision(), 1.0 / 16);

    // Division 1/4 and own division 2 in the even table.
    effect->setTweak(effect->findTweak("TimeDiscardOddBeats"), fx::MultiTweak<1>(1.0));
    effect->setBeatDivision(0.25);
    // Position 6/9 is the entry after the factor of 1 at 5/9, so it selects 2.
    effect->setTweak(effect->findTweak("TimeBeatDivisions"), fx::MultiTweak<1>(6.0 / 9.0));
    EXPECT_EQ(effect->getTweakText(effect->findTweak("TimeBeatDivisions"), 0), "1/4 x 2");
    // Positions outside 0..1 are clamped before the lookup.
    effect->setTweak(effect->findTweak("TimeBeatDivisions"), fx::MultiTweak<1>(7.0));
    // 7.0 is clamped to 1.0, the last entry of the even table, which is 16.
    EXPECT_EQ(effect->getTweakText(effect->findTweak("TimeBeatDivisions"), 0), "1/4 x 16");
}

TEST(ScratchBuffer, StrideIsAMultipleOfEightAndEmptyBlocksHaveNoChannels)
{
    // This test does not use the scratch buffer fixture, so it installs the backend itself; the
    // aligned allocation checked below comes from there.
    fxtest::useSignalLibrary();
    audio::ChannelsBuffer<float> buffer;
    ASSERT_TRUE(buffer.setSize(2, 13));
    // 13 samples are rounded up to 16. Sixteen floats are 64 bytes, so when channel 0 starts on a
    // 32-byte boundary, channel 1 does too.
    EXPECT_EQ(buffer.getStride(), 16);
    EXPECT_EQ(buffer.getChannel(1) - buffer.getChannel(0), 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.getChannel(0)) % 32, 0u);
    buffer.setSize(2, 0);
    EXPECT_EQ(buffer.getChannel(0), nullptr);
    EXPECT_EQ(buffer.getChannel(1), nullptr);

    fx::prepareScratchBuffer(100);
    // The scratch buffer is given a block length only; the four channels are fixed.
    EXPECT_EQ(fx::getScratchBuffer().getNumChannels(), 4);
    EXPECT_EQ(fx::getScratchBuffer().getNumSamples(), 100);
    fx::releaseScratchBuffer();
    EXPECT_EQ(fx::getScratchBuffer().getNumChannels(), 0);
}

TEST(AsyncTweakPoller, TriggersOncePerPeriodOfProcessedAudioAndStopsAfterRelease)
{
    // Notifications are delivered through the message loop, so a message manager has to exist for
    // as long as the test pumps it.
    juce::ScopedJuceInitialiser_GUI gui;
    core::Ref<ProbeFx> effect = new ProbeFx(4, new fx::W1LimiterParametersWrapper());
    fxtest::CountingListener listener;
    effect->addListener(&listener);
    effect->addTweakPoll(3, 10.0);

    // 63 samples are a seventh of the 441-sample period, so every seventh block starts on a
    // boundary and 70 blocks cover ten periods.
    juce::AudioBuffer<float> block(2, 63);
    block.clear();
    effect->prepare({ 44100.0, 63 });
    {
        tarvelion::test::ScopedAudioThreadCheck check;
        processBlocks(*effect, block, 70); // 4410 samples: 100 ms
    }
    // Period boundaries at every 441 samples; the first block starts on one.
    // (The effect keeps its poller private; the count is read back through the listener.)
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return listener.changes > 0; }));
    const int afterRun = listener.changes;
    // Only a minimum is checked: the blocks are processed far faster than real time, and how many
    // notifications have arrived depends on the message loop. The exact count is tested on a
    // poller of its own below.
    EXPECT_GE(afterRun, 1);

    effect->release();
    // Reset after release, so that only notifications arriving from here on are counted. The pump
    // afterwards gives a late one 50 ms to show up.
    listener.changes = 0;
    processBlocks(*effect, block, 70);
    tarvelion::test::pump(50);
    EXPECT_EQ(listener.changes, 0);
    effect->removeListener(&listener);
}

TEST(AsyncTweakPoller, CountsPeriodBoundaries)
{
    core::Ref<ProbeFx> effect = new ProbeFx(0, nullptr);
    // The poller takes a plain pointer; the effect is declared first and so outlives it.
    fx::AsyncTweakPoller poller(effect.get());
    poller.addPoll(3, 10.0);
    juce::AudioBuffer<float> block(1, 64);
    audio::ProcessContext context { &block };
    for (int i = 0; i < 10; ++i)
        poller.process(context); // not prepared: inactive
    EXPECT_EQ(poller.getNumTriggers(), 0);

    poller.prepare({ 44100.0, 64 });
    {
        tarvelion::test::ScopedAudioThreadCheck check;
        // Integer division gives 137 blocks, or 8768 samples. That is just under 20 periods of
        // 441, and the boundary at sample 0 may count too, hence the tolerance of 1.
        for (int i = 0; i < 441 * 20 / 64; ++i) // about 200 ms
            poller.process(context);
    }
    EXPECT_NEAR(static_cast<double>(poller.getNumTriggers()), 20.0, 1.0);

    // Blocks of exactly one period: every block reaches a boundary.
    poller.release();
    poller.prepare({ 44100.0, 441 });
    juce::AudioBuffer<float> period(1, 441);
    audio::ProcessContext exact { &period };
    // The count is compared as a difference, so the test does not depend on whether release or
    // prepare resets it.
    const auto before = poller.getNumTriggers();
    for (int i = 0; i < 10; ++i)
        poller.process(exact);
    EXPECT_EQ(poller.getNumTriggers() - before, 10);

    poller.release();
    // Read after release, so that blocks processed by a released poller must leave it exactly as
    // it is.
    const auto released = poller.getNumTriggers();
    for (int i = 0; i < 10; ++i)
        poller.process(exact);
    EXPECT_EQ(poller.getNumTriggers(), released);
}
