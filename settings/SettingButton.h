#pragma once

#include "settings/SettingsManager.h"
#include "settings/lexarium/LocalisationListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace settings
{
/** A button bound to one integer setting: a click sets the setting to the button's value, and the
    button shows itself toggled while the setting holds that value. Message thread. */
class SettingButton : public juce::TextButton, public SettingsListener, public lexarium::LocalisationListener
{
public:
    /** The manager is not owned and must outlive the button. The text is shown untranslated until
        the first change of language. */
    SettingButton(SettingsManager& manager, int settingId, int value, const juce::String& text);
    ~SettingButton() override;

    /** Whether a click may set the setting; always, unless a subclass decides otherwise. */
    virtual bool canChangeSetting() { return true; }

    void clicked() override;
    void settingChanged(const SettingsManager* manager, int id) override;
    void localisationChanged(const lexarium::Localisation* localisation) override;

private:
    void showSetting();

    int settingId;
    int value;
    SettingsManager* manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingButton)
};
} // namespace settings
