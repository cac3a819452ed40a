#include "app/src/TarvelionApplication.h"

#include "engine/audio/TarvelionAudioIO.h"
#include "engine/program/ProcessWideObjects.h"
#include "engine/session/Session.h"
#include "foundation/core/FailureLog.h"
#include "foundation/slyde/Initialise.h"
#include "plinth/text/FileUtilities.h"
#include "remote/RemoteSettings.h"
#include "remote/Server.h"
#include "samples/Collection.h"
#include "settings/CmdLineOptions.h"
#include "settings/SoundcardSettings.h"
#include "settings/TarvelionSettingsProvider.h"

#include <csignal>

namespace tarvelion_program
{
namespace
{
// SIGTERM arrives on any thread; the handler only sets a flag, and the message thread polls it.
volatile std::sig_atomic_t terminationRequested = 0;

extern "C" void onTerminate(int) { terminationRequested = 1; }

class TerminationWatcher : private juce::Timer
{
public:
    TerminationWatcher() { startTimer(50); }

private:
    void timerCallback() override
    {
        if (terminationRequested != 0)
        {
            stopTimer();
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        }
    }
};

std::unique_ptr<TerminationWatcher> terminationWatcher;

/** The application's answers: its own name and version, the running executable, the settings file
    once it exists; analytics events are dropped. */
class ApplicationProgramServices final : public ProgramServices
{
public:
    ApplicationProgramServices(juce::JUCEApplication& application, std::unique_ptr<settings::SettingsFile>& file)
        : app(application), settingsFile(file)
    {
    }

    juce::String getProgramName() const override { return app.getApplicationName(); }

    juce::String getVersionText(bool, bool, bool withBits) const override
    {
        // A release: no stage part.
        return app.getApplicationVersion() + (withBits ? " (64bits)" : "");
    }

    juce::File getExecutableFile() const override
    {
        return juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    }

    settings::SettingsManager* getSettings() override { return settingsFile.get(); }

    void saveSettings() override
    {
        if (settingsFile != nullptr)
            settingsFile->saveNow();
    }

    void trackEvent(const juce::String&, const juce::String&, const juce::String&, int, bool) override {}

private:
    juce::JUCEApplication& app;
    std::unique_ptr<settings::SettingsFile>& settingsFile;
};
} // namespace

const juce::String TarvelionApplication::getApplicationName() { return kTitle; }
const juce::String TarvelionApplication::getApplicationVersion() { return kVersion; }
bool TarvelionApplication::moreThanOneInstanceAllowed() { return true; }

void installTerminationHandler()
{
    struct sigaction action
    {
    };
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

juce::File getFailureLogFile()
{
    return plinth::getUserApplicationDataDirectory().getChildFile("tarvelion").getChildFile("tarvelion.log");
}

void TarvelionApplication::initialise(const juce::String&)
{
    // First, so that whatever fails from here on is on record.
    core::setFailureLogFile(getFailureLogFile());
    slyde::initialise();
    programServices = std::make_unique<ApplicationProgramServices>(*this, settingsFile);
    setProgramServices(programServices.get());
    // The signal library, the pools and the control centre, in the order ProcessWideObjects.h states.
    tarvelion_engine::startProcessWideObjects();
    libraryEngine = std::make_unique<tarvelion_engine::SessionLibraryEngine>();
    tarvelion_engine::LibraryEngine::set(libraryEngine.get());
    focusNotifiers = std::make_unique<slyde::FocusNotifierRegistry>();
    terminationWatcher = std::make_unique<TerminationWatcher>();

    // The settings in their start-up order: the file, the providers, the settings themselves, and
    // once the main window exists the groups of the sound card and the controllers.
    settingsFile = std::make_unique<settings::SettingsFile>(settings::CmdLineOptions(),
                                                            settings::SettingsFile::getProgramSettingsFile(kTitle));
    {
        tarvelion_engine::TarvelionSettingsProvider provider;
        settingsFile->addProvider(provider);
    }
    osc::defineRemoteSettings(*settingsFile);
    settingsFile->load(false, false);

    // The library, until the session model owns it: created, upgraded or set aside here.
    samples::Collection::getInstance().open();
    libraryControllable = std::make_unique<tarvelion_engine::Collection>();
    libraryEngine->setCollection(libraryControllable.get());

    controllers = std::make_unique<ProgramControllers>(
        *settingsFile, plinth::getUserApplicationDataDirectory().getChildFile("tarvelion"),
        [this] { showPreferences(); });

    mainWindow = std::make_unique<MainWindow>(kTitle);
    controllers->attachMainWindow(*mainWindow);
    mainWindow->setVisible(true);

    // The sound card, its stored set-up (loaded with the "Soundcard" group below) and the session
    // whose graph it runs.
    auto* audio = tarvelion_engine::TarvelionAudioIO::getInstance();
    settingsFile->addGroup(
        std::make_unique<settings::SoundcardSettings>(audio->getDeviceManager(), settingsFile.get(), 2, 2));
    session = std::make_unique<tarvelion_engine::Session>(true);
    session->startAudio();

    settingsFile->load(true, true);
    settingsFile->notifyAllSettings();

    // The remote server, once the controllers exist: it performs remote clients' commands through
    // the control centre by the program's aliases.
    auto* server = osc::Server::getInstance();
    server->setAliasTranslator(&controllers->getAliases());
    remote = std::make_unique<tarvelion_engine::Osc>();
    server->start();
}

void TarvelionApplication::shutdown()
{
    // The remote server first: it reaches the controls, the aliases and the control centre.
    remote.reset();
    osc::Server::deleteInstance();
    // Then the library controllable: its pool ends before anything its jobs use.
    if (libraryEngine != nullptr)
        libraryEngine->setCollection(nullptr);
    libraryControllable.reset();
    preferencesWindow.reset();
    if (mainWindow != nullptr && controllers != nullptr)
        controllers->detachMainWindow(*mainWindow);
    mainWindow.reset();
    session.reset();
    controllers.reset();
    samples::Collection::deleteInstance();
    if (settingsFile != nullptr)
        settingsFile->saveNow();
    // The sound-card group follows the device manager: the settings go before the audio device.
    settingsFile.reset();
    tarvelion_engine::TarvelionAudioIO::deleteInstance();
    terminationWatcher.reset();
    focusNotifiers.reset();
    tarvelion_engine::LibraryEngine::set(nullptr);
    libraryEngine.reset();
    tarvelion_engine::endProcessWideObjects();
    setProgramServices(nullptr);
    programServices.reset();
    core::setFailureLogFile({});
}

void TarvelionApplication::showPreferences()
{
    if (preferencesWindow == nullptr)
        preferencesWindow = std::make_unique<PreferencesWindow>(*settingsFile);
    preferencesWindow->setVisible(true);
    preferencesWindow->toFront(true);
}

void TarvelionApplication::systemRequestedQuit() { quit(); }

void TarvelionApplication::anotherInstanceStarted(const juce::String&) {}
} // namespace tarvelion_program
