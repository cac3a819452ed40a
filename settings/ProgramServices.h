#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

namespace settings
{
class SettingsManager;
}

namespace tarvelion_program
{
/** What the libraries below the shell ask of the running program: its name and version, where its
    executable and default packs lie, its settings and an analytics sink. The shell registers its
    own at start-up (setProgramServices) and clears it at shut-down; until then, and in tests, a
    test implementation answers (getTestProgramServices). */
class ProgramServices
{
public:
    virtual ~ProgramServices() = default;

    virtual juce::String getProgramName() const = 0;
    /** The maker's name. */
    virtual juce::String getCompanyName() const = 0;
    virtual juce::String getBundleIdentifier() const = 0;
    /** major.minor.revision, then with withStage either "." and the stage number (stageAsNumber)
        or a blank and the stage word (nothing for a release), then " (64bits)" with withBits. */
    virtual juce::String getVersionText(bool withStage, bool stageAsNumber, bool withBits) const = 0;
    /** The running program's executable file. */
    virtual juce::File getExecutableFile() const = 0;
    /** "Resources/Sample Packs" beside the folder holding the executable. */
    virtual juce::File getDefaultSamplePacksFolder() const;
    /** The program's settings manager; null when it has none yet. */
    virtual settings::SettingsManager* getSettings() = 0;
    /** Writes the settings file now. */
    virtual void saveSettings() = 0;
    /** One analytics event; value 0 is left out, interactive false marks it non-interactive. */
    virtual void trackEvent(const juce::String& category, const juce::String& action, const juce::String& label,
                            int value, bool interactive) = 0;
    /** One analytics screen view of that name, through the same consent as trackEvent; nothing by
        default. */
    virtual void trackScreenView(const juce::String& screenName) { juce::ignoreUnused(screenName); }
    /** false: the maker's home page; true: the page of the MIDI devices known to work. Empty by
        default. */
    virtual juce::URL getWebsiteUrl(bool devicesPage) const
    {
        juce::ignoreUnused(devicesPage);
        return {};
    }
    /** The deployment value of the key (letter case ignored; "STORE_HOST" and the others of the
        deployment file), trimmed; empty when absent, and by default. Any thread. */
    virtual juce::String getDeploymentValue(const juce::String& key) const
    {
        juce::ignoreUnused(key);
        return {};
    }
    /** Shows the preferences window (made when absent) or hides it when it is showing. A program
        without one does nothing. Message thread. */
    virtual void togglePreferences() {}
    virtual bool isPreferencesVisible() const { return false; }
    /** Whether the edition's feature of that name (exact case) is on: by default "Recording",
        "TarvelionSpec", "Sorrelcast", "AudioPluginSpec", "Drumming", "SpeedFactor",
        "VideoScreenSharing" and "TarvelionAudioFx" from the registered product features; false
        for any other name. Any thread. */
    virtual bool hasFeature(const juce::String& name) const;
    /** The flag at that index of the edition's feature record (25: the online services); false
        by default and outside the record. Any thread. */
    virtual bool hasFeatureAt(int index) const;
};

/** The services tests set up: values stored by the test, events and saves recorded. */
class TestProgramServices : public ProgramServices
{
public:
    struct Event
    {
        juce::String category, action, label;
        int value = 0;
        bool interactive = true;
    };

    juce::String getProgramName() const override;
    /** "Brennock" and "com.brennock.tarvelion". */
    juce::String getCompanyName() const override { return "Brennock"; }
    juce::String getBundleIdentifier() const override { return "com.brennock.tarvelion"; }
    juce::String getVersionText(bool withStage, bool stageAsNumber, bool withBits) const override;
    juce::File getExecutableFile() const override;
    settings::SettingsManager* getSettings() override;
    void saveSettings() override;
    void trackEvent(const juce::String& category, const juce::String& action, const juce::String& label, int value,
                    bool interactive) override;
    void trackScreenView(const juce::String& screenName) override;
    /** The address set for it (setWebsiteUrl), empty until then. */
    juce::URL getWebsiteUrl(bool devicesPage) const override;
    /** The value set for the key (setDeploymentValue), empty until then. */
    juce::String getDeploymentValue(const juce::String& key) const override;

    void setProgramName(const juce::String& name);
    /** The parts of the version text: "1.2.3", the stage's number and word ("" for a release), and
        the suffix withBits adds. */
    void setVersion(const juce::String& numbers, int stageNumber, const juce::String& stageWord,
                    const juce::String& bitsSuffix = " (64bits)");
    void setExecutableFile(const juce::File& file);
    void setSettings(settings::SettingsManager* manager);
    void setWebsiteUrl(bool devicesPage, const juce::URL& url);
    void setDeploymentValue(const juce::String& key, const juce::String& value);
    std::vector<Event> getEvents() const;
    /** The screen names of the screen views, in order. */
    juce::StringArray getScreenViews() const;
    int getNumSaves() const;
    /** Back to the defaults (program "Tarvelion", version 1.0.0, the running executable). */
    void reset();

private:
    mutable std::mutex lock;
    juce::String programName { "Tarvelion" };
    juce::String versionNumbers { "1.0.0" };
    int versionStageNumber = 0;
    juce::String versionStageWord;
    juce::String versionBitsSuffix { " (64bits)" };
    juce::File executableFile;
    settings::SettingsManager* settingsManager = nullptr;
    std::vector<Event> events;
    juce::StringArray screenViews;
    juce::URL homePage, devicesPage;
    juce::StringPairArray deploymentValues { true };
    int numSaves = 0;
};

/** Start-up: the shell's services; null at shut-down. The object stays the caller's. */
void setProgramServices(ProgramServices* services) noexcept;
/** The registered services, or the test implementation while none is registered. */
ProgramServices& getProgramServices() noexcept;
TestProgramServices& getTestProgramServices() noexcept;
} // namespace tarvelion_program
