#pragma once

#include "settings/ProgramServices.h"

namespace program
{
class Program;
}

namespace tarvelion_program
{
/** What the libraries below the shell ask of the program, answered from the running program:
    its name, its version record, its executable and its settings; analytics events go to the
    tracker (google_analytics::getTracker), which drops them unless the user allows reporting. */
class ApplicationProgramServices final : public ProgramServices
{
public:
    explicit ApplicationProgramServices(program::Program& program);

    juce::String getProgramName() const override;
    juce::String getVersionText(bool withStage, bool stageAsNumber, bool withBits) const override;
    juce::File getExecutableFile() const override;
    settings::SettingsManager* getSettings() override;
    void saveSettings() override;
    void trackEvent(const juce::String& category, const juce::String& action, const juce::String& label, int value,
                    bool interactive) override;
    void togglePreferences() override;
    bool isPreferencesVisible() const override;

private:
    program::Program& program;
};
} // namespace tarvelion_program
