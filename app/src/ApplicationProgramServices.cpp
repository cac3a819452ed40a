/*
 * Forwards what the libraries ask to the program's free accessor functions, to the running
 * Program, to the analytics tracker or to the edition record. The class adds no fields, so an
 * answer reflects the program at the time of the call. The two methods that go through
 * Program::getInstance test it for null first, so both can be called while no program runs.
 */
#include "app/src/ApplicationProgramServices.h"

#include "app/Accessors.h"
#include "app/EditionFeatures.h"
#include "app/analytics/Tracker.h"
#include "app/program/Program.h"
#include "settings/SettingsFile.h"

namespace tarvelion_program
{
// The accessors are named like the operations here: qualified calls reach the free functions.
juce::String ApplicationProgramServices::getProgramName() const { return tarvelion_program::getProgramName(); }

juce::String ApplicationProgramServices::getCompanyName() const { return tarvelion_program::getCompanyName(); }

juce::String ApplicationProgramServices::getBundleIdentifier() const
{
    return tarvelion_program::getBundleIdentifier();
}

juce::String ApplicationProgramServices::getVersionText(bool withStage, bool stageAsNumber, bool withBits) const
{
    return tarvelion_program::getVersion().toString(withStage, stageAsNumber, withBits);
}

juce::File ApplicationProgramServices::getExecutableFile() const { return tarvelion_program::getApplicationFolder(); }

settings::SettingsManager* ApplicationProgramServices::getSettings()
{
    // Null until the settings file exists: the libraries ask before and after it too.
    auto* running = program::Program::getInstance();
    // A caller gets the same null whether no program runs or the running one has no settings yet,
    // and cannot tell the two apart.
    return running != nullptr ? running->getSettings() : nullptr;
}

void ApplicationProgramServices::saveSettings() { tarvelion_program::saveSettings(); }

void ApplicationProgramServices::togglePreferences() { tarvelion_program::togglePreferences(); }

bool ApplicationProgramServices::isPreferencesVisible() const { return tarvelion_program::isPreferencesVisible(); }

void ApplicationProgramServices::trackEvent(const juce::String& category, const juce::String& action,
                                            const juce::String& label, int value, bool interactive)
{
    google_analytics::useTracker([&](google_analytics::TrackerBase& tracker) {
        tracker.sendEvent(category, action, label, value, interactive);
    });
}

void ApplicationProgramServices::trackScreenView(const juce::String& screenName)
{
    google_analytics::useTracker(
        [&](google_analytics::TrackerBase& tracker) { tracker.sendScreenView(screenName, {}, {}); });
}

juce::URL ApplicationProgramServices::getWebsiteUrl(bool devicesPage) const
{
    return tarvelion_program::getWebsiteUrl(devicesPage);
}

juce::String ApplicationProgramServices::getDeploymentValue(const juce::String& key) const
{
    if (auto* running = program::Program::getInstance())
        return running->getDeployment().get(key);
    // Without a running program the answer is an empty string, whatever the key.
    return {};
}

// Reads the edition record directly, so unlike getSettings and getDeploymentValue it needs no
// running program; the index is passed on as given.
bool ApplicationProgramServices::hasFeatureAt(int index) const { return program::EditionFeatures::get().isOn(index); }
} // namespace tarvelion_program
