/*
 * Exercises the processor base class through small concrete subclasses: its fixed answers to a
 * host, channel naming, parameter storage and change notification. Parameter changes may come from
 * any thread, while listeners are called later from the message loop, so the tests pump that loop
 * before they look at a counter. The last test covers the session processor's global registration,
 * which follows construction and destruction.
 */
#include "qorv/processors/QorvAudioProcessor.h"
#include "qorv/processors/SessionAudioProcessorBase.h"
#include "qorv/tests/QorvTestSupport.h"
#include "tests/AllocationGuard.h"

#include <cmath>
#include <thread>

namespace qorv
{
namespace
{
// Supplies empty bodies for the processing callbacks, and public access to the channel name tables
// that the tests need to alter. The indices returned when the parameters are added are kept, so
// tests address parameters without assuming their order.
class PlainProcessor : public QorvAudioProcessor
{
public:
    PlainProcessor(int ins, int outs) : QorvAudioProcessor("Plain", ins, outs)
    {
        first = parameters.add({ "First", 0.5f });
        second = parameters.add({ "Second", 0.25f });
    }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    void pairInputs() { inputChannelNames.setStereoPair(0, true); }
    void nameOutput(int i, const juce::String& n) { outputChannelNames.setCustomName(i, n); }

    int first = -1, second = -1;
};

// Returns 7 for any index, a value that differs from both stored defaults (0.5 and 0.25), so a
// lookup that skips the virtual call is noticed.
class OverridingProcessor : public PlainProcessor
{
public:
    OverridingProcessor() : PlainProcessor(2, 2) {}
    float getParameter(int) override { return 7.0f; }
};

// Counts callbacks in a plain int, which is enough because JUCE delivers change messages on the
// message thread, where the tests also read it.
struct QorvChangeCounter : juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

TEST(QorvAudioProcessor, AnswersTheHostWithFixedValues)
{
    PlainProcessor p(2, 2);
    EXPECT_EQ(p.getName(), "Plain");
    p.setName("Renamed");
    EXPECT_EQ(p.getName(), "Renamed");
    EXPECT_EQ(p.getTotalNumInputChannels(), 2);
    EXPECT_EQ(p.getTotalNumOutputChannels(), 2);
    // prepareToPlay has not been called with any settings, so rate and block size are still 0.
    EXPECT_EQ(p.getSampleRate(), 0.0);
    EXPECT_EQ(p.getBlockSize(), 0);
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_TRUE(p.getProgramName(0).isEmpty());
    EXPECT_FALSE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.hasEditor());
    EXPECT_EQ(p.createEditor(), nullptr);
    EXPECT_EQ(p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE(p.silenceInProducesSilenceOut());
    juce::MemoryBlock state;
    p.getStateInformation(state);
    EXPECT_EQ(state.getSize(), 0u);

    EXPECT_EQ(p.getNumParameters(), 2);
    EXPECT_EQ(p.getParameterName(p.second), "Second");
    EXPECT_EQ(p.getParameterText(p.first), "0.5");
    EXPECT_FALSE(p.isParameterAutomatable(p.first));
    EXPECT_EQ(p.getParameterValue(p.second), 0.25f);
}

TEST(QorvAudioProcessor, NamesChannelsByIndexPairOrCustomName)
{
    PlainProcessor p(2, 2);
    EXPECT_EQ(p.getInputChannelName(0), "IN0");
    EXPECT_EQ(p.getInputChannelName(1), "IN1");
    EXPECT_EQ(p.getOutputChannelName(0), "OUT0");
    EXPECT_EQ(p.getOutputChannelName(1), "OUT1");
    EXPECT_FALSE(p.isInputChannelStereoPair(0));
    EXPECT_FALSE(p.isOutputChannelStereoPair(1));

    // Pairing is set through channel 0 but applies to channel 1 as well. Both then share one label
    // that counts from 1, while unpaired names count from 0.
    p.pairInputs();
    p.nameOutput(1, "Cue");
    EXPECT_TRUE(p.isInputChannelStereoPair(1));
    EXPECT_EQ(p.getInputChannelName(0), "IN1/2");
    EXPECT_EQ(p.getInputChannelName(1), "IN1/2");
    EXPECT_EQ(p.getOutputChannelName(0), "OUT0");
    EXPECT_EQ(p.getOutputChannelName(1), "Cue");

    // A processor with no outputs must still name its inputs.
    PlainProcessor meterLike(2, 0);
    EXPECT_EQ(meterLike.getTotalNumOutputChannels(), 0);
    EXPECT_EQ(meterLike.getInputChannelName(1), "IN1");
}

TEST(QorvAudioProcessor, GetParameterValueHonoursAnOverride)
{
    OverridingProcessor p;
    // The stored value is 0.5, so 7 shows that the value is fetched through getParameter and not
    // straight from the parameter list.
    EXPECT_EQ(p.getParameterValue(p.first), 7.0f);
}

TEST(QorvAudioProcessor, SetParameterNotifiesOnceOnTheMessageThreadOnlyForAChange)
{
    PlainProcessor p(2, 2);
    QorvChangeCounter counter;
    p.addChangeListener(&counter);

    // Writing the value already held must not notify. The 60 ms of pumping give an unwanted
    // message time to arrive before the count is checked.
    p.setParameter(p.first, 0.5f); // already held
    test::pump(60);
    EXPECT_EQ(counter.count, 0);

    p.setParameter(p.first, 0.75f);
    // The loop has not run since the previous change, so both requests must end in one callback.
    // Waiting for the first and then pumping again would expose a second.
    p.setParameter(p.second, 0.1f); // coalesces with the first request
    ASSERT_TRUE(test::pumpUntil([&] { return counter.count >= 1; }));
    test::pump(60);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(p.getParameter(p.first), 0.75f);

    // NaN compares unequal to itself, so a second write of it counts as a change and must notify
    // again.
    const float nan = std::nanf("");
    p.setParameter(p.first, nan);
    ASSERT_TRUE(test::pumpUntil([&] { return counter.count == 2; }));
    p.setParameter(p.first, nan); // NaN never equals the stored NaN
    ASSERT_TRUE(test::pumpUntil([&] { return counter.count == 3; }));
    EXPECT_TRUE(std::isnan(p.getParameter(p.first)));
    // The counter is declared after the processor and is destroyed before it, so it is removed
    // here to leave no dangling listener.
    p.removeChangeListener(&counter);
}

TEST(QorvAudioProcessor, ChangeRequestsFromTheAudioThreadNeitherAllocateNorLock)
{
    PlainProcessor p(2, 2);
    QorvChangeCounter counter;
    p.addChangeListener(&counter);
    std::thread audio([&] {
        // The check lives inside the thread function and covers just the 100 calls, not the
        // creation of the thread. Each call is a real change, as the values run 0, 1, up to 99
        // from a start of 0.5.
        tarvelion::test::ScopedAudioThreadCheck check("change request");
        for (int i = 0; i < 100; ++i)
            p.setParameter(p.first, static_cast<float>(i));
    });
    audio.join();
    // No exact count is expected, because requests that arrive before the loop runs are merged.
    ASSERT_TRUE(test::pumpUntil([&] { return counter.count >= 1; }));
    EXPECT_EQ(p.getParameter(p.first), 99.0f);
    p.removeChangeListener(&counter);
}

// Adds nothing to the base; it exists to be constructed and destroyed.
struct Session : SessionAudioProcessorBase
{
};

TEST(SessionAudioProcessorBase, RegistersTheNewestAndWithdrawsOnDestruction)
{
    auto first = std::make_unique<Session>();
    EXPECT_EQ(SessionAudioProcessorBase::getInstance(), first.get());
    auto second = std::make_unique<Session>();
    EXPECT_EQ(SessionAudioProcessorBase::getInstance(), second.get());

    // Destruction may clear the registration only if it points at the object being destroyed.
    // Otherwise deleting an older session would unregister the newer one.
    first.reset(); // not the registered one: the registration stays
    EXPECT_EQ(SessionAudioProcessorBase::getInstance(), second.get());
    // Withdrawing leaves null, with no return to an earlier session.
    second.reset();
    EXPECT_EQ(SessionAudioProcessorBase::getInstance(), nullptr);

    Session third;
    SessionAudioProcessorBase::setInstance(nullptr);
    EXPECT_EQ(SessionAudioProcessorBase::getInstance(), nullptr);
    SessionAudioProcessorBase::setInstance(&third);
    EXPECT_EQ(SessionAudioProcessorBase::getInstance(), &third);
}
} // namespace
} // namespace qorv
