/*
 * Drives a MidiMessageInvoker through its pins, the output's name, the on/off switch and the MIDI
 * buffer, and checks where the messages arrive. A name leads to a system output of the fixture's
 * loopback backend, to a registered virtual output or to the remote plug-in module. The state
 * refresh runs on timers, so the first test pumps and measures. The last test puts a
 * MidiOutMappingSet in front, so that a control state travels through the mappings and the buffer
 * pin to the device.
 */
#include "midi/MidiMessageInvoker.h"
#include "midi/MidiOutMappingSet.h"
#include "midi/tests/MidiMapsTestSupport.h"
#include "midi/tests/MidiOutputTestSupport.h"
#include "midi/tests/MidiTestSupport.h"
#include "remote/ykm/Module.h"
#include "tests/ThreadJoiner.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <atomic>

namespace midi::test
{
namespace
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;

// Keeps each message handed to it as hex text, "90 00 05" for note 0 on channel 1 with velocity 5.
// There is no lock, so it suits only tests that send from their own thread.
struct InvokerRecordingOutput : VirtualMidiOut
{
    explicit InvokerRecordingOutput(const juce::String& n) : name(n) {}
    juce::String getName() const override { return name; }
    void sendBlock(const juce::MidiBuffer& buffer) override
    {
        for (const auto& text : outputHex(buffer))
            received.push_back(text);
    }
    const juce::String name;
    std::vector<std::string> received;
};

/** The refreshed states (origin 1) with the time each was delivered. */
struct InvokerRefreshes : control::StateChangeListener
{
    void stateChanged(const control::ControlCenter*, const control::ControlState& state) override
    {
        if (state.origin != 1)
            return;
        const std::lock_guard<std::mutex> l(lock);
        times.push_back(juce::Time::getMillisecondCounter());
    }
    size_t count()
    {
        const std::lock_guard<std::mutex> l(lock);
        return times.size();
    }
    // Guards times between stateChanged() and count(). The first test reads times directly, but
    // only once it has removed the listener.
    std::mutex lock;
    std::vector<juce::uint32> times;
};

struct InvokerTest : miditest::LoopbackTest
{
    InvokerTest() { backend.addOutput("APC MINI", 20); }

    // The name goes in first, so that switching on from off opens the new name and not the
    // previous one. While the switch is already on, the change of name alone moves the output.
    void select(const juce::String& name, bool on)
    {
        invoker->getMidiOutputPin()->setValue(name);
        invoker->getEnablingPin()->setValue(on);
    }
    void sendNotes(int count)
    {
        juce::MidiBuffer buffer;
        // Note numbers wrap at 128 to stay in the MIDI range: 200 messages are the notes 0 to 127
        // and then 0 to 71. All share sample position 0, where the buffer keeps the order of
        // adding.
        for (int i = 0; i < count; ++i)
            buffer.addEvent(juce::MidiMessage::noteOn(1, i % 128, static_cast<juce::uint8>(5)), 0);
        invoker->getMidiBufferPin()->setBuffer(buffer);
    }
    std::vector<std::string> captured(const juce::String& name = "APC MINI")
    {
        std::vector<std::string> texts;
        for (const auto& message : backend.getCaptured(name))
            texts.push_back(outputHex(message));
        return texts;
    }

    // Declared before the invoker, which is made with its centre: members go in reverse order, so
    // the invoker's reference is released first.
    MapsWorld world;
    core::Ref<MidiMessageInvoker> invoker { new MidiMessageInvoker(&world.centre()) };
};
} // namespace

TEST_F(InvokerTest, ASystemOutputOpensSendsAndRefreshesTheFedBackStates)
{
    select("APC MINI", true);
    EXPECT_TRUE(invoker->isOutputOpen());
    EXPECT_TRUE(invoker->isRefreshing());
    sendNotes(3);
    ASSERT_TRUE(pumpUntil([&] { return captured().size() == 3; }));
    EXPECT_EQ(captured(), (std::vector<std::string> { "90 00 05", "90 01 05", "90 02 05" }));

    InvokerRefreshes refreshes;
    world.centre().addStateChangeListener(refreshes);
    // Reopening starts the refresh over. (Selecting the open output again changes no pin, so it
    // would leave the first opening's refresh running: closed first.)
    select("APC MINI", false);
    const auto opened = juce::Time::getMillisecondCounter();
    select("APC MINI", true);
    invoker->setRefreshAddresses({ MapsWorld::faderAddress() });
    // The first refresh is due after about one second and the next roughly five seconds later. The
    // limit of 9000 is the sum of the two upper bounds below, 2500 + 6500.
    ASSERT_TRUE(pumpUntil([&] { return refreshes.count() >= 2; }, 9000));
    world.centre().removeStateChangeListener(refreshes);
    const auto first = refreshes.times[0] - opened, second = refreshes.times[1] - refreshes.times[0];
    // A second after the reopening: the framework's timer thread subtracts the time since its last
    // round from a newly started timer, so on a busy machine it fires up to a few hundred ms early.
    EXPECT_GE(first, 600u);
    EXPECT_LT(first, 2500u);
    EXPECT_GE(second, 4800u);
    EXPECT_LT(second, 6500u);

    // Off: everything sent before is out before the device closes.
    backend.clearCaptured();
    sendNotes(200);
    select("APC MINI", false);
    // There is no pumping between sending and this check: switching off itself has to wait until
    // the 200 messages are out.
    EXPECT_EQ(captured().size(), 200u);
    EXPECT_FALSE(invoker->isOutputOpen());
    EXPECT_FALSE(invoker->isRefreshing());
    sendNotes(1);
    pump(50);
    EXPECT_EQ(captured().size(), 200u) << "nothing is kept while off";
}

TEST_F(InvokerTest, NamesAreExactAndAnOutputThatCannotOpenStartsNothing)
{
    select("apc mini", true);
    EXPECT_FALSE(invoker->isOutputOpen());
    EXPECT_FALSE(invoker->isRefreshing());
    sendNotes(1);
    pump(50);
    EXPECT_TRUE(captured().empty());

    // Lists a device it then refuses to open, so the name is found and the failure comes from
    // openOutput() itself.
    struct FailingBackend : platform::midi::Backend
    {
        juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override { return {}; }
        juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override
        {
            return { juce::MidiDeviceInfo("Broken", "9-0") };
        }
        std::unique_ptr<platform::midi::InputDevice> openInput(const juce::String&,
                                                               platform::midi::InputCallback*) override
        {
            return nullptr;
        }
        std::unique_ptr<platform::midi::OutputDevice> openOutput(const juce::String&) override { return nullptr; }
    } failing;
    platform::midi::setBackend(&failing);
    select("Broken", true);
    EXPECT_FALSE(invoker->isOutputOpen());
    EXPECT_FALSE(invoker->isRefreshing()) << "no refresh for an output that failed to open";
    // The failing backend is a local object, so the fixture's own is put back before it goes.
    platform::midi::setBackend(&backend);
}

TEST_F(InvokerTest, VirtualOutputsAreChosenByNameWhileRegistered)
{
    InvokerRecordingOutput first("Other"), vst("VST MIDI"), last("Last");
    registerVirtualOutput(&first);
    registerVirtualOutput(&vst);
    // Registering twice must not deliver twice, and one unregistering later removes vst
    // altogether. The null entry below must not upset the search by name.
    registerVirtualOutput(&vst);
    registerVirtualOutput(&last);
    registerVirtualOutput(nullptr);

    select("VST MIDI", true);
    EXPECT_TRUE(invoker->isOutputOpen());
    EXPECT_TRUE(invoker->isRefreshing());
    sendNotes(2);
    EXPECT_EQ(vst.received, (std::vector<std::string> { "90 00 05", "90 01 05" })) << "handed over at once, once";
    EXPECT_TRUE(first.received.empty());

    select("APC MINI", true);
    sendNotes(1);
    EXPECT_EQ(vst.received.size(), 2u) << "a system output replaces it";
    ASSERT_TRUE(pumpUntil([&] { return captured().size() == 1; }));

    select("VST MIDI", true);
    // vst is still selected here. The invoker notices the loss only when the next buffer comes, so
    // one has to be sent before isOutputOpen() is checked.
    unregisterVirtualOutput(&vst);
    EXPECT_TRUE(isVirtualOutputRegistered(&first));
    EXPECT_TRUE(isVirtualOutputRegistered(&last));
    sendNotes(1);
    EXPECT_EQ(vst.received.size(), 2u);
    EXPECT_FALSE(invoker->isOutputOpen()) << "forgotten at the next buffer";
    unregisterVirtualOutput(&first);
    unregisterVirtualOutput(&last);
}

TEST_F(InvokerTest, TheRemotePluginNameSendsOnlyToTheRemoteModule)
{
    const auto library = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile("libYkm.so");
    if (!library.existsAsFile())
        GTEST_SKIP() << "no remote plug-in library beside the test binary";
    struct Taker : ykm::ModuleListener
    {
        void midiMessageReceived(const juce::MidiMessage&) override {}
        void deviceConnected() override {}
        void deviceDisconnected() override {}
        bool acceptDevice(const juce::String&, const juce::String&) override { return true; }
    } taker;
    auto& module = ykm::Module::getInstance();
    module.addListener(&taker);
    juce::String error;
    ASSERT_TRUE(module.setEnabled(true, error)) << error;
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so setEnabled() must come
    // first. The handle counts as a reference and needs the dlclose() below.
    void* stub = ::dlopen(library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(stub, nullptr);
    reinterpret_cast<void (*)()>(::dlsym(stub, "ykmStubConnectDevice"))();
    ASSERT_TRUE(pumpUntil([&] { return module.isConnected(); }));
    const auto calls = [stub] {
        // The text is zero-filled and the stub is told one byte less than the 65536 there are, so
        // the last one stays zero and ends the string.
        std::vector<char> text(1 << 16);
        reinterpret_cast<int (*)(char*, int)>(::dlsym(stub, "ykmStubCalls"))(text.data(),
                                                                             static_cast<int>(text.size()) - 1);
        return juce::String::fromUTF8(text.data());
    };

    InvokerRecordingOutput vst("VST MIDI");
    registerVirtualOutput(&vst);
    select("VST MIDI", true);
    select("YKM", true);
    EXPECT_TRUE(invoker->isSendingToRemotePlugin());
    EXPECT_TRUE(invoker->isRefreshing());
    sendNotes(1);
    // 144 is 0x90, a note-on for channel 1, followed by note 0 and velocity 5 from sendNotes().
    EXPECT_TRUE(pumpUntil([&] { return calls().contains("sendMidiMessage(144,0,5)"); })) << calls();
    EXPECT_TRUE(vst.received.empty());
    EXPECT_TRUE(captured().empty());
    select("YKM", false);
    EXPECT_FALSE(invoker->isSendingToRemotePlugin());

    unregisterVirtualOutput(&vst);
    reinterpret_cast<void (*)()>(::dlsym(stub, "ykmStubReset"))();
    ::dlclose(stub);
    module.removeListener(&taker);
    ykm::Module::deleteInstance();
}

TEST_F(InvokerTest, BuffersFromAnotherThreadMeetNoOutputBeingClosed)
{
    std::atomic<bool> done { false };
    std::thread sender([&] {
        while (!done)
        {
            juce::MidiBuffer buffer;
            buffer.addEvent(juce::MidiMessage::noteOn(1, 1, static_cast<juce::uint8>(1)), 0);
            invoker->getMidiBufferPin()->setBuffer(buffer);
        }
    });
    // Declared after sender and done, so it goes before them: a std::thread destroyed while still
    // joinable ends the program.
    tarvelion::test::ThreadJoiner joinSender(sender, [&] { done.store(true); });
    // Even rounds open the output and odd ones close it. Round 19 is the last, so the output ends
    // closed.
    for (int i = 0; i < 20; ++i)
        select("APC MINI", i % 2 == 0);
    done = true;
    sender.join();
    EXPECT_FALSE(invoker->isOutputOpen());
}

TEST_F(InvokerTest, FeedbackReachesTheDeviceFromTheOutputMappings)
{
    core::Ref<MidiOutMappingSet> set(new MidiOutMappingSet(world.centre()));
    ASSERT_TRUE(set->getOutputPin()->connect(invoker->getMidiBufferPin()));
    set->setMessageInvoker(invoker.get());
    const auto document = juce::parseXML(R"(<output-mappings>
      <device-event name="Startup"><midi type="Note" parameter="0x38" channel="0x1" value="3"/></device-event>
      <mapping><control alias="fam(Column)[0x1].ColumnMute" value="true"/>
        <midi type="Note" parameter="0x40" channel="0x1" value="127"/></mapping></output-mappings>)");
    ASSERT_TRUE(set->readMappings(*document, &world.aliases()));
    select("APC MINI", true);
    set->sendDeviceEvent("Startup", false);
    control::ControlAddress mute;
    ASSERT_TRUE(world.aliases().translate("fam(Column)[0x1].ColumnMute", mute));
    set->getInputPin()->setState(control::ControlState(mute, control::ControlValue::logic(true)));
    ASSERT_TRUE(pumpUntil([&] { return captured().size() == 2; }));
    EXPECT_EQ(captured(), (std::vector<std::string> { "90 38 03", "90 40 7F" }));
    // The device event belongs to no control, so only the mapping's address is left to refresh.
    EXPECT_EQ(invoker->getRefreshAddresses(), std::set<control::ControlAddress> { mute });
    set->setMessageInvoker(nullptr);
}
} // namespace midi::test
