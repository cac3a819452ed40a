/*
 * Gives code a single place to ask about the running program, whether or not a shell has
 * registered itself. getProgramServices returns the registered object, or else the one shared test
 * object, so callers get a usable reference either way. The test object answers from values set
 * beforehand and records events, screen views and saves for later inspection. One mutex guards its
 * state; it is not recursive, so a method holding it must not call another that locks.
 */
#include "settings/ProgramServices.h"

#include "settings/TarvelionSettingsProvider.h"

#include <atomic>

namespace tarvelion_program
{
namespace
{
// Null while nothing is registered. Being atomic protects the pointer itself, not the object
// behind it.
std::atomic<ProgramServices*> registeredProgramServices { nullptr };
} // namespace

juce::File ProgramServices::getDefaultSamplePacksFolder() const
{
    // An executable at /App/Bin/Program gives /App/Resources/Sample Packs. The virtual
    // getExecutableFile is asked, so a path set in a test moves this folder too.
    return getExecutableFile().getParentDirectory().getSiblingFile("Resources").getChildFile("Sample Packs");
}

bool ProgramServices::hasFeature(const juce::String& name) const
{
    const auto features = tarvelion_engine::TarvelionSettingsProvider::getProductFeatures();
    const std::pair<const char*, bool> named[] = {
        { "Recording", features.recording },
        { "TarvelionSpec", features.tarvelionSpec },
        { "Sorrelcast", features.sorrelcast },
        { "AudioPluginSpec", features.audioPluginSpec },
        { "Drumming", features.drumming },
        { "SpeedFactor", features.speedFactor },
        { "VideoScreenSharing", features.videoScreenSharing },
        { "TarvelionAudioFx", features.tarvelionAudioFx },
    };
    // The comparison is case-sensitive, so "recording" matches nothing and falls through to false.
    for (const auto& [featureName, on] : named)
        if (name == featureName)
            return on;
    return false;
}

bool ProgramServices::hasFeatureAt(int) const { return false; }

juce::String TestProgramServices::getProgramName() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return programName;
}

juce::String TestProgramServices::getVersionText(bool withStage, bool stageAsNumber, bool withBits) const
{
    const std::lock_guard<std::mutex> guard(lock);
    juce::String text = versionNumbers;
    if (withStage)
    {
        if (stageAsNumber)
            text << "." << versionStageNumber;
        else if (versionStageWord.isNotEmpty())
            text << " " << versionStageWord;
    }
    if (withBits)
        text << versionBitsSuffix;
    return text;
}

juce::File TestProgramServices::getExecutableFile() const
{
    const std::lock_guard<std::mutex> guard(lock);
    // A default-constructed File means that no path has been set.
    if (executableFile == juce::File())
        return juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    return executableFile;
}

settings::SettingsManager* TestProgramServices::getSettings()
{
    const std::lock_guard<std::mutex> guard(lock);
    // The lock covers reading the pointer only, not later use of the manager, which this class
    // does not own.
    return settingsManager;
}

void TestProgramServices::saveSettings()
{
    const std::lock_guard<std::mutex> guard(lock);
    // Only counts the call; no settings are written.
    ++numSaves;
}

void TestProgramServices::trackEvent(const juce::String& category, const juce::String& action,
                                     const juce::String& label, int value, bool interactive)
{
    const std::lock_guard<std::mutex> guard(lock);
    events.push_back({ category, action, label, value, interactive });
}

void TestProgramServices::trackScreenView(const juce::String& screenName)
{
    const std::lock_guard<std::mutex> guard(lock);
    screenViews.add(screenName);
}

juce::URL TestProgramServices::getWebsiteUrl(bool devices) const
{
    const std::lock_guard<std::mutex> guard(lock);
    return devices ? devicesPage : homePage;
}

void TestProgramServices::setWebsiteUrl(bool devices, const juce::URL& url)
{
    const std::lock_guard<std::mutex> guard(lock);
    // Moved in: copy-assigning a URL trips the sanitizer inside the framework.
    (devices ? devicesPage : homePage) = juce::URL(url);
}

juce::String TestProgramServices::getDeploymentValue(const juce::String& key) const
{
    const std::lock_guard<std::mutex> guard(lock);
    // The value is stored as given and trimmed on each read; an absent key reads as empty.
    return deploymentValues[key].trim();
}

void TestProgramServices::setDeploymentValue(const juce::String& key, const juce::String& value)
{
    const std::lock_guard<std::mutex> guard(lock);
    deploymentValues.set(key, value);
}

juce::StringArray TestProgramServices::getScreenViews() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return screenViews;
}

void TestProgramServices::setProgramName(const juce::String& name)
{
    const std::lock_guard<std::mutex> guard(lock);
    programName = name;
}

void TestProgramServices::setVersion(const juce::String& numbers, int stageNumber, const juce::String& stageWord,
                                     const juce::String& bitsSuffix)
{
    const std::lock_guard<std::mutex> guard(lock);
    // All four parts change under one lock, so getVersionText cannot mix old and new ones.
    versionNumbers = numbers;
    versionStageNumber = stageNumber;
    versionStageWord = stageWord;
    versionBitsSuffix = bitsSuffix;
}

void TestProgramServices::setExecutableFile(const juce::File& file)
{
    const std::lock_guard<std::mutex> guard(lock);
    executableFile = file;
}

void TestProgramServices::setSettings(settings::SettingsManager* manager)
{
    const std::lock_guard<std::mutex> guard(lock);
    settingsManager = manager;
}

std::vector<TestProgramServices::Event> TestProgramServices::getEvents() const
{
    const std::lock_guard<std::mutex> guard(lock);
    // Returns a copy, so events recorded later do not alter the caller's list.
    return events;
}

int TestProgramServices::getNumSaves() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return numSaves;
}

void TestProgramServices::reset()
{
    const std::lock_guard<std::mutex> guard(lock);
    // These values repeat the member initialisers in the class, so the two must be changed
    // together. The test object lives on between tests, and a field left out here would carry
    // over. The registration is not touched.
    programName = "Tarvelion";
    versionNumbers = "1.0.0";
    versionStageNumber = 0;
    versionStageWord = {};
    versionBitsSuffix = " (64bits)";
    executableFile = juce::File();
    settingsManager = nullptr;
    events.clear();
    screenViews.clear();
    homePage = juce::URL();
    devicesPage = juce::URL();
    deploymentValues.clear();
    numSaves = 0;
}

void setProgramServices(ProgramServices* services) noexcept { registeredProgramServices.store(services); }

ProgramServices& getProgramServices() noexcept
{
    // Loaded once, so the null test and the returned object use the same pointer even if the
    // registration changes meanwhile. A reference already handed out stays in use after that, so
    // the object must outlive its users.
    if (auto* services = registeredProgramServices.load())
        return *services;
    return getTestProgramServices();
}

TestProgramServices& getTestProgramServices() noexcept
{
    // Built on first use, which the language makes thread-safe and independent of the order of
    // static initialisation.
    static TestProgramServices services;
    return services;
}
} // namespace tarvelion_program
