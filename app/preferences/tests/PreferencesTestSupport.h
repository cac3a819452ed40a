#pragma once

// The program's settings as the pages find them: a settings manager with the engine's settings for
// an edition's features, registered as the program's, and groups that make the pages as the
// product's groups do.
#include "engine/audio/TarvelionAudioIO.h"
#include "media/recorder/Recorder.h"
#include "midi/MidiInputs.h"
#include "midi/MidiSetup.h"
#include "platform/midi/LoopbackMidi.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tarvelion::test
{
/** A group that makes its page with a function and counts the pages it made. */
class PageGroup final : public settings::SettingsGroup
{
public:
    PageGroup(const juce::String& name, std::function<juce::Component*()> pageMaker, int* madeCount = nullptr)
        : settings::SettingsGroup(name), makePage(std::move(pageMaker)), made(madeCount)
    {
    }
    std::unique_ptr<juce::Component> createComponent() override
    {
        if (made != nullptr)
            ++*made;
        return std::unique_ptr<juce::Component>(makePage());
    }

private:
    std::function<juce::Component*()> makePage;
    int* made;
};

/** The edition's features and a manager with the engine's settings for them, the program's until
    the object goes (the features then back to what they were). MIDI devices are the in-process
    loopback's; the process-wide objects the pages made (recorder, audio device, MIDI set-up) end
    with the object, while its message manager still runs. */
class ProgramSettings
{
public:
    explicit ProgramSettings(const tarvelion_engine::ProductFeatures& features)
        : previous(tarvelion_engine::TarvelionSettingsProvider::getProductFeatures())
    {
        platform::midi::setBackend(&midiDevices);
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features);
        tarvelion_engine::TarvelionSettingsProvider provider(features);
        manager.addProvider(provider);
        tarvelion_program::getTestProgramServices().reset();
        tarvelion_program::getTestProgramServices().setSettings(&manager);
    }
    ~ProgramSettings()
    {
        midi::MidiSetup::deleteInstance();
        midi::MidiInputs::deleteInstance();
        platform::midi::setBackend(nullptr);
        tarvelion_engine::TarvelionAudioIO::deleteInstance();
        qorv::Recorder::deleteInstance();
        tarvelion_program::getTestProgramServices().reset();
        tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(previous);
    }

    static tarvelion_engine::ProductFeatures audioEdition()
    {
        tarvelion_engine::ProductFeatures features;
        features.drumming = true;
        return features;
    }
    static tarvelion_engine::ProductFeatures videoEdition()
    {
        auto features = audioEdition();
        features.sorrelcast = true;
        return features;
    }
    static tarvelion_engine::ProductFeatures pluginBuild()
    {
        auto features = audioEdition();
        features.audioPluginSpec = true;
        return features;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::midi::LoopbackBackend midiDevices;
    settings::SettingsManager manager;

private:
    tarvelion_engine::ProductFeatures previous;
};
} // namespace tarvelion::test
