/*
 * Passes MIDI both ways through a VstMidi bridge. Events in a host block go to the declared input
 * and reach a recording consumer on another thread, while events given to sendBlock wait in a
 * queue and replace the contents of the next host block. Delivery to the consumer is asynchronous,
 * so tests pump the message loop until it has happened; queued output can be checked as soon as
 * the block returns.
 */
#include "engine/session/VstMidi.h"
#include "midi/MidiInputs.h"
#include "midi/tests/MidiTestSupport.h"
#include "tests/AllocationGuard.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tarvelion_engine
{
namespace
{
// Keeps the buffer's order. The message type is not tested, so this suits buffers that hold only
// notes.
std::vector<int> vstMidiNotes(const juce::MidiBuffer& buffer)
{
    std::vector<int> notes;
    for (const auto metadata : buffer)
        notes.push_back(metadata.getMessage().getNoteNumber());
    return notes;
}

// All notes share sample 0; a MidiBuffer puts an event after those already at its position, so the
// list's order is kept.
juce::MidiBuffer vstMidiNoteBlock(std::initializer_list<int> notes)
{
    juce::MidiBuffer buffer;
    for (const int note : notes)
        buffer.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 0);
    return buffer;
}

/** The bridge with the input "VST MIDI" declared to the MIDI inputs and a consumer routed to it. */
struct VstMidiBridge : miditest::LoopbackTest
{
    VstMidiBridge()
    {
        // The input is declared before a test body opens its bridge, because open finds no input
        // under an undeclared name.
        inputs().addKeptInput(VstMidi::name);
        inputs().refreshInputs();
        inputs().addCallback(VstMidi::name, &consumer);
    }
    // The consumer is a member, so it must be unregistered here, before it is destroyed.
    ~VstMidiBridge() override { inputs().removeCallback(VstMidi::name, &consumer); }

    /** A block the host sends, run as the audio thread runs it; returns what the host gets back. */
    juce::MidiBuffer runBlock(VstMidi& bridge, const juce::MidiBuffer& fromHost)
    {
        // The copy and its reserve are made before the check starts, so only the bridge's own work
        // is held to the audio thread's rules. The caller's buffer stays unchanged.
        juce::MidiBuffer block;
        block.ensureSize(4096);
        block.addEvents(fromHost, 0, -1, 0);
        {
            tarvelion::test::ScopedAudioThreadCheck check("VST MIDI block");
            bridge.processBlockMidi(block);
        }
        return block;
    }

    miditest::RecordingConsumer consumer;
};

TEST_F(VstMidiBridge, HostMidiReachesTheInputOnItsOwnThreadAndNeverGoesBack)
{
    VstMidi bridge;
    bridge.open();
    ASSERT_TRUE(bridge.isOpen());

    const auto back = runBlock(bridge, vstMidiNoteBlock({ 60, 62, 64 }));
    EXPECT_TRUE(back.isEmpty());
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return consumer.received().size() == 3; }));
    std::vector<int> notes;
    for (const auto& event : consumer.received())
        notes.push_back(event.getMessage().getNoteNumber());
    EXPECT_EQ(notes, (std::vector<int> { 60, 62, 64 }));
    // The list of threads is read directly while the input's thread may still use the consumer,
    // hence the lock.
    const std::lock_guard<std::mutex> l(consumer.lock);
    for (const auto& thread : consumer.threads)
        EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(bridge.getDroppedInputCount(), 0);
}

TEST_F(VstMidiBridge, QueuedOutputComesBackInTheNextBlockInOrder)
{
    VstMidi bridge;
    bridge.open();
    ASSERT_TRUE(midi::isVirtualOutputRegistered(&bridge));

    bridge.sendBlock(vstMidiNoteBlock({ 1, 2 }));
    bridge.sendBlock(vstMidiNoteBlock({ 3 }));
    // The host's note 100 is absent: the block is emptied of host events before the queued ones
    // are written to it.
    EXPECT_EQ(vstMidiNotes(runBlock(bridge, vstMidiNoteBlock({ 100 }))), (std::vector<int> { 1, 2, 3 }));
    EXPECT_TRUE(runBlock(bridge, {}).isEmpty()); // returned once only

    // Events at positions past the buffer's event count are not the sender's to queue.
    juce::MidiBuffer late;
    // Three events give a limit of 3: positions 0 and 1 lie below it, 7 does not, so note 11 is
    // left out.
    late.addEvent(juce::MidiMessage::noteOn(1, 9, (juce::uint8) 1), 0);
    late.addEvent(juce::MidiMessage::noteOn(1, 10, (juce::uint8) 1), 1);
    late.addEvent(juce::MidiMessage::noteOn(1, 11, (juce::uint8) 1), 7);
    bridge.sendBlock(late);
    const auto back = runBlock(bridge, {});
    EXPECT_EQ(vstMidiNotes(back), (std::vector<int> { 9, 10 }));
    // Ends as the last event's position, showing that positions survive the queue.
    int position = -1;
    for (const auto metadata : back)
        position = metadata.samplePosition;
    EXPECT_EQ(position, 1);
}

// The bridge is not opened, so the queue must work without it. With 10 events too many, events 0
// to 9 go and event 10 becomes the oldest; the modulo keeps note numbers within 0 to 127.
TEST_F(VstMidiBridge, OutputPastTheCapacityDropsTheOldestAndCountsThem)
{
    VstMidi bridge;
    constexpr int extra = 10;
    for (int i = 0; i < VstMidi::outputCapacity + extra; ++i)
        bridge.sendBlock(vstMidiNoteBlock({ i % 128 }));
    EXPECT_EQ(bridge.getDroppedOutputCount(), extra);
    const auto notes = vstMidiNotes(runBlock(bridge, {}));
    // Fatal, because front and back need a vector that is not empty.
    ASSERT_EQ((int) notes.size(), VstMidi::outputCapacity);
    EXPECT_EQ(notes.front(), extra % 128);
    EXPECT_EQ(notes.back(), (VstMidi::outputCapacity + extra - 1) % 128);
}

TEST_F(VstMidiBridge, WithoutTheInputHostMidiIsDroppedAndOutputStillWorks)
{
    // The consumer is unregistered before the inputs are deleted, and both happen before open
    // looks for the name.
    inputs().removeCallback(VstMidi::name, &consumer);
    midi::MidiInputs::deleteInstance(); // the name is no longer declared
    VstMidi bridge;
    bridge.open();
    EXPECT_FALSE(bridge.isOpen());
    bridge.sendBlock(vstMidiNoteBlock({ 5 }));
    EXPECT_EQ(vstMidiNotes(runBlock(bridge, vstMidiNoteBlock({ 70 }))), (std::vector<int> { 5 }));
    // There is no event to wait for, so a fixed time is given in which a wrong delivery could
    // appear.
    tarvelion::test::pump(50);
    EXPECT_TRUE(consumer.received().empty());
}

TEST_F(VstMidiBridge, AFullInputQueueDropsAndCountsWhatDoesNotFit)
{
    VstMidi bridge;
    bridge.open();
    juce::MidiBuffer flood;
    for (int i = 0; i < VstMidi::inputCapacity * 3; ++i)
        flood.addEvent(juce::MidiMessage::noteOn(1, i % 128, (juce::uint8) 1), 0);
    // The leading 0xf0 is skipped below because createSysExMessage adds the start and end bytes
    // itself: 198 data bytes make a 200-byte message.
    const juce::uint8 longSysex[200] = { 0xf0 };
    flood.addEvent(juce::MidiMessage::createSysExMessage(longSysex + 1, 198), 0);
    runBlock(bridge, flood);
    // How many events fit depends on how fast the input is drained during the block, so the test
    // fixes the sum: each event is either received or counted as dropped.
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&] { return (int64_t) consumer.received().size() + bridge.getDroppedInputCount() == flood.getNumEvents(); }));
    EXPECT_GE(bridge.getDroppedInputCount(), 1);
}
} // namespace
} // namespace tarvelion_engine
