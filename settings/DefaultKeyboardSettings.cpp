/*
 * Connects the application's command key mappings with the stored settings and with a page for
 * editing them. The page works directly on the live mapping set, whose change messages arrive here
 * and are passed on to the settings manager. Saving, loading and writing defaults share one key,
 * under which the mappings are stored as XML.
 */
#include "settings/DefaultKeyboardSettings.h"

#include "foundation/core/DocumentReader.h"
#include "settings/SettingsManager.h"

namespace settings
{
namespace
{
const char* const keyMappingsKey = "keyMappings";
}

DefaultKeyboardSettings::DefaultKeyboardSettings(juce::KeyPressMappingSet& mappingSet, SettingsManager* owner)
    : mappings(&mappingSet), manager(owner)
{
    mappings->addChangeListener(this);
}

DefaultKeyboardSettings::~DefaultKeyboardSettings() { mappings->removeChangeListener(this); }

std::unique_ptr<juce::Component> DefaultKeyboardSettings::createComponent()
{
    return std::make_unique<KeyMappingContentComponent>(*mappings);
}

void DefaultKeyboardSettings::saveTo(juce::PropertySet& properties)
{
    if (const auto xml = mappings->createXml(true))
        properties.setValue(keyMappingsKey, xml.get());
}

void DefaultKeyboardSettings::writeDefaultsTo(juce::PropertySet& properties)
{
    // The reset happens on a copy, which has none of the original's listeners, so it changes no
    // live mapping and reports no change.
    juce::KeyPressMappingSet defaults(*mappings);
    defaults.resetToDefaultMappings();
    if (const auto xml = defaults.createXml(true))
        properties.setValue(keyMappingsKey, xml.get());
}

void DefaultKeyboardSettings::loadFrom(juce::PropertySet& properties)
{
    loading = true;
    if (const auto xml = core::readXml(properties.getValue(keyMappingsKey)))
        mappings->restoreFromXml(*xml);
    loading = false;
}

void DefaultKeyboardSettings::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // Without a manager, changes still apply to the live mappings but are reported to no one.
    if (!loading && manager != nullptr)
        manager->settingsChanged();
}

//==============================================================================
KeyMappingContentComponent::KeyMappingContentComponent(juce::KeyPressMappingSet& mappings)
{
    // Adding a child by pointer does not pass ownership; the destructor deletes it through
    // deleteAllChildren.
    addAndMakeVisible(new juce::KeyMappingEditorComponent(mappings, true));
}

KeyMappingContentComponent::~KeyMappingContentComponent() { deleteAllChildren(); }

void KeyMappingContentComponent::resized()
{
    if (auto* editor = getChildComponent(0))
        editor->setBounds(15, 15, juce::jmax(0, getWidth() - 30), juce::jmax(0, getHeight() - 30));
}
} // namespace settings
