/*
 * Hosts a mapping editor over the whole page and gives it the control centre's mapping for (0, 0);
 * without a centre or such a mapping the editor is shown with no object set.
 */
#include "app/preferences/pages/KeyboardSettingsComponent.h"

#include "control/ControlCenter.h"
#include "control/KeyboardControllerMapping.h"
#include "controlui/ControllerMappingEditor.h"

namespace tarvelion_engine
{
KeyboardSettingsComponent::KeyboardSettingsComponent()
    : editor(std::make_unique<control::ControllerMappingEditor>(&control::KeyboardControllerList::getInstance()))
{
    if (auto* centre = control::ControlCenter::getProgramControlCenter())
        if (auto keyboard = centre->getControllerMapping(0, 0))
            editor->setObject(keyboard);
    addAndMakeVisible(*editor);
}

// Defined here because the header only forward-declares the editor's type, and unique_ptr needs
// the full type to delete it.
KeyboardSettingsComponent::~KeyboardSettingsComponent() = default;

void KeyboardSettingsComponent::resized() { editor->setBounds(getLocalBounds()); }
} // namespace tarvelion_engine
