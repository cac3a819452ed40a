#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace control
{
class ControllerMappingEditor;
}

namespace tarvelion_engine
{
/** The "Keyboard" page: the controller mapping editor over the keyboard controller list, showing
    the control centre's first keyboard mapping; it fills the page. Message thread. */
class KeyboardSettingsComponent : public juce::Component
{
public:
    KeyboardSettingsComponent();
    ~KeyboardSettingsComponent() override;

    void resized() override;

    control::ControllerMappingEditor& getEditor() const noexcept { return *editor; }

private:
    std::unique_ptr<control::ControllerMappingEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardSettingsComponent)
};
} // namespace tarvelion_engine
