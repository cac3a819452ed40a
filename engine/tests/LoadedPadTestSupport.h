#pragma once

#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/Pad.h"
#include "engine/tests/GraphTestSupport.h"
#include "engine/tests/SessionControlsTestSupport.h"
#include "foundation/realtime/AudioToMessageRelay.h"

#include <optional>
#include <vector>

namespace tarvelion_engine::pad_test
{
using control::ControlAction;
using control::ControlAddress;
using control::ControlValue;

/** A session on a library of the test's own with a loaded 10 x 10 pack, its graph run by an offline
    device, into whose pads the test loads sox-made loops through library rows without a tempo. */
class LoadedPadTest : public session_test::RenderedSessionTest
{
protected:
    LoadedPadTest() : RenderedSessionTest(44100.0, 512) {}

    void startSession(bool videoEdition)
    {
        edition.emplace(graph_test::graphFeatures(false, true, videoEdition));
        openSession();
        ASSERT_GT(session->createSamplePack(R"({"name":"pad tests","columnCount":10,"rowCount":10})"), 0);
        // The new pack's light show lights the pads and refreshes them all when it ends: over first.
        ASSERT_TRUE(runUntil([&] { return !session->isGridAnimationRunning(); }));
    }

    void TearDown() override
    {
        RenderedSessionTest::TearDown();
        edition.reset();
    }

    /** The statement's output once the session and the library let go of the file. */
    juce::String readLibrary(const juce::String& statement)
    {
        const auto file = database().getFile(); // the video edition's has a name of its own
        closeSession();
        return samples::test::runSqlite(file, statement);
    }

    /** A stereo sine of that many seconds. */
    juce::File makeLoop(double seconds)
    {
        const auto file = scratch.getChildFile("loop" + juce::String(seconds) + ".wav");
        return file.existsAsFile() ? file : samples::test::makeSineLoop(file, seconds);
    }

    /** A track row for the file with neither tempo nor beats, as a file of unknown tempo leaves it. */
    std::int64_t insertTrack(const juce::File& file, double seconds, int mediaType = 1)
    {
        return samples::test::insertLoopTrack(database(), file, seconds, mediaType, true);
    }

    /** The main-grid pad at (column, 0) with a loop of that many seconds loaded and in the engine. */
    Pad& loadLoop(int column, double seconds, int mediaType = 1)
    {
        auto& pad = *session->getGridPad(0, column, 0);
        pad.setMediaId("sampleTracks:" + juce::String(insertTrack(makeLoop(seconds), seconds, mediaType)));
        EXPECT_TRUE(runUntil([&] {
            return !pad.isMediaLoading() && pad.getAudioProcessor()->getMediaSource() != nullptr
                   && pad.getAudioProcessor()->getSourceLength() > 0.0 && pad.getSamplePad() != nullptr
                   && !pad.isMediaRefreshPending();
        }));
        return pad;
    }

    /** Renders and runs messages until the condition holds (or 20 s passed). */
    bool runUntil(const std::function<bool()>& done, WAIT_SITE_ARGUMENTS)
    {
        return device.renderUntil(done, 20000, 2, file, line);
    }

    static ControlAddress addressOf(Pad& pad, juce::uint16 id)
    {
        juce::uint8 family = 0, device = 0;
        juce::String name;
        pad.getFamily(family, device, name);
        return ControlAddress(family, device, 0, id);
    }

    bool perform(Pad& pad, juce::uint16 id, const ControlAction& action)
    {
        return centre.performCommand(control::ControlCommand(addressOf(pad, id), action), control::Modifiers());
    }
    bool trigger(Pad& pad, juce::uint16 id) { return perform(pad, id, ControlAction::triggerAction); }

    /** Every value posted to the pad's control so far, in order. */
    std::vector<ControlValue> postsTo(Pad& pad, juce::uint16 id)
    {
        deliverPosted();
        const auto address = addressOf(pad, id);
        std::vector<ControlValue> values;
        for (const auto& r : states.get())
            if (r.state.address == address && !isMarker(r.state))
                values.push_back(r.state.value);
        return values;
    }
    /** The last value posted to the pad's control (a void value when none was). */
    ControlValue lastPost(Pad& pad, juce::uint16 id)
    {
        const auto values = postsTo(pad, id);
        return values.empty() ? ControlValue() : values.back();
    }

    std::optional<graph_test::ScopedFeatures> edition;
};
} // namespace tarvelion_engine::pad_test
