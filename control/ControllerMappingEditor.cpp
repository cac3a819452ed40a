#include "control/ControllerMappingEditor.h"

#include "control/ControllerInfo.h"

namespace control
{
ControllerMappingEditor::ControllerMappingEditor(ControllerListBase* controllers)
    : controllerList(controllers), nameLabel("controllerName")
{
    nameLabel.setJustificationType(juce::Justification::centredLeft);
    addAndMakeVisible(nameLabel);
}

ControllerMappingEditor::~ControllerMappingEditor()
{
    if (mapping != nullptr)
        mapping->removeListener(this);
}

bool ControllerMappingEditor::setObject(core::Ref<ControllerMapping> object)
{
    if (mapping == object)
        return mapping != nullptr;
    if (mapping != nullptr)
        mapping->removeListener(this);
    mapping = object;
    if (mapping != nullptr)
        mapping->addListener(this);
    showController(mapping != nullptr ? mapping->getController() : nullptr);
    return mapping != nullptr;
}

void ControllerMappingEditor::controllerChanged(const ControllerMapping* subject, core::Ref<Controller> controller)
{
    if (subject == mapping.get())
        showController(controller);
}

void ControllerMappingEditor::showController(const core::Ref<Controller>& controller)
{
    shownName =
        controller != nullptr ? controller->getDocument().getInfo().getProperty(ControllerInfo::model) : juce::String();
    nameLabel.setText(shownName, juce::dontSendNotification);
}

void ControllerMappingEditor::resized() { nameLabel.setBounds(getLocalBounds().reduced(5).withHeight(20)); }
} // namespace control
