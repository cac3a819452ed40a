/*
 * Registers settings groups whose only job is to build a preference page on request. Each group
 * holds a function, and no page is constructed at registration: the function runs when
 * createComponent is called. The product features read at the start decide which groups are added
 * and which page stands behind "Recording".
 */
#include "app/src/PreferencePageGroups.h"

#include "app/preferences/pages/AudioSettingsComponent.h"
#include "app/preferences/pages/AutopilotSettingsComponent.h"
#include "app/preferences/pages/GeneralSettingsComponent.h"
#include "app/preferences/pages/KeyboardSettingsComponent.h"
#include "app/preferences/pages/MidiSettingsContainer.h"
#include "app/preferences/pages/RecSettingsComponent.h"
#include "engine/session/Session.h"
#include "settings/TarvelionSettingsProvider.h"

#include <functional>

namespace tarvelion_program
{
namespace
{
/** A group whose page is made by a function and which stores nothing of its own. */
class PreferencePageGroup final : public settings::SettingsGroup
{
public:
    PreferencePageGroup(const juce::String& name, std::function<juce::Component*()> pageMaker)
        : settings::SettingsGroup(name), makePage(std::move(pageMaker))
    {
    }
    // Each call makes a new page and hands its ownership to the caller; a maker that returns null
    // gives an empty pointer.
    std::unique_ptr<juce::Component> createComponent() override { return std::unique_ptr<juce::Component>(makePage()); }

private:
    std::function<juce::Component*()> makePage;
};

/** A page of the session's video object, or null without one. */
juce::Component* videoPage(juce::Component* (tarvelion_engine::Video::*page)())
{
    // Looked up at each call, so a session created or discarded after registration is taken into
    // account.
    auto* session = tarvelion_engine::Session::getInstance();
    auto* video = session != nullptr ? session->getVideo() : nullptr;
    return video != nullptr ? (video->*page)() : nullptr;
}
} // namespace

void addPreferencePageGroups(settings::SettingsManager& manager)
{
    using namespace tarvelion_engine;
    const auto features = TarvelionSettingsProvider::getProductFeatures();
    // Captures the manager by reference, which holds because the lambda is not kept beyond this
    // function.
    const auto add = [&](const juce::String& name, std::function<juce::Component*()> page) {
        if (!manager.hasGroup(name))
            manager.addGroup(std::make_unique<PreferencePageGroup>(name, std::move(page)));
    };
    add("General", [] { return new GeneralSettingsComponent(); });
    if (!features.audioPluginSpec)
        add("Audio", [] { return new AudioSettingsComponent(); });
    // Both branches use the name "Recording", so exactly one of the two pages is offered under it.
    if (features.sorrelcast)
    {
        add("Autopilot", [] { return new AutopilotSettingsComponent(); });
        add("Recording", [] { return videoPage(&Video::createRecordAndVideoPreferencePage); });
    }
    else
    {
        add("Recording", [] { return new RecSettingsComponent(); });
    }
    add("Keyboard", [] { return new KeyboardSettingsComponent(); });
    add("Midi", [] { return new MidiSettingsContainer(); });
    // Tested apart from the block above so that Video is added after Midi.
    if (features.sorrelcast)
        add("Video", [] { return videoPage(&Video::createVideoPreferencePage); });
}
} // namespace tarvelion_program
