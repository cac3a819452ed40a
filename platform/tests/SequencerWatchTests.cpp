/*
 * Opens an ALSA sequencer client beside the backend's device watch and checks that a port's coming
 * and going each raise the callback and change the list of inputs. The callback is expected on the
 * message thread, which the test itself occupies, so the test pumps messages until the counter
 * moves. Without access to the sequencer's device file it expects nothing listed or announced,
 * then skips.
 */
#include "platform/midi/MidiDevices.h"
#include "platform/midi/SequencerWatch.h"
#include "tests/MessageLoop.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace platform::midi
{
namespace
{
bool haveSequencer() { return ::access(sequencerDevicePath, R_OK | W_OK) == 0; }

bool listsInputNamed(const juce::String& name)
{
    for (const auto& device : JuceBackend().getAvailableInputs())
        if (device.name.contains(name))
            return true;
    return false;
}
} // namespace

TEST(SequencerWatch, APortMadeOrEndedByAnotherClientIsAnnouncedOnTheMessageThread)
{
    juce::ScopedJuceInitialiser_GUI gui;
    int calls = 0;
    bool onMessageThread = true;
    // The callback writes to the locals above by reference, so the watch is declared after them
    // and goes before them on an early return. A single call off the message thread keeps the flag
    // false for good.
    auto watch = JuceBackend().watchDevices([&] {
        ++calls;
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    });
    ASSERT_NE(watch, nullptr) << "the backend tells of changes, so that nobody lists the devices again and again";
    if (!haveSequencer())
    {
        // Nothing to list, and nothing announced: the watch sleeps until the sequencer's file comes.
        EXPECT_TRUE(JuceBackend().getAvailableInputs().isEmpty());
        watch.reset();
        EXPECT_EQ(calls, 0);
        GTEST_SKIP() << "no ALSA sequencer (" << sequencerDevicePath << ") on this machine";
    }

    // A client of the test's own, with one port others can read from, as a device's.
    snd_seq_t* client = nullptr;
    ASSERT_GE(snd_seq_open(&client, "default", SND_SEQ_OPEN_DUPLEX, 0), 0);
    snd_seq_set_client_name(client, "Sequencer watch test");
    // Read after the client is opened, so that calls already counted cannot pass for the port's
    // own.
    const int before = calls;
    const int port =
        snd_seq_create_simple_port(client, "Watched port", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_GE(port, 0);
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return calls > before; }));
    EXPECT_TRUE(listsInputNamed("Watched port"));

    const int made = calls;
    snd_seq_delete_simple_port(client, port);
    snd_seq_close(client);
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return calls > made; }));
    EXPECT_FALSE(listsInputNamed("Watched port"));
    EXPECT_TRUE(onMessageThread);
    watch.reset();
}
} // namespace platform::midi
