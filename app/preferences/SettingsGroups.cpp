#include "app/preferences/SettingsGroups.h"

#include "app/preferences/KeyboardSettings.h"
#include "app/preferences/MidiSettings.h"
#include "app/preferences/pages/AudioSettingsComponent.h"
#include "app/preferences/pages/AutopilotSettingsComponent.h"
#include "app/preferences/pages/GeneralSettingsComponent.h"
#include "app/preferences/pages/RecSettingsComponent.h"
#include "engine/session/Session.h"
#include "engine/session/Video.h"
#include "midi/MidiSetup.h"

namespace tarvelion_engine
{
namespace
{
/** The live session's video object, or null (no session, or none in this edition). */
Video* getSessionVideo()
{
    auto* session = Session::getInstance();
    return session != nullptr ? session->getVideo() : nullptr;
}
} // namespace

std::unique_ptr<juce::Component> GeneralSettings::createComponent()
{
    return std::make_unique<GeneralSettingsComponent>();
}

std::unique_ptr<juce::Component> AudioSettings::createComponent() { return std::make_unique<AudioSettingsComponent>(); }

std::unique_ptr<juce::Component> AutopilotSettings::createComponent()
{
    return std::make_unique<AutopilotSettingsComponent>();
}

std::unique_ptr<juce::Component> RecordSettings::createComponent() { return std::make_unique<RecSettingsComponent>(); }

std::unique_ptr<juce::Component> RecordAndVideoSettings::createComponent()
{
    auto* video = getSessionVideo();
    return std::unique_ptr<juce::Component>(video != nullptr ? video->createRecordAndVideoPreferencePage() : nullptr);
}

std::unique_ptr<juce::Component> VideoSettings::createComponent()
{
    auto* video = getSessionVideo();
    return std::unique_ptr<juce::Component>(video != nullptr ? video->createVideoPreferencePage() : nullptr);
}

void registerSettingsGroups(settings::SettingsManager& manager, const ProductFeatures& features)
{
    registerSettingsGroups(manager, features, [&manager](std::unique_ptr<settings::SettingsGroup> group) {
        manager.addGroup(std::move(group));
    });
}

void registerSettingsGroups(settings::SettingsManager& manager, const ProductFeatures& features,
                            const std::function<void(std::unique_ptr<settings::SettingsGroup>)>& add)
{
    {
        TarvelionSettingsProvider provider(features);
        manager.addProvider(provider);
    }
    add(std::make_unique<GeneralSettings>());
    if (!features.audioPluginSpec)
        add(std::make_unique<AudioSettings>());
    if (features.sorrelcast)
    {
        add(std::make_unique<AutopilotSettings>());
        add(std::make_unique<RecordAndVideoSettings>());
    }
    else
    {
        add(std::make_unique<RecordSettings>());
    }
    add(std::make_unique<KeyboardSettings>());
    // One more mapping than there are slots may be made for a new device (MidiSetup keeps n + 1).
    midi::MidiSetup::setCreationLimit(settingIds::numMidiControllerSlots);
    add(std::make_unique<MidiSettings>());
    if (features.sorrelcast)
        add(std::make_unique<VideoSettings>());
}
} // namespace tarvelion_engine
