/*
 * Runs a queue against a loopback backend and follows events from a device to the queue's output
 * on the message thread. A test registers a device, starts scanning and then gives the queue its
 * name; settle first waits until the backend has delivered and then runs the message loop until
 * the outputs are there. Modifier stamps, plug state and pairing are checked this way, and further
 * tests cover concurrent changes, the remote module and the event list.
 */
#include "midi/MidiEventQueue.h"
#include "midi/tests/MidiTestSupport.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
using midi::MidiEvent;
using tarvelion::test::pumpUntil;

/** What leaves a queue's "output": each event's short text, and whether it came on the message thread. */
struct QueueOutput : mapping::ChipPinListener
{
    explicit QueueOutput(midi::MidiEventQueue& q) : queue(q) { queue.getOutputPin()->addListener(this); }
    ~QueueOutput() override { queue.getOutputPin()->removeListener(this); }
    // The suffix is "on" just for a note-on with a velocity above 0, so controllers end in "off"
    // too. onMessageThread stays false once a single event came on another thread.
    void pinTraversed(const mapping::ChipPin* pin) override
    {
        const auto& event = static_cast<const midi::MidiEventPin*>(pin)->getEvent();
        texts.push_back(event.toString().toStdString() + (event.isNoteOnWithVelocity() ? " on" : " off"));
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }

    midi::MidiEventQueue& queue;
    std::vector<std::string> texts;
    bool onMessageThread = true;
};

class MidiEventQueueTest : public miditest::LoopbackTest
{
protected:
    // The kind of modifier 1 is static state, so the destructor puts it back to None for the tests
    // that follow. As a latch it shows up as ML1 in the event texts.
    MidiEventQueueTest() { control::ModifierMask::setModifierKind(1, control::ModifierKind::Latch); }
    ~MidiEventQueueTest() override { control::ModifierMask::setModifierKind(1, control::ModifierKind::None); }

    /** Delivers everything injected, then runs the message loop until the queue has handed it on. */
    void settle(const QueueOutput& output, size_t count)
    {
        // The order matters: once the backend has delivered, what is left waits in the queue for
        // the message loop. The second wait accepts more than count, so an exact number needs its
        // own check.
        ASSERT_TRUE(backend.waitUntilDelivered());
        ASSERT_TRUE(pumpUntil([&] { return output.texts.size() >= count; })) << output.texts.size();
    }

    static void setName(midi::MidiEventQueue& queue, const juce::String& name)
    {
        queue.getInputNamePin()->setValue(name);
    }

    core::Ref<midi::MidiEventQueue> queue { new midi::MidiEventQueue() };
};

// juce::MidiMessage::noteOn takes a float or a uint8 velocity, and an int would be ambiguous
// between them.
juce::MidiMessage queueNote(int note, int velocity)
{
    return juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(velocity));
}
} // namespace

TEST_F(MidiEventQueueTest, EventsArriveStampedAndInOrderOnTheMessageThread)
{
    backend.addInput("Keys", 20);
    inputs().startScanning(true);
    QueueOutput output(*queue);
    setName(*queue, "Keys");
    EXPECT_TRUE(queue->isPlugged());
    EXPECT_EQ(queue->getInput(), inputs().getInput("Keys"));

    const control::Modifiers* anyModifiers = nullptr;
    backend.inject("Keys", queueNote(0x38, 0x7f));
    // The stamp is taken on arrival, so the wait makes sure this note has its stamp before the
    // latch changes.
    ASSERT_TRUE(backend.waitUntilDelivered());
    queue->modifierChanged(anyModifiers, 1, control::ControlValue::logic(true));
    backend.inject("Keys", queueNote(0x39, 0x7f)); // pressed under latch 1
    ASSERT_TRUE(backend.waitUntilDelivered());
    queue->modifierChanged(anyModifiers, 1, control::ControlValue::logic(false));
    // The release takes the stamp of its press: it reads ML1 although the latch is off by now, so
    // press and release match. Note 0x38 was pressed without the latch and is released without it.
    backend.inject("Keys", juce::MidiMessage::noteOff(1, 0x39)); // released after the latch was cleared
    backend.inject("Keys", queueNote(0x38, 0));
    settle(output, 4);
    EXPECT_EQ(output.texts,
              (std::vector<std::string> { "N38 CH1 on", "ML1 + N39 CH1 on", "ML1 + N39 CH1 off", "N38 CH1 off" }));
    EXPECT_TRUE(output.onMessageThread);

    // Switched off, the input is closed and what still arrives is dropped.
    queue->getEnablingPin()->setValue(false);
    EXPECT_FALSE(inputs().getInput("Keys")->isOpen());
    queue->deliverEvent(nullptr, MidiEvent(queueNote(1, 1), MidiEvent::single));
    queue->midiMessageReceived(queueNote(2, 1));
    tarvelion::test::pump(30);
    EXPECT_EQ(output.texts.size(), 4u);
    EXPECT_EQ(queue->getInput(), nullptr) << "not while disabled";
    queue->getEnablingPin()->setValue(true);
    backend.inject("Keys", queueNote(3, 1));
    settle(output, 5);
}

TEST_F(MidiEventQueueTest, HiResSwitchRestartsTheInputWithThePairing)
{
    backend.addInput("Keys", 20);
    inputs().startScanning(true);
    QueueOutput output(*queue);
    setName(*queue, "Keys");
    queue->getHiResPin()->setValue(true);
    EXPECT_TRUE(inputs().getInput("Keys")->isHiRes());
    // The upper half goes out as an event of its own and the lower half as a pair holding both, so
    // two outputs are expected. The pair's value is 100 * 128 + 5 = 12805.
    backend.inject("Keys", miditest::cc(1, 7, 100));
    backend.inject("Keys", miditest::cc(1, 39, 5));
    settle(output, 2);
    auto& last = queue->getOutputPin()->getEvent();
    EXPECT_TRUE(last.isPair());
    EXPECT_EQ(last.getFourteenBitsValue(), 12805);

    queue->getEnablingPin()->setValue(false);
    queue->getHiResPin()->setValue(false);
    EXPECT_FALSE(inputs().getInput("Keys")->isOpen()) << "while disabled it only closes again";
    queue->getEnablingPin()->setValue(true);
    EXPECT_FALSE(inputs().getInput("Keys")->isHiRes());
    backend.inject("Keys", miditest::cc(1, 39, 5));
    settle(output, 3);
    EXPECT_FALSE(queue->getOutputPin()->getEvent().isPair());
}

TEST_F(MidiEventQueueTest, PlugStateFollowsWhetherTheInputOpened)
{
    setName(*queue, "Nothing");
    EXPECT_FALSE(queue->isPlugged()) << "a name the inputs do not know";

    // A kept input without a device is registered, but its start fails: it is not plugged.
    inputs().addKeptInput("Ghost");
    inputs().startScanning(true);
    setName(*queue, "Ghost");
    EXPECT_FALSE(queue->isPlugged());
    EXPECT_FALSE(inputs().getInput("Ghost")->isOpen());

    // The device appears: the next refresh retries the start; given the name again, the queue is plugged.
    backend.addInput("Ghost", 30);
    inputs().refreshInputs();
    EXPECT_TRUE(inputs().getInput("Ghost")->isOpen());
    setName(*queue, "Ghost");
    EXPECT_TRUE(queue->isPlugged());
    // The queue keeps its own plug state and sets it when the name is given, so the device still
    // being present does not keep it plugged.
    queue->refreshPlugState();
    EXPECT_FALSE(queue->isPlugged()) << "until the name is given again";

    // A closed input is not reopened by a refresh.
    queue->getEnablingPin()->setValue(false);
    inputs().refreshInputs();
    EXPECT_FALSE(inputs().getInput("Ghost")->isOpen());
}

TEST_F(MidiEventQueueTest, TwoQueuesOnOneInputBothReceive)
{
    backend.addInput("Keys", 20);
    inputs().startScanning(true);
    const core::Ref<midi::MidiEventQueue> other(new midi::MidiEventQueue());
    QueueOutput first(*queue), second(*other);
    setName(*queue, "Keys");
    setName(*other, "Keys");
    backend.inject("Keys", queueNote(0x40, 1));
    settle(first, 1);
    settle(second, 1);
    EXPECT_EQ(first.texts, second.texts);

    // Renamed, the first stops listening to it.
    setName(*queue, "");
    EXPECT_FALSE(queue->isPlugged());
    backend.inject("Keys", queueNote(0x41, 1));
    settle(second, 2);
    tarvelion::test::pump(20);
    EXPECT_EQ(first.texts.size(), 1u);
}

TEST_F(MidiEventQueueTest, InjectionModifierChangesAndPairEditsOnOtherThreadsMeetSafely)
{
    backend.addInput("Keys", 20);
    inputs().startScanning(true);
    QueueOutput output(*queue);
    setName(*queue, "Keys");
    queue->getHiResPin()->setValue(true);
    // Each injected message has to give exactly one output, pair or not, so 300 in means 300 out
    // whatever the other threads do meanwhile.
    constexpr int count = 300;
    std::atomic<bool> stop { false };
    std::thread modifiers([&] {
        for (int i = 0; !stop; ++i)
            queue->modifierChanged(nullptr, 1, control::ControlValue::logic(i % 2 == 0));
    });
    // Destroying a std::thread that is still joinable ends the program, so the joiners cover an
    // early exit. The callback sets stop, without which the loop in modifiers would not end.
    tarvelion::test::ThreadJoiner joinModifiers(modifiers, [&] { stop.store(true); });
    std::thread injector([&] {
        for (int i = 0; i < count; ++i)
            backend.inject("Keys", i % 2 == 0 ? miditest::cc(1, 7, i % 128) : miditest::cc(1, 39, i % 128));
    });
    tarvelion::test::ThreadJoiner joinInjector(injector);
    const auto input = inputs().getInput("Keys");
    for (int i = 0; i < 20; ++i)
    {
        input->addControllerPair(1, 7, 39, i % 2 == 0);
        tarvelion::test::pump(1);
    }
    // The injector is joined first so that the modifier keeps changing until the last message is
    // in; stop has to be set before modifiers is joined.
    injector.join();
    stop = true;
    modifiers.join();
    settle(output, count);
    EXPECT_EQ(output.texts.size(), static_cast<size_t>(count));
}

TEST_F(MidiEventQueueTest, YkmAsTheInputNameFeedsTheQueueFromTheRemoteModule)
{
    const auto library = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile("libYkm.so");
    if (!library.existsAsFile())
        GTEST_SKIP() << "no remote plug-in library beside the test binary";

    QueueOutput output(*queue);
    backend.addInput("Keys", 20);
    inputs().startScanning(true);
    setName(*queue, "Keys");
    setName(*queue, ykm::Module::deviceName);
    EXPECT_TRUE(queue->isPlugged()) << "at once";
    EXPECT_EQ(queue->getInput(), nullptr) << "the name is not kept";
    EXPECT_FALSE(inputs().getInput("Keys")->isOpen()) << "the device's route went with the old name";

    // The module offers its device to a listener that takes it; the device then plays a note.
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
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so setEnabled has to come
    // first, and a null handle means the library is not in the process. The handle counts as a
    // reference and is given back by dlclose.
    void* stub = ::dlopen(library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(stub, nullptr);
    reinterpret_cast<void (*)()>(::dlsym(stub, "ykmStubConnectDevice"))();
    EXPECT_TRUE(pumpUntil([&] { return !output.texts.empty(); }));
    EXPECT_EQ(output.texts, std::vector<std::string> { "N40 CH1 on" });
    EXPECT_TRUE(output.onMessageThread);

    // Back to a device.
    setName(*queue, "Keys");
    EXPECT_TRUE(queue->isPlugged());
    // The stub is reset before its handle is closed, and the listener leaves the module before the
    // instance is deleted and taker goes out of scope.
    reinterpret_cast<void (*)()>(::dlsym(stub, "ykmStubReset"))();
    ::dlclose(stub);
    module.removeListener(&taker);
    ykm::Module::deleteInstance();
}

TEST(MidiEventList, AddsAnEventIfNewByItsKey)
{
    midi::MidiEventList list;
    // The key ignores velocity and on or off, so the note-off is dropped and the first event with
    // velocity 100 stays. addEvent does not look for duplicates: controller 7 is there twice, with
    // 1 and 2, which makes three events.
    list.addEventIfNew(MidiEvent(queueNote(60, 100), MidiEvent::single));
    list.addEventIfNew(MidiEvent(juce::MidiMessage::noteOff(1, 60), MidiEvent::single)); // the same key
    list.addEventIfNew(MidiEvent(miditest::cc(1, 7, 1), MidiEvent::single));
    list.addEvent(MidiEvent(miditest::cc(1, 7, 2), MidiEvent::single));
    ASSERT_EQ(list.getNumEvents(), 3);
    EXPECT_EQ(list.getEvent(0).getSecondDataByte(), 100);
    EXPECT_EQ(list.getEvent(2).getSecondDataByte(), 2);
    list.clear();
    EXPECT_EQ(list.getNumEvents(), 0);
}
