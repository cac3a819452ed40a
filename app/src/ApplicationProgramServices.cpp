#include "app/src/ApplicationProgramServices.h"

#include "app/analytics/Tracker.h"
#include "app/program/Program.h"
#include "settings/SettingsFile.h"

namespace tarvelion_program
{
ApplicationProgramServices::ApplicationProgramServices(program::Program& owner) : program(owner) {}

juce::String ApplicationProgramServices::getProgramName() const { return program.getName(); }

juce::String ApplicationProgramServices::getVersionText(bool withStage, bool stageAsNumber, bool withBits) const
{
    return program.getVersion().toString(withStage, stageAsNumber, withBits);
}

juce::File ApplicationProgramServices::getExecutableFile() const
{
    if (!program.getArguments().isEmpty())
        return program.getExecutableFile();
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile);
}

settings::SettingsManager* ApplicationProgramServices::getSettings() { return program.getSettings(); }

void ApplicationProgramServices::saveSettings() { program.saveSettings(); }

void ApplicationProgramServices::trackEvent(const juce::String& category, const juce::String& action,
                                            const juce::String& label, int value, bool interactive)
{
    google_analytics::useTracker([&](google_analytics::TrackerBase& tracker) {
        tracker.sendEvent(category, action, label, value, interactive);
    });
}

void ApplicationProgramServices::togglePreferences() { program.togglePreferences(); }

bool ApplicationProgramServices::isPreferencesVisible() const { return program.isPreferencesVisible(); }
} // namespace tarvelion_program
