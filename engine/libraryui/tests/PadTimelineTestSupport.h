#pragma once

#include "engine/libraryui/AdsrSlider.h"
#include "engine/libraryui/LibraryPadTimelineServices.h"
#include "engine/libraryui/PadTimeline.h"
#include "engine/session/FocusedPad.h"
#include "engine/tests/LoadedPadTestSupport.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

namespace tarvelion_engine::timeline_test
{
/** The library's services without the skin: the names are kept, no layout manager is made. */
struct TestTimelineServices final : LibraryPadTimelineServices
{
    void registerComponent(juce::Component& component, const juce::String& name) override
    {
        // The default's on purpose: the library's would make the layout manager.
        PadTimelineServices::registerComponent(component, name); // NOLINT(bugprone-parent-virtual-call)
    }
};

/** A session whose focused pads have drawn timelines, with the program's settings; loops made by
    sox as the tests load them. */
class PadTimelineTest : public pad_test::LoadedPadTest
{
protected:
    void SetUp() override
    {
        PadTimelineServices::install(&services);
        LoadedPadTest::SetUp();
        settingsManager.addProvider(settingsProvider);
        tarvelion_program::getTestProgramServices().setSettings(&settingsManager);
    }
    void TearDown() override
    {
        LoadedPadTest::TearDown();
        tarvelion_program::getTestProgramServices().setSettings(nullptr);
        PadTimelineServices::install(nullptr);
    }

    FocusedPad& focused() { return *session->getFocusedPad(0); }
    PadTimeline& timeline() { return dynamic_cast<PadTimeline&>(*focused().getTimeline()); }

    /** An 8 s sine (sox -n -r 44100 -c 2 t.wav synth 8 sine 440) as a library track of 120 BPM,
        16 beats. */
    juce::File tempoLoop()
    {
        const auto file = scratch.getChildFile("t.wav");
        return file.existsAsFile() ? file : samples::test::makeSineLoop(file, 8.0);
    }
    std::int64_t insertTempoTrack()
    {
        return database().insertOrFail(samples::SampleTrack::tableName,
                                       samples::test::namedValues({
                                           { "name", "t" },
                                           { "filePath", tempoLoop().getFullPathName() },
                                           { "duration", 8.0 },
                                           { "mediaTypeId", 1 },
                                           { "typeId", 1 },
                                           { "sampleSourceId", 3 },
                                           { "bpm", 120.0 },
                                           { "beats", 16 },
                                       }));
    }
    /** Starts loading the tempo loop into the main-grid pad at (column, 0). */
    Pad& startLoading(int column)
    {
        auto& pad = *session->getGridPad(0, column, 0);
        pad.setMediaId("sampleTracks:" + juce::String(insertTempoTrack()));
        return pad;
    }
    bool loaded(Pad& pad)
    {
        return runUntil([&] {
            return !pad.isMediaLoading() && pad.getAudioProcessor()->getMediaSource() != nullptr
                   && pad.getAudioProcessor()->getSourceLength() > 0.0 && pad.getSamplePad() != nullptr
                   && !pad.isMediaRefreshPending();
        });
    }

    TestTimelineServices services;
    settings::SettingsManager settingsManager;
    TarvelionSettingsProvider settingsProvider;
};
} // namespace tarvelion_engine::timeline_test
