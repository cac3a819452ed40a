#pragma once

// The product's settings groups: one preferences page each. They call the engine, the MIDI set-up
// and the pages above the settings library, so they live here and the shell registers them;
// settings/ keeps only the base groups.

#include "settings/SettingsGroup.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"

#include <functional>
#include <memory>

namespace tarvelion_engine
{
/** "General": a new GeneralSettingsComponent. */
class GeneralSettings : public settings::SettingsGroup
{
public:
    GeneralSettings() : SettingsGroup("General") {}
    std::unique_ptr<juce::Component> createComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GeneralSettings)
};

/** "Audio": a new AudioSettingsComponent; not in the plug-in build. */
class AudioSettings : public settings::SettingsGroup
{
public:
    AudioSettings() : SettingsGroup("Audio") {}
    std::unique_ptr<juce::Component> createComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioSettings)
};

/** "Autopilot": a new AutopilotSettingsComponent; the video edition only. */
class AutopilotSettings : public settings::SettingsGroup
{
public:
    AutopilotSettings() : SettingsGroup("Autopilot") {}
    std::unique_ptr<juce::Component> createComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AutopilotSettings)
};

/** "Recording": a new RecSettingsComponent (recording folder, format, quality, automatic start);
    outside the video edition. */
class RecordSettings : public settings::SettingsGroup
{
public:
    RecordSettings() : SettingsGroup("Recording") {}
    std::unique_ptr<juce::Component> createComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RecordSettings)
};

/** "Recording" of the video edition: the video object's record-and-video page. */
class RecordAndVideoSettings : public RecordSettings
{
public:
    RecordAndVideoSettings() = default;
    std::unique_ptr<juce::Component> createComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RecordAndVideoSettings)
};

/** "Video": the video object's video page; the video edition only. */
class VideoSettings : public settings::SettingsGroup
{
public:
    VideoSettings() : SettingsGroup("Video") {}
    std::unique_ptr<juce::Component> createComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VideoSettings)
};

/** The shell's settings-groups step: the engine's settings provider, then the groups of the
    edition in page order (General, Audio unless in the plug-in build, Autopilot in the video
    edition, Recording, Keyboard), the MIDI set-up's limit of 8 controller mappings, then Midi and,
    in the video edition, Video. The manager owns the groups. Once at start-up, message thread. */
void registerSettingsGroups(settings::SettingsManager& manager, const ProductFeatures& features);
/** The same, each group handed to add in turn (which is to give it to the manager). */
void registerSettingsGroups(settings::SettingsManager& manager, const ProductFeatures& features,
                            const std::function<void(std::unique_ptr<settings::SettingsGroup>)>& add);
} // namespace tarvelion_engine
