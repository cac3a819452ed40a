// The MIDI set-up against a real session on loopback devices: a device named like a built-in
// controller gets its document, plays its start-up, launches pads and shows their states, shifts to
// the drumming pads, and goes dark when the set-up goes; a second controller on the same control
// gets a fader's feedback that the moving one is not sent back.
#include "control/AliasTable.h"
#include "control/CommandEchoFilter.h"
#include "control/ControlCenter.h"
#include "control/tests/ControlTestSupport.h"
#include "engine/media/AsyncReaderFactory.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "engine/session/SessionLibraryEngine.h"
#include "engine/tests/GraphTestSupport.h"
#include "engine/tests/OfflineAudioDevice.h"
#include "mapping/PluginHolder.h"
#include "media/recorder/Recorder.h"
#include "midi/MidiControllerList.h"
#include "midi/MidiInputs.h"
#include "midi/MidiPresetCatalogue.h"
#include "midi/MidiSetup.h"
#include "midi/tests/MidiOutputTestSupport.h"
#include "platform/midi/LoopbackMidi.h"
#include "samples/Collection.h"
#include "samples/tests/SamplesTestSupport.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

namespace tarvelion_engine
{
namespace
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;

constexpr double setupRunRate = 48000.0;
constexpr int setupRunBlock = 512;
// 60 / 120 s x 48000 = 24000, so this depends on both the rate above and the tempo given to the
// session in SetUp. A bar of four beats is 96000 frames.
constexpr juce::int64 setupRunBeat = 24000; // frames of a beat at 120 BPM

/** The APC Mini's start-up (and shut-down): its pads, its start button and its faders dark. */
std::vector<std::string> apcDarkMessages()
{
    // Order counts, because the tests compare the list as a sequence: 72 notes from 0x00 to 0x47,
    // note 0x59, then the nine controllers 0x30 to 0x38, 82 messages in all.
    std::vector<std::string> messages;
    const auto add = [&](const juce::MidiMessage& m) { messages.push_back(midi::test::outputHex(m)); };
    // The cast selects the overload that takes the velocity as a byte rather than as a float. A
    // note-on with velocity 0 is sent as it stands, so note 0 reads "90 00 00".
    for (int note = 0; note < 0x48; ++note)
        add(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(0)));
    add(juce::MidiMessage::noteOn(1, 0x59, static_cast<juce::uint8>(0)));
    for (int cc = 0x30; cc <= 0x38; ++cc)
        add(juce::MidiMessage::controllerEvent(1, cc, 0));
    return messages;
}

/** The messages as python3-mido's parse_all reads the bytes, each as its hexadecimal text. */
std::vector<std::string> setupRunMidoDecoded(const std::vector<juce::MidiMessage>& messages)
{
    // The messages are joined into one stream without separators, so the Python library has to
    // find their boundaries itself. Any failure returns an empty list, which cannot equal the
    // expected messages.
    juce::MemoryBlock bytes;
    for (const auto& m : messages)
        bytes.append(m.getRawData(), static_cast<size_t>(m.getRawDataSize()));
    const juce::TemporaryFile file(".mid");
    if (!file.getFile().replaceWithData(bytes.getData(), bytes.getSize()))
        return {};
    juce::ChildProcess python;
    if (!python.start(juce::StringArray { "/usr/bin/python3", "-c",
                                          "import sys, mido\n"
                                          "for m in mido.parse_all(open(sys.argv[1], 'rb').read()):\n"
                                          "    print(m.hex())\n",
                                          file.getFile().getFullPathName() }))
        return {};
    std::vector<std::string> decoded;
    for (const auto& line : juce::StringArray::fromLines(python.readAllProcessOutput().trim()))
        if (line.isNotEmpty())
            decoded.push_back(line.trim().toStdString());
    return decoded;
}

/** A float WAV of four beats, for a pad to play. */
juce::File writeSetupRunLoop(const juce::File& folder)
{
    const auto file = folder.getChildFile("loop.wav");
    // Four beats of 24000 frames make 96000, two seconds at this rate.
    juce::AudioBuffer<float> loop(2, 4 * static_cast<int>(setupRunBeat));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < loop.getNumSamples(); ++i)
            loop.setSample(ch, i, 0.25f);
    juce::WavAudioFormat wav;
    // The writer takes over the released stream and completes the file when it is destroyed on
    // return, so the caller gets a finished WAV.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(file.createOutputStream().release(), setupRunRate, 2, 32, {}, 0));
    writer->writeFromAudioSampleBuffer(loop, 0, loop.getNumSamples());
    return file;
}

/** A real session (drumming on) on the test's control centre, its graph run by an offline device,
    the built-in MIDI controllers listed, the MIDI set-up on the centre and loopback MIDI devices. */
class MidiSetupRun : public samples::test::LibraryFolderTest
{
protected:
    // Builds from the bottom up: centre and library engine, then the session on them, then its
    // aliases and running audio, and the MIDI set-up last, so that a device plugged in by a test
    // meets a complete session.
    void SetUp() override
    {
        LibraryFolderTest::SetUp();
        control::ControlCenter::setProgramControlCenter(&centre);
        LibraryEngine::set(&engine);
        ASSERT_TRUE(control::test::finishRegistration(centre));
        mapping::PresetCircuit::setGraphPlugin(mapped::PluginHolder::getInstance()->getPlugin(juce::File()));
        if (getMidiPresetCatalogue().getNumPresets() == 0)
            midi::registerMidiPresets(getMidiPresetCatalogue());
        session = std::make_unique<Session>(nullptr, false, &centre);
        centre.setFirstCommandTarget(session.get());
        // The aliases are taken only once the session's controls have finished registering.
        ASSERT_TRUE(pumpUntil([&] { return !centre.isRegistering(); }));
        aliases.registerControllable(centre);
        session->setTempo(120.0);
        // The driver has its processor before the device starts calling it.
        session->getDriver().setProcessor(&session->getAudioProcessor());
        device.start(&session->getDriver());

        // The loopback backend and the controller list are in place before the set-up is first
        // asked for, so it works with these devices and documents.
        platform::midi::setBackend(&backend);
        midi::createMidiControllerList(midi::getBuiltinMidiControllers(), false);
        auto& setup = midi::MidiSetup::getInstance();
        midi::MidiSetup::setCreationLimit(8);
        setup.setAliasRegistry(&aliases);
        setup.setControlCenter(&centre);
    }

    void TearDown() override
    {
        // The set-up goes first, while the controller list, inputs, backend and session it works
        // with still exist. One test has already deleted it by then, so this call must also do
        // with none left.
        midi::MidiSetup::deleteInstance();
        midi::deleteMidiControllerList();
        midi::MidiInputs::deleteInstance();
        platform::midi::setBackend(nullptr);
        control::CommandEchoFilter::deleteInstance();
        // The device stops before the processor is taken away and the session destroyed, so no
        // block is rendered into either.
        device.stop();
        session->getDriver().setProcessor(nullptr);
        centre.setFirstCommandTarget(nullptr);
        session.reset();
        qorv::Recorder::deleteInstance(); // every session's recorder controls make it
        AsyncReaderFactory::deleteInstance();
        samples::Collection::getInstance().closeDatabase();
        LibraryEngine::set(nullptr);
        control::ControlCenter::setProgramControlCenter(nullptr);
        // The circuits' plug-in pointer is cleared before the holder that owns the plug-in is
        // deleted.
        mapping::PresetCircuit::setGraphPlugin(nullptr);
        deleteMidiPresetCatalogue();
        mapped::PluginHolder::deleteInstance();
        folder.deleteRecursively();
        LibraryFolderTest::TearDown();
    }

    /** Lists an input and an output of the name on one client; the set-up hears of it. */
    void plug(const juce::String& name, int client)
    {
        backend.addInput(name, client);
        backend.addOutput(name, client);
        // Refreshed after both ends are listed, so the output is already there when the set-up
        // hears of the input.
        midi::MidiInputs::getInstance().refreshInputs();
    }
    // Compares the whole name, case included, so "APC MINI" does not find "APC MINI (2)". Returns
    // an empty reference when no mapping has that input.
    core::Ref<midi::MidiControllerMapping> mappingOf(const juce::String& name)
    {
        auto& setup = midi::MidiSetup::getInstance();
        for (int i = 0; i < setup.getNumMappings(); ++i)
            if (auto m = setup.getControllerMapping(i); m->getMidiInputPin()->getValue() == name)
                return m;
        return {};
    }
    // The messages sent to the device since the last clearCaptured, as hexadecimal text, oldest
    // first.
    std::vector<std::string> captured(const juce::String& name)
    {
        std::vector<std::string> texts;
        for (const auto& message : backend.getCaptured(name))
            texts.push_back(midi::test::outputHex(message));
        return texts;
    }
    bool capturedHas(const juce::String& name, const std::string& message)
    {
        const auto all = captured(name);
        return std::find(all.begin(), all.end(), message) != all.end();
    }
    // An unknown alias fails the test but still returns an address, a default one.
    control::ControlAddress address(const juce::String& alias)
    {
        control::ControlAddress a;
        EXPECT_TRUE(aliases.translate(alias, a)) << alias;
        return a;
    }
    // The frame is an absolute position, not a length, and only whole blocks are rendered: from 0,
    // a target of 4800 takes 10 blocks and stops at 5120. A position already passed renders
    // nothing.
    void renderTo(juce::int64 frame)
    {
        while (rendered < frame)
        {
            device.render(1);
            rendered += setupRunBlock;
            // Messages and relayed audio events are handled after every block, so the session's
            // state and the controller's lights keep up with the rendered time.
            juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
            realtime::AudioToMessageRelay::deliverPending();
            device.rendered.assign(device.rendered.size(), {}); // nothing here reads the sound
        }
    }
    Pad& loadedPad(int grid, int column, int row)
    {
        folder.createDirectory();
        auto& pad = *session->getGridPad(grid, column, row);
        pad.loadMedia(writeSetupRunLoop(folder).getFullPathName());
        // Loading runs in the background, so the pad is ready only when it has stopped loading and
        // its processor has a source.
        EXPECT_TRUE(
            pumpUntil([&] { return !pad.isMediaLoading() && pad.getAudioProcessor()->getMediaSource() != nullptr; }));
        EXPECT_TRUE(pumpUntil([&] { return graph_test::heldWhole(pad); }));
        pad.setPlayModeId(Pad::loopPlayMode);
        // Four beats, so a launch waits for the next bar.
        pad.setQuantizeValue(4.0);
        pump(30);
        return pad;
    }

    // Comes before the centre, engine and session, so the features are set before those are made
    // and restored after they are gone.
    const graph_test::ScopedFeatures features { graph_test::graphFeatures(false, true) };
    control::ControlCenter centre;
    SessionLibraryEngine engine;
    std::unique_ptr<Session> session;
    control::AliasTable aliases;
    test::OfflineAudioDevice device { setupRunRate, setupRunBlock };
    // Frames rendered through renderTo so far; rendering the device directly would leave this
    // behind.
    juce::int64 rendered = 0;
    platform::midi::LoopbackBackend backend;
    const juce::File folder { "/tmp/tarvelion-midisetup-" + juce::String(getpid()) };
};
} // namespace

TEST_F(MidiSetupRun, AnApcMiniStartsUpLaunchesPadsShowsStatesShiftsToTheDrumPadsAndGoesDarkAtTheEnd)
{
    auto& pad = loadedPad(0, 0, 0);
    plug("APC MINI", 20);
    // Mappings are made while messages run, not inside plug, hence the wait.
    ASSERT_TRUE(pumpUntil([&] { return midi::MidiSetup::getInstance().getNumMappings() == 1; }));
    const auto apc = mappingOf("APC MINI");
    ASSERT_NE(apc, nullptr);
    ASSERT_NE(apc->getController(), nullptr);
    EXPECT_EQ(apc->getController()->getDocument().getInfo().getProperty(control::ControllerInfo::model), "APC Mini");
    EXPECT_EQ(apc->getOutputDeviceNamePin()->getValue(), "APC MINI");
    EXPECT_TRUE(apc->isOutputOpen());

    // The start-up, in the table's order, as a MIDI library reads the bytes.
    const auto dark = apcDarkMessages();
    // Also guards the fixed 82 used below to cut out the first and the last messages.
    ASSERT_EQ(dark.size(), 82u);
    ASSERT_TRUE(pumpUntil([&] { return captured("APC MINI").size() >= dark.size(); }));
    const auto startup = backend.getCaptured("APC MINI");
    // Only the first 82 are compared, because the lights for the session's current states may
    // already follow them.
    const std::vector<juce::MidiMessage> first(startup.begin(), startup.begin() + 82);
    std::vector<std::string> firstHex;
    for (const auto& m : first)
        firstHex.push_back(midi::test::outputHex(m));
    EXPECT_EQ(firstHex, dark);
    // A second reading of the same bytes, independent of the test's own hexadecimal helper; upper
    // case makes the two texts comparable.
    std::vector<std::string> decoded;
    for (const auto& text : setupRunMidoDecoded(first))
        decoded.push_back(juce::String(text).toUpperCase().toStdString());
    EXPECT_EQ(decoded, dark);

    // A press on the loaded pad launches it: quantised first, playing from the next bar.
    session->getAudioProcessor().setParameterValue(SessionAudioProcessor::bypassClockParameter, 0.0f, false);
    // Nothing has been rendered yet, so renderTo's frames count from the clock's start: beat 1 is
    // at 24000 and the next bar at 96000.
    session->getBeatClock().start(0.0);
    // A fifth of a beat into the first bar, so the press has to wait for the bar line.
    renderTo(4800);
    pump(200);
    // Cleared so that the searches below find only what the press brings about.
    backend.clearCaptured();
    // Note 0x38 is the loaded pad's button, and its light uses the same note: velocity 05 while
    // quantised, 03 while playing.
    backend.inject("APC MINI", juce::MidiMessage::noteOn(1, 0x38, static_cast<juce::uint8>(0x7f)));
    ASSERT_TRUE(backend.waitUntilDelivered());
    ASSERT_TRUE(pumpUntil([&] { return pad.isQuantizePending(); }));
    // While it waits for the bar its light blinks with the beats.
    renderTo(setupRunBeat + 8 * setupRunBlock);
    EXPECT_TRUE(pumpUntil([&] { return capturedHas("APC MINI", "90 38 05"); }));
    EXPECT_FALSE(capturedHas("APC MINI", "90 38 03"));
    // Frame 100096, eight blocks past the bar line.
    renderTo(4 * setupRunBeat + 8 * setupRunBlock);
    ASSERT_TRUE(pumpUntil([&] { return capturedHas("APC MINI", "90 38 03"); }));
    {
        const auto all = captured("APC MINI");
        // The search for the playing light starts at the first quantised one. If either is missing
        // it ends at the end of the list and fails.
        const auto quantised = std::find(all.begin(), all.end(), "90 38 05");
        EXPECT_NE(std::find(quantised, all.end(), "90 38 03"), all.end()) << "playing after quantised";
    }

    // A control's state becomes the controller's light.
    const auto mute = address("fam(Column)[0x1].ColumnMute");
    backend.clearCaptured();
    // Sent as a command from the user interface, not from the controller, so the light can only
    // come from the control's new state.
    control::ControlCommand muting(
        mute, control::ControlAction(control::ControlAction::setLogicKind, control::ControlValue::logic(true)));
    muting.origin = control::CommandOrigin::userInterface;
    ASSERT_TRUE(centre.performCommand(muting, control::Modifiers()));
    EXPECT_TRUE(pumpUntil([&] { return capturedHas("APC MINI", "90 40 7F"); }));

    // Shift latches modifier 1: the drumming pads' states now go out, on the same notes.
    const control::ControlState drumState(address("fam(DrummingPadColumn1)[0x1].PadState"),
                                          control::ControlValue::integer(1));
    backend.clearCaptured();
    centre.postState(drumState);
    // A message that must not come cannot be waited for, so a fixed time is given for it to turn
    // up.
    pump(300);
    EXPECT_FALSE(capturedHas("APC MINI", "90 38 01")) << "no drumming feedback without the shift";
    // Only the press is sent and no release, yet the modifier has to stay on for the rest of the
    // test.
    backend.inject("APC MINI", juce::MidiMessage::noteOn(1, 0x62, static_cast<juce::uint8>(0x7f)));
    ASSERT_TRUE(backend.waitUntilDelivered());
    ASSERT_TRUE(pumpUntil([&] { return centre.getModifierValue(1).getLogic(); }));
    // Cleared after the shift has taken effect, so the light found next belongs to the state
    // posted again below.
    backend.clearCaptured();
    centre.postState(drumState);
    EXPECT_TRUE(pumpUntil([&] { return capturedHas("APC MINI", "90 38 01"); }));

    // The set-up goes: the controller goes dark.
    pump(100);
    backend.clearCaptured();
    midi::MidiSetup::deleteInstance();
    EXPECT_TRUE(pumpUntil([&] { return captured("APC MINI").size() >= dark.size(); }));
    const auto last = captured("APC MINI");
    ASSERT_GE(last.size(), dark.size());
    // The last 82 messages, so feedback may come before the shut-down but nothing may follow it
    // and light the controller again.
    EXPECT_EQ(std::vector<std::string>(last.end() - 82, last.end()), dark);
}

TEST_F(MidiSetupRun, AnIndexedNameGetsTheDocumentAndADifferentlyCasedOneNone)
{
    plug("APC MINI (2)", 21);
    plug("apc mini", 22);
    // Both devices get a mapping, with or without a matching document; the difference is whether
    // the mapping has a controller.
    ASSERT_TRUE(pumpUntil([&] { return midi::MidiSetup::getInstance().getNumMappings() == 2; }));
    ASSERT_NE(mappingOf("APC MINI (2)"), nullptr);
    ASSERT_NE(mappingOf("APC MINI (2)")->getController(), nullptr);
    EXPECT_EQ(mappingOf("APC MINI (2)")->getController()->getId(), 199431154);
    ASSERT_NE(mappingOf("apc mini"), nullptr);
    EXPECT_EQ(mappingOf("apc mini")->getController(), nullptr);
}

TEST_F(MidiSetupRun, AFaderMovedOnOneControllerIsFedBackToTheOtherAndNotEchoedToItself)
{
    plug("APC MINI", 20);
    plug("APC MINI (2)", 21);
    ASSERT_TRUE(pumpUntil([&] { return midi::MidiSetup::getInstance().getNumMappings() == 2; }));
    const auto first = mappingOf("APC MINI"), second = mappingOf("APC MINI (2)");
    ASSERT_TRUE(first != nullptr && second != nullptr);
    ASSERT_TRUE(first->getController() != nullptr && second->getController() != nullptr);
    for (const auto& m : { first, second })
        m->getMessageInvoker().setRefreshAddresses({}); // only the move's own feedback
    // Gives the start-up messages of both controllers time to pass before the capture is cleared.
    pump(500);

    // A value the fader takes over at once: within one step of where it stands, not equal to it.
    const auto volume = address("fam(Column)[0x1].ColumnVolume");
    control::ControlValue before;
    ASSERT_TRUE(centre.getControlValue(volume, before));
    // Compares positions in steps of 1/128, while a fader sends cc / 127.
    const auto onGrid = [](double x) { return std::nearbyint(128.0 * x); };
    // Stays -1 when no fader value qualifies, which the assertion after the loop catches.
    int moved = -1;
    // Takes the lowest value that fits. From a volume of 1.0, for instance, the grid position is
    // 128: 125 lands on 126, two steps away, while 126 lands on 127 and is chosen. 127 would equal
    // the volume and move nothing.
    for (int cc = 0; cc < 128 && moved < 0; ++cc)
        if (std::abs(onGrid(cc / 127.0) - onGrid(before.getNormal())) <= 1.0
            && std::abs(cc / 127.0 - before.getNormal()) > 1e-6)
            moved = cc;
    ASSERT_GE(moved, 0);

    backend.clearCaptured();
    backend.inject("APC MINI", juce::MidiMessage::controllerEvent(1, 0x30, moved));
    ASSERT_TRUE(backend.waitUntilDelivered());
    // The same 1e-6 as in the choice above, so the wait ends only once the fader has really
    // changed the volume.
    ASSERT_TRUE(pumpUntil([&] {
        control::ControlValue now;
        return centre.getControlValue(volume, now) && std::abs(now.getNormal() - before.getNormal()) > 1e-6;
    }));
    EXPECT_TRUE(pumpUntil([&] { return capturedHas("APC MINI (2)", "B0 30 7D"); }));
    // Leaves time for an echo to arrive, since its absence cannot be waited for.
    pump(300);
    for (const auto& message : captured("APC MINI"))
        EXPECT_NE(message.substr(0, 5), "B0 30") << "echoed to the fader that moved";
}
} // namespace tarvelion_engine
