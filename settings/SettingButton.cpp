/*
 * Binds a button to a setting through the manager: a click only writes the value, and the toggle
 * state is read back when the manager announces that id.
 */
#include "settings/SettingButton.h"

namespace settings
{
SettingButton::SettingButton(SettingsManager& settingsManager, int id, int buttonValue, const juce::String& text)
    : juce::TextButton(text, text), settingId(id), value(buttonValue), manager(&settingsManager)
{
    manager->addListener(this);
    showSetting();
}

SettingButton::~SettingButton() { manager->removeListener(this); }

void SettingButton::showSetting()
{
    // A notification here would act as a click and run clicked().
    setToggleState(manager->getValue(settingId).getIntValue() == value, juce::dontSendNotification);
}

void SettingButton::clicked()
{
    if (canChangeSetting())
        manager->setValue(settingId, PropertyValue(value), false);
}

void SettingButton::settingChanged(const SettingsManager*, int id)
{
    if (id == settingId)
        showSetting();
}

// The name keeps the original text, so each language change translates from that.
void SettingButton::localisationChanged(const lexarium::Localisation*) { setButtonText(juce::translate(getName())); }
} // namespace settings
