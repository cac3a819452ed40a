#pragma once

#include "control/KeyboardControllerMapping.h"
#include "settings/KeyboardSettings.h"

namespace tarvelion_engine
{
/** The computer keyboard's controller mapping of the program: whenever its keyboard changes, the
    new keyboard's document id goes into "keyboardControllerMapping" (the other fields of the value
    stay empty or false). Message thread. */
class KeyboardControllerMapping : public control::KeyboardControllerMapping
{
public:
    KeyboardControllerMapping(control::ControlCenter& centre, control::AliasTranslator* aliases);
    ~KeyboardControllerMapping() override;

    /** Writes the setting, synchronously, once the control centre holds a keyboard mapping. */
    void controllerChangedHook() override;

private:
    control::ControlCenter& centre;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardControllerMapping)
};

/** The "Keyboard" page's group, and the keyboard's controller mapping made from the stored
    setting. Its destructor ends the keyboard controller list. Message thread. */
class KeyboardSettings : public settings::KeyboardSettings
{
public:
    KeyboardSettings() = default;
    /** Deletes the keyboard controller list's instance and forgets the keyboard mapping (the
        control centre keeps its own reference). */
    ~KeyboardSettings() override;

    /** A new KeyboardSettingsComponent. */
    std::unique_ptr<juce::Component> createComponent() override;

    /** Makes the keyboard mapping on the program's control centre and the aliases (once), gives it
        the stored keyboard, or without one the list's first (the second for a French-speaking
        user, when there are two or more), and registers it with the centre. Once the control
        centre and the keyboard controller list exist. */
    static void setUpKeyboardController(control::AliasTranslator* aliases);
    /** The mapping made by the set-up; null before it and after the group's end. */
    static KeyboardControllerMapping* getKeyboardControllerMapping() noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardSettings)
};
} // namespace tarvelion_engine
