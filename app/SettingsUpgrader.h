#pragma once

#include "app/program/Version.h"
#include "settings/SettingsManager.h"
#include "settings/SettingsUpgrader.h"

namespace tarvelion_program
{
/** The program's settings upgrader: no stored setting needs converting between this program's
    versions, so it only stamps the running version into "programVersion". The program object owns
    one for its whole life. */
class SettingsUpgrader : public settings::SettingsUpgrader
{
public:
    /** The program settings provider's "programVersion" setting. */
    static constexpr int programVersionId = 5;

    SettingsUpgrader() = default;
    ~SettingsUpgrader() = default;

    bool upgradeAfterOpening(juce::PropertiesFile&) override { return false; }

    /** Stores the running version's numbers ("2.0.4": no stage, no 64-bit mark) in
        "programVersion" at once when the stored text differs, and answers true; the caller then
        saves the settings file. False, changing nothing, when the text is already that one or the
        setting is not defined. Message thread. */
    bool upgrade(settings::SettingsManager& settings, const program::Version& running);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsUpgrader)
};
} // namespace tarvelion_program
