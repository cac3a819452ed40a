#include "app/preferences/pages/KeyboardSettingsComponent.h"

#include "control/ControlCenter.h"
#include "control/KeyboardControllerMapping.h"
#include "controlui/ControllerMappingEditor.h"

namespace tarvelion_engine
{
KeyboardSettingsComponent::KeyboardSettingsComponent()
    : editor(std::make_unique<control::ControllerMappingEditor>(&control::KeyboardControllerList::getInstance()))
{
    // The editor's own colours suit a light page: on the preferences' dark window, light text and
    // brighter glyphs.
    editor->getEventMappingEditor().setColours(juce::Colour(0x00ffffff), juce::Colour(0xffd8d8d8),
                                               juce::Colour(0xff3cb043), juce::Colour(0xffe04848),
                                               juce::Colour(0xff5b8def));
    if (auto* centre = control::ControlCenter::getProgramControlCenter())
        if (auto keyboard = centre->getControllerMapping(0, 0))
            editor->setObject(keyboard);
    addAndMakeVisible(*editor);
}

KeyboardSettingsComponent::~KeyboardSettingsComponent() = default;

void KeyboardSettingsComponent::resized() { editor->setBounds(getLocalBounds()); }
} // namespace tarvelion_engine
