#include "app/TarvelionProgram.h"

#include "app/EditionFeatures.h"
#include "app/ProductResources.h"
#include "app/aliases/AliasRegistry.h"
#include "app/analytics/ProgramAnalytics.h"
#include "app/preferences/SettingsGroups.h"
#include "app/preferences/SettingsPanel.h"
#include "app/src/ApplicationProgramServices.h"
#include "app/src/CreditTexts.h"
#include "app/src/DummyVideo.h"
#include "app/src/TarvelionMenuBar.h"
#include "control/ControlCenter.h"
#include "control/ControllerFactory.h"
#include "engine/audio/TarvelionAudioIO.h"
#include "engine/program/ProcessWideObjects.h"
#include "engine/remote/Osc.h"
#include "engine/session/EngineStartUp.h"
#include "engine/store/Store.h"
#include "foundation/core/FailureLog.h"
#include "foundation/core/Redaction.h"
#include "foundation/slyde/Initialise.h"
#include "ormolay/components/TimedRepainter.h"
#include "ormolay/scripting/V8Runtime.h"
#include "platform/filewatch/FileWatcher.h"
#include "platform/instance/SingleInstance.h"
#include "plinth/text/FileUtilities.h"
#include "remote/RemoteSettings.h"
#include "remote/Server.h"
#include "samples/Collection.h"
#include "samples/browser/DatabaseColumnNavigationComponent.h"
#include "settings/SettingsFile.h"
#include "settings/SoundcardSettings.h"
#include "settings/TarvelionSettingsProvider.h"
#include "sharing/RemoteMedia.h"
#include "sharing/ServiceManager.h"

#include <csignal>
#include <iostream>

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

/** The arguments as one command line, an argument holding a blank in double quotes. */
juce::String joinSeedCommandLine(const juce::StringArray& arguments)
{
    juce::StringArray quoted;
    for (const auto& argument : arguments)
        quoted.add(argument.containsChar(' ') ? argument.quoted() : argument);
    return quoted.joinIntoString(" ");
}

juce::String getLibraryFileName(bool video)
{
    return juce::String(video ? "sorrelcast" : "tarvelion") + ".tarveliondb";
}
} // namespace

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

void startTerminationWatch() { terminationWatcher = std::make_unique<TerminationWatcher>(); }
void stopTerminationWatch() { terminationWatcher.reset(); }

bool moveEarlierLibrary(const juce::File& earlierFolder, const juce::File& documentsFolder,
                        const juce::String& libraryFileName)
{
    if (earlierFolder == documentsFolder || earlierFolder.isSymbolicLink()
        || !earlierFolder.getChildFile(libraryFileName).existsAsFile()
        || documentsFolder.getChildFile(libraryFileName).exists())
        return false;
    if (!documentsFolder.getParentDirectory().createDirectory())
        return false;
    if (!documentsFolder.exists())
    {
        if (!earlierFolder.moveFileTo(documentsFolder))
        {
            core::logFailure("Moving the library to " + documentsFolder.getFullPathName(),
                             juce::Result::fail("it stays in " + earlierFolder.getFullPathName()));
            return false;
        }
    }
    else
    {
        // The new folder exists without a library: what it holds stays, the earlier folder's
        // entries join it unless one of that name is there already.
        for (const auto& entry : juce::RangedDirectoryIterator(
                 earlierFolder, false, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
        {
            const auto target = documentsFolder.getChildFile(entry.getFile().getFileName());
            if (!target.exists())
                entry.getFile().moveFileTo(target);
        }
        if (!documentsFolder.getChildFile(libraryFileName).existsAsFile())
            return false;
        if (juce::RangedDirectoryIterator(earlierFolder, false, "*", juce::File::findFilesAndDirectories)
            != juce::RangedDirectoryIterator())
            return true; // entries of the same name stay behind; the folder is no link then
        earlierFolder.deleteFile();
    }
    documentsFolder.createSymbolicLink(earlierFolder, false);
    return true;
}

juce::StringPairArray makeServiceConfiguration(const program::DeploymentConfiguration& deployment)
{
    struct Service
    {
        const char* word;
        bool enabled;
        std::initializer_list<const char*> credentials;
    };
    static const Service services[] = {
        { "BEATSMUSIC", false, { "_CLIENTID", "_CLIENTSECRET" } },
        { "DAILYMOTION", false, { "_CLIENTID", "_CLIENTSECRET" } },
        { "DEEZER", false, { "_CLIENTID", "_CLIENTSECRET" } },
        { "DROPBOX", false, { "_CLIENTID", "_CLIENTSECRET" } },
        { "GOOGLEDRIVE", false, { "_CLIENTID", "_CLIENTSECRET", "_CLIENTEMAIL", "_CLIENTCERTURL" } },
        { "FACEBOOK", false, { "_CLIENTID", "_CLIENTSECRET" } },
        { "MIXCLOUD", false, { "_CLIENTID", "_CLIENTSECRET" } },
        { "RDIO", false, { "_CLIENTID", "_CLIENTSECRET", "_LEGACYCLIENTID", "_LEGACYCLIENTSECRET" } },
        { "SOUNDCLOUD", true, { "_CLIENTID", "_CLIENTSECRET" } },
        { "YOUTUBE", true, { "_CLIENTID", "_CLIENTSECRET", "_CLIENTEMAIL", "_CLIENTCERTURL" } },
        { "SPOTIFY", false, {} },
    };
    juce::StringPairArray table(true);
    for (const auto& service : services)
    {
        const juce::String word(service.word);
        table.set(word + "_ENABLED", service.enabled ? "true" : "false");
        for (const auto* suffix : service.credentials)
            table.set(word + suffix, deployment.get(word + suffix));
    }
    return table;
}

//==================================================================================================
TarvelionProgram::TarvelionProgram()
    : program::Program(program::EditionFeatures::get().isOn(program::EditionFeatures::sorrelcast) ? "Sorrelcast"
                                                                                                  : "Tarvelion",
                       "Brennock", "com.brennock.tarvelion", {}, program::Version(2, 0, 4, "Release"),
                       juce::URL("https://www.brennock.com"), juce::URL("https://www.brennock.com/midi-devices")),
      videoEdition(program::EditionFeatures::get().isOn(program::EditionFeatures::sorrelcast)),
      aliasRegistry(std::make_unique<AliasRegistry>())
{
    setAliasTranslator(aliasRegistry.get());
    readDeployment();
    auto& description = getWindowDescription();
    description.minimumWidth = 800;
    description.minimumHeight = 500;
    description.resizable = true;
    description.backgroundColour = juce::Colour(0xff24262b);
    // Idle until a folder is added: its reader thread runs from here to the end of the services.
    platform::filewatch::FileWatcher::getInstance().startWatching();
}

// A run that ended before the services started (a bad command line, "help") still ends the
// watcher's thread here; after a run the services have already deleted it.
TarvelionProgram::~TarvelionProgram() { platform::filewatch::FileWatcher::deleteInstance(); }

TarvelionProgram* TarvelionProgram::getInstance() noexcept
{
    return dynamic_cast<TarvelionProgram*>(program::Program::getInstance());
}

juce::File TarvelionProgram::getDataFolder()
{
    return plinth::getUserApplicationDataDirectory().getChildFile(getName().toLowerCase());
}

juce::File TarvelionProgram::getSettingsFile()
{
    return getDataFolder().getChildFile(getName().toLowerCase()).withFileExtension("settings");
}

juce::File TarvelionProgram::getFailureLogFile()
{
    return getDataFolder().getChildFile(getName().toLowerCase()).withFileExtension("log");
}

juce::File TarvelionProgram::getDocumentsFolder()
{
    return juce::File::getSpecialLocation(juce::File::userMusicDirectory).getChildFile(getCompanyName());
}

void TarvelionProgram::openDocument(const juce::String& commandLine)
{
    // A sign-in redirect carries an authorisation code: the line is shown masked.
    std::cout << "Started again with: " << core::redactCredentials(commandLine).toStdString() << std::endl;
    // Addresses of the program's own scheme ("tarvelion://auth/..."), which the desktop hands a
    // new start of the program, are the online services' sign-in redirects.
    const juce::String scheme = getName().toLowerCase() + "://";
    for (const auto& argument : juce::StringArray::fromTokens(commandLine, " ", "\""))
        if (const auto address = argument.unquoted(); address.startsWithIgnoreCase(scheme))
            if (auto* manager = remote_media::ServiceManager::getInstance())
                manager->handleRedirect(address);
}

int TarvelionProgram::runProgram(const slyde::Properties&, const slyde::Values&)
{
    singleInstance = std::make_unique<platform::SingleInstance>(getName().toLowerCase());
    if (!singleInstance->tryBecomeFirst())
    {
        // The running program takes the command line; this start ends here.
        if (!singleInstance->sendArguments(getArguments(), 2000))
            std::cerr << getName().toStdString() << " is running but did not answer." << std::endl;
        singleInstance.reset();
        return 0;
    }
    const int result = runApplication(0);
    singleInstance.reset();
    return result;
}

int TarvelionProgram::initialiseServices()
{
    // First, so that whatever fails from here on is on record.
    core::setFailureLogFile(getFailureLogFile());
    slyde::initialise();
    // The edition's features, read below through the engine's record, before anything reads them.
    tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(
        program::EditionFeatures::get().toProductFeatures(getDocumentsFolder()));
    programServices = std::make_unique<ApplicationProgramServices>();
    setProgramServices(programServices.get());
    // The signal library, the pools and the control centre, in the order ProcessWideObjects.h states.
    tarvelion_engine::startProcessWideObjects();
    // Before anything draws a framework widget, and before the skin names the colours it sets.
    lookAndFeel = installApplicationLookAndFeel();
    // Libraries of earlier builds lay in the music folder's "Tarvelion".
    moveEarlierLibrary(juce::File::getSpecialLocation(juce::File::userMusicDirectory).getChildFile("Tarvelion"),
                       getDocumentsFolder(), getLibraryFileName(videoEdition));
    libraryEngine = std::make_unique<tarvelion_engine::SessionLibraryEngine>();
    tarvelion_engine::LibraryEngine::set(libraryEngine.get());
    focusNotifiers = std::make_unique<slyde::FocusNotifierRegistry>();
    startTerminationWatch();
    if (videoEdition)
        tarvelion_engine::Video::setFactory(DummyVideoFactory());
    // Crash handling, the mapped plug-in and the preset catalogues, before the controllers use them.
    tarvelion_engine::initialiseEngine(getDataFolder());
    // The sound card's stored set-up is loaded with the "Soundcard" group once the main window exists.
    auto* audio = tarvelion_engine::TarvelionAudioIO::getInstance();
    // The online services, from their configuration table (none is built yet).
    remote_media::initialise(getServiceConfiguration());
    // The tracker sends nothing until the loaded settings say the user allows it.
    program_analytics::start(getDeployment().get("ANALYTICS_HOST"), getAnalyticsTrackingId());
    auto group = std::make_unique<settings::SoundcardSettings>(audio->getDeviceManager(), getSettings(), 2, 2);
    soundcardGroup = group.get();
    getSettings()->addGroup(std::move(group));
    // A later start of the program hands its command line over on the listener's thread.
    if (singleInstance != nullptr)
        singleInstance->startListening([](const juce::StringArray& arguments) {
            juce::MessageManager::callAsync([commandLine = joinSeedCommandLine(arguments)] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->anotherInstanceStarted(commandLine);
            });
        });
    return 0;
}

void TarvelionProgram::settingsLoaded()
{
    analyticsConsent = std::make_unique<AnalyticsConsent>(*getSettings());
    // Sign-in tokens the settings file still holds move into the credential store.
    remote_media::settingsLoaded();
}

void TarvelionProgram::reportStart()
{
    program_analytics::reportStart(*this, getSettings(),
                                   program::EditionFeatures::get().isOn(program::EditionFeatures::audioPluginSpec));
}

void TarvelionProgram::createSettingsGroups()
{
    // The engine's provider, then the groups in page order; the MIDI group listens to the set-up.
    tarvelion_engine::registerSettingsGroups(*getSettings(),
                                             tarvelion_engine::TarvelionSettingsProvider::getProductFeatures());
    osc::defineRemoteSettings(*getSettings());
    remote_media::registerSettings();
    // The settings panel lies below the shell's resources: the shell hands it the page icons.
    for (const auto& page : tarvelion_engine::SettingsPanel::getPageNames())
    {
        int size = 0;
        const char* icon = getProductResource("Preferences" + page + ".svg", size);
        tarvelion_engine::SettingsPanel::setPageIcon(page, icon, size);
    }
}

juce::Component* TarvelionProgram::createMainComponent(plinth::WindowKioskMode*, juce::DocumentWindow* window)
{
    if (window == nullptr)
        return nullptr;
    mainWindow = window;
    auto& settings = *getSettings();
    controllers = std::make_unique<ProgramControllers>(
        *aliasRegistry, [this] { showPreferences(); }, [this] { showAbout(); });
    // The focused pads make their drawn timelines and register them with the skin as the session starts.
    padTimelineServices = std::make_unique<tarvelion_engine::LibraryPadTimelineServices>();
    tarvelion_engine::PadTimelineServices::install(padTimelineServices.get());
    startSession();
    controllers->startMidi();
    // Learn mode counts the controllers the set-up lists from now on.
    if (session != nullptr)
        session->getControlLearning()->connectToMidiSetup();
    controllers->attachMainWindow(*window);
    // The library browsers' skin tags, before the skin that places them loads.
    samples::registerComponentPlugins();
    skin = std::make_unique<ProgramSkin>(*window, settings, *aliasRegistry);
    if (alreadyRunningAlert != nullptr)
        alreadyRunningAlert->enterModalState(true, nullptr, false);

    // The remote server, once the controllers exist: it performs remote clients' commands through
    // the control centre by the program's aliases.
    tarvelion_engine::setRemoteServerAliasRegistry(aliasRegistry.get());
    tarvelion_engine::Osc::getInstance();
    if (auto* server = osc::Server::getInstance())
        server->start();
    // The start reaches analytics once the main loop runs; a session that did not start sends nothing.
    if (session != nullptr)
        juce::MessageManager::callAsync([] {
            if (auto* program = TarvelionProgram::getInstance())
                program->reportStart();
        });

    // The skin's body is the window's content; without one, a plain component.
    if (auto* content = window->getContentComponent())
        return content;
    auto* plain = new juce::Component();
    plain->setSize(window->getWidth(), window->getHeight());
    return plain;
}

void TarvelionProgram::upgradeSettings()
{
    // The settings file is written right after this when it existed before the start.
    if (auto* settings = getSettings())
        settingsUpgrader.upgrade(*settings, getVersion());
}

void TarvelionProgram::applicationQuitting() { endWindowParts(); }

void TarvelionProgram::endWindowParts()
{
    if (windowPartsEnded)
        return;
    windowPartsEnded = true;
    // The remote server first: it reaches the controls, the aliases and the control centre.
    // The bridge before the server: its destructor looks the server up.
    tarvelion_engine::Osc::deleteInstance();
    tarvelion_engine::deleteRemoteServer();
    preferencesWindow.reset();
    // Its check box edits a setting: it goes while the settings are there.
    aboutWindow.reset();
    alreadyRunningAlert.reset();
    // The skin's state goes into the settings before their last save.
    if (skin != nullptr)
        skin->saveState();
    // Learn mode's overlay leaves the body before the body goes with the layout manager.
    if (learningSkin != nullptr)
        learningSkin->bodyWillBeDeleted();
    skin.reset();
    samples::unregisterComponentPlugins();
    remote_media::ServiceManager::deleteInstance();
    // The skin's script engine has gone with the layout manager: V8 ends for the process.
    ormolay::v8runtime::shutdown();
    if (mainWindow != nullptr && controllers != nullptr)
        controllers->detachMainWindow(*mainWindow);
}

void TarvelionProgram::shutdownServices()
{
    analyticsConsent.reset();
    endWindowParts();
    singleInstance.reset();
    // The session (with the library controllable, whose pool ends before anything its jobs use)
    // before the controllers, the audio device and the control centre.
    session.reset();
    // The store after the session (which deleted its window): its downloads stop (the user is told
    // when one ran) and it goes before the library the jobs import into.
    tarvelion_engine::Store::shutdown();
    tarvelion_engine::ControlLearningSkin::set(nullptr);
    learningSkin.reset();
    tarvelion_engine::PadTimelineServices::install(nullptr);
    padTimelineServices.reset();
    // Every widget has gone with the skin and the session (the focused pads' drawn timelines
    // among them): the repainting thread they shared ends here, not at the process's exit.
    ormolay::TimedRepainter::deleteInstance();
    controllers.reset();
    // The framework's start gave it the controllers folder; it ends after the controllers.
    control::ControllerFactory::deleteInstance();
    // After the session and the controllers' own mappings: the catalogues and the plug-in go.
    tarvelion_engine::shutdownEngine();
    samples::Collection::deleteInstance();
    tarvelion_engine::Video::setFactory({});
    // The sound-card group follows the device manager: its set-up is stored, then it lets go of
    // the device, which ends before the settings file does.
    if (auto* settings = getSettings())
        settings->saveNow();
    if (soundcardGroup != nullptr)
        soundcardGroup->detachFromDeviceManager();
    soundcardGroup = nullptr;
    remote_media::shutdown();
    tarvelion_engine::TarvelionAudioIO::deleteInstance();
    // The windows and the skin are gone: no component draws with the look and feel any more.
    removeApplicationLookAndFeel(lookAndFeel);
    stopTerminationWatch();
    focusNotifiers.reset();
    tarvelion_engine::LibraryEngine::set(nullptr);
    libraryEngine.reset();
    tarvelion_engine::endProcessWideObjects();
    platform::filewatch::FileWatcher::deleteInstance();
    // Last, so that the session's end can still go out (with reporting on, waited for up to 60 s).
    program_analytics::end(getSettings());
    setProgramServices(nullptr);
    programServices.reset();
    core::setFailureLogFile({});
}

void TarvelionProgram::startSession()
{
    learningSkin = std::make_unique<tarvelion_engine::LayoutControlLearningSkin>();
    tarvelion_engine::ControlLearningSkin::set(learningSkin.get());
    session = std::make_unique<tarvelion_engine::Session>(&controllers->getCommands(), true);
    if (session->isDatabaseLocked())
    {
        session.reset();
        alreadyRunningAlert = std::make_unique<juce::AlertWindow>(
            getAlreadyRunningTitle(), "Another instance of " + getName() + " is already running",
            juce::MessageBoxIconType::WarningIcon);
        alreadyRunningAlert->addButton("OK", 0, juce::KeyPress(juce::KeyPress::returnKey));
        return;
    }
    if (auto* centre = control::ControlCenter::getProgramControlCenter())
        centre->setFirstCommandTarget(session.get());
    session->startAudio();
}

void TarvelionProgram::showPreferences()
{
    if (getSettings() == nullptr || controllers == nullptr)
        return;
    if (preferencesWindow == nullptr)
        preferencesWindow = std::make_unique<PreferencesWindow>(*getSettings());
    preferencesWindow->setVisible(true);
    preferencesWindow->toFront(true);
}

std::unique_ptr<AboutWindow> TarvelionProgram::createAboutWindow()
{
    int size = 0;
    const char* splash = getProductResource("Splash.svg", size);
    return std::make_unique<AboutWindow>(splash != nullptr ? juce::Drawable::createFromImageData(splash, (size_t) size)
                                                           : nullptr);
}

void TarvelionProgram::showAbout()
{
    // Once the menu that chose the command has ended its own modal run.
    juce::MessageManager::callAsync([this] {
        if (windowPartsEnded)
            return;
        if (aboutWindow == nullptr)
            aboutWindow = createAboutWindow();
        aboutWindow->showModally(mainWindow.getComponent());
    });
}

juce::MenuBarModel* TarvelionProgram::createMenuBar()
{
    auto* centre = getControlCenter();
    if (centre == nullptr)
        return nullptr;
    return new TarvelionMenuBar(*centre, getName(),
                                program::EditionFeatures::get().isOn(program::EditionFeatures::audioPluginSpec));
}

void TarvelionProgram::togglePreferences()
{
    if (isPreferencesVisible())
        preferencesWindow->setVisible(false);
    else
        showPreferences();
}

bool TarvelionProgram::isPreferencesVisible() { return preferencesWindow != nullptr && preferencesWindow->isVisible(); }
} // namespace tarvelion_program
