#include "app/src/TarvelionApplication.h"

#include "control/ControlCenter.h"
#include "engine/audio/TarvelionAudioIO.h"
#include "engine/program/ProcessWideObjects.h"
#include "engine/session/EngineStartUp.h"
#include "engine/session/Session.h"
#include "foundation/core/FailureLog.h"
#include "foundation/slyde/Initialise.h"
#include "ormolay/scripting/V8Runtime.h"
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
    ApplicationProgramServices(TarvelionApplication& application, std::unique_ptr<settings::SettingsFile>& file)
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

    void togglePreferences() override { app.togglePreferences(); }
    bool isPreferencesVisible() const override { return app.isPreferencesVisible(); }

private:
    TarvelionApplication& app;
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

    const auto dataFolder = plinth::getUserApplicationDataDirectory().getChildFile("tarvelion");
    // Crash handling, the mapped plug-in and the preset catalogues, before the controllers use them.
    tarvelion_engine::initialiseEngine(dataFolder);
    controllers = std::make_unique<ProgramControllers>(*settingsFile, dataFolder, [this] { showPreferences(); });

    // The sound card, its stored set-up (loaded with the "Soundcard" group below) and the session
    // whose graph it runs, which opens the library; its parts register before the start-up
    // registration ends, once the main window exists.
    auto* audio = tarvelion_engine::TarvelionAudioIO::getInstance();
    settingsFile->addGroup(
        std::make_unique<settings::SoundcardSettings>(audio->getDeviceManager(), settingsFile.get(), 2, 2));
    // The focused pads register their timelines with the skin as the session starts.
    padTimelineServices = std::make_unique<ProgramPadTimelineServices>();
    tarvelion_engine::PadTimelineServices::install(padTimelineServices.get());
    startSession();
    controllers->startMidi();
    // Learn mode counts the controllers the set-up lists from now on.
    if (session != nullptr)
        session->getControlLearning()->connectToMidiSetup();
    mainWindow = std::make_unique<MainWindow>(kTitle);
    controllers->attachMainWindow(*mainWindow);
    skin = std::make_unique<ProgramSkin>(*mainWindow, *settingsFile, controllers->getAliases());
    mainWindow->setVisible(true);
    if (alreadyRunningAlert != nullptr)
        alreadyRunningAlert->enterModalState(true, nullptr, false);

    settingsFile->load(true, true);
    settingsFile->notifyAllSettings();

    // The remote server, once the controllers exist: it performs remote clients' commands through
    // the control centre by the program's aliases.
    tarvelion_engine::setRemoteServerAliasRegistry(&controllers->getAliases());
    tarvelion_engine::Osc::getInstance();
    if (auto* server = osc::Server::getInstance())
        server->start();
}

void TarvelionApplication::shutdown()
{
    // The remote server first: it reaches the controls, the aliases and the control centre.
    // The bridge before the server: its destructor looks the server up.
    tarvelion_engine::Osc::deleteInstance();
    tarvelion_engine::deleteRemoteServer();
    preferencesWindow.reset();
    alreadyRunningAlert.reset();
    // The skin's state goes into the settings before their last save.
    if (skin != nullptr)
        skin->saveState();
    skin.reset();
    // The skin's script engine has gone with the layout manager: V8 ends for the process.
    ormolay::v8runtime::shutdown();
    if (mainWindow != nullptr && controllers != nullptr)
        controllers->detachMainWindow(*mainWindow);
    mainWindow.reset();
    // The session (with the library controllable, whose pool ends before anything its jobs use)
    // before the controllers, the audio device and the control centre.
    session.reset();
    tarvelion_engine::PadTimelineServices::install(nullptr);
    padTimelineServices.reset();
    controllers.reset();
    // After the session and the controllers' own mappings: the catalogues and the plug-in go.
    tarvelion_engine::shutdownEngine();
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

void TarvelionApplication::startSession()
{
    session = std::make_unique<tarvelion_engine::Session>(&controllers->getCommands(), true);
    if (session->isDatabaseLocked())
    {
        session.reset();
        alreadyRunningAlert = std::make_unique<juce::AlertWindow>(
            getAlreadyRunningTitle(), "Another instance of " + juce::String(kTitle) + " is already running",
            juce::MessageBoxIconType::WarningIcon);
        alreadyRunningAlert->addButton("OK", 0, juce::KeyPress(juce::KeyPress::returnKey));
        return;
    }
    if (auto* centre = control::ControlCenter::getProgramControlCenter())
        centre->setFirstCommandTarget(session.get());
    session->startAudio();
}

void TarvelionApplication::showPreferences()
{
    if (preferencesWindow == nullptr)
        preferencesWindow = std::make_unique<PreferencesWindow>(*settingsFile, &controllers->getKeyboard());
    preferencesWindow->setVisible(true);
    preferencesWindow->toFront(true);
}

void TarvelionApplication::togglePreferences()
{
    if (isPreferencesVisible())
        preferencesWindow->setVisible(false);
    else
        showPreferences();
}

bool TarvelionApplication::isPreferencesVisible() const
{
    return preferencesWindow != nullptr && preferencesWindow->isVisible();
}

void TarvelionApplication::systemRequestedQuit() { quit(); }

void TarvelionApplication::anotherInstanceStarted(const juce::String&) {}
} // namespace tarvelion_program
