#pragma once

#include "settings/PropertyEditors.h"
#include "settings/SettingsLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace midi
{
class MidiSetupComponent;
}

namespace tarvelion_engine
{
/** The "Midi" page: the "Enable Velocity" row over the MIDI set-up panel, whose hint without a
    device links to the maker's list of compatible devices. Message thread. */
class MidiSettingsContainer : public juce::Component
{
public:
    /** The wording of the hint. */
    static const char* const hintText;

    MidiSettingsContainer();
    ~MidiSettingsContainer() override;

    void resized() override;

    midi::MidiSetupComponent& getContent() const noexcept { return *content; }
    /** Null without a settings manager. */
    juce::Component* getVelocityCheckBox() const noexcept { return velocityBox.get(); }
    /** The address the hint opens (the program's devices page; empty when it has none). */
    const juce::URL& getHintAddress() const noexcept { return hintAddress; }

private:
    settings::BoolPropertyEditor checkBoxEditor { {}, false, false };
    settings::SettingsLabel velocityLabel { "Enable Velocity", "Enable Velocity" };
    std::unique_ptr<juce::Component> velocityBox;
    std::unique_ptr<midi::MidiSetupComponent> content;
    juce::URL hintAddress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiSettingsContainer)
};
} // namespace tarvelion_engine
