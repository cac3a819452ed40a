#pragma once

#include "settings/ProgramServices.h"

namespace tarvelion_program
{
/** What the libraries below the shell ask of the program, answered through the application
    accessors from the running program: its identity, its version record, its executable, its
    settings and its edition's features; analytics events go to the tracker
    (google_analytics::getTracker), which drops them unless the user allows reporting. */
class ApplicationProgramServices final : public ProgramServices
{
public:
    juce::String getProgramName() const override;
    juce::String getCompanyName() const override;
    juce::String getBundleIdentifier() const override;
    juce::String getVersionText(bool withStage, bool stageAsNumber, bool withBits) const override;
    juce::File getExecutableFile() const override;
    settings::SettingsManager* getSettings() override;
    void saveSettings() override;
    void trackEvent(const juce::String& category, const juce::String& action, const juce::String& label, int value,
                    bool interactive) override;
    /** Through the tracker's consent, as the events: without the user's opt-in nothing is sent. */
    void trackScreenView(const juce::String& screenName) override;
    juce::URL getWebsiteUrl(bool devicesPage) const override;
    /** From the running program's deployment file. */
    juce::String getDeploymentValue(const juce::String& key) const override;
    void togglePreferences() override;
    bool isPreferencesVisible() const override;
    /** The process-wide edition record's flag. */
    bool hasFeatureAt(int index) const override;
};
} // namespace tarvelion_program
