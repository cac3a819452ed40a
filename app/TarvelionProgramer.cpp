#include "app/TarvelionProgramer.h"

#include "app/EditionFeatures.h"
#include "app/FontChain.h"
#include "app/ProductResources.h"
#include "app/ProgramEditor.h"
#include "app/SkinBinaryData.h"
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
#include "engine/libraryui/LibraryDialogMaker.h"
#include "engine/program/ProcessWideObjects.h"
#include "engine/remote/Osc.h"
#include "engine/session/EngineStartUp.h"
#include "foundation/core/FailureLog.h"
#include "foundation/core/Redaction.h"
#include "foundation/slyde/Initialise.h"
#include "fx/factory/BuiltInPresets.h"
#include "ormolay/components/TimedRepainter.h"
#include "ormolay/scripting/V8Runtime.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileLocks.h"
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

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <functional>
#include <iostream>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tarvelion_program
{
namespace
{
// SIGTERM arrives on any thread; the handler only sets a flag and writes to an event counter that
// the message thread's event loop watches, so a signal wakes the loop at once and costs nothing
// while none comes.
volatile std::sig_atomic_t terminationRequested = 0;
int terminationEvents = -1;

extern "C" void onTerminate(int)
{
    terminationRequested = 1;
    if (terminationEvents < 0)
        return;
    const int savedErrno = errno;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(terminationEvents, &one, sizeof one);
    errno = savedErrno;
}

class TerminationWatcher
{
public:
    TerminationWatcher()
    {
        // A signal that came before the watch left the counter readable: it is heard at once.
        juce::LinuxEventLoop::registerFdCallback(terminationEvents, [](int events) { look(events); });
    }
    ~TerminationWatcher() { juce::LinuxEventLoop::unregisterFdCallback(terminationEvents); }

private:
    static void look(int events)
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto drained = ::read(events, &count, sizeof count);
        // Each signal is one quit request: a request the user declined leaves the next one heard.
        if (terminationRequested == 0)
            return;
        terminationRequested = 0;
        // Asked from a message, as a timer would: the request may ask the user first (a modal loop).
        juce::MessageManager::callAsync([] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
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

/** The main window's content while another program holds the library: the alert (what holds it,
    and Retry) in the middle of the window. Retry, its button or the Return key, runs once the click
    or the key has been handled: it replaces this content. */
class LibraryHeldContent final : public juce::Component
{
public:
    LibraryHeldContent(const juce::String& title, const juce::String& text, std::function<void()> retryCall)
        : alert(title, {}, juce::MessageBoxIconType::WarningIcon), retry(std::move(retryCall))
    {
        alert.addButton("Retry", 1);
        for (auto* child : alert.getChildren())
            if (auto* button = dynamic_cast<juce::Button*>(child))
                button->onClick = [this] { askRetry(); };
        alert.setMessage(text);
        addAndMakeVisible(alert);
        setWantsKeyboardFocus(true);
    }

    void setMessage(const juce::String& text)
    {
        alert.setMessage(text);
        resized();
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
    }
    void resized() override { alert.setCentrePosition(getLocalBounds().getCentre()); }
    void visibilityChanged() override { takeFocus(); }
    void parentHierarchyChanged() override { takeFocus(); }
    bool keyPressed(const juce::KeyPress& key) override
    {
        if (key != juce::KeyPress::returnKey)
            return false;
        askRetry();
        return true;
    }

private:
    void takeFocus()
    {
        if (isShowing())
            grabKeyboardFocus();
    }
    void askRetry() { juce::MessageManager::callAsync(retry); }

    juce::AlertWindow alert;
    std::function<void()> retry;
};

void installTerminationHandler()
{
    if (terminationEvents < 0)
        terminationEvents = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    struct sigaction action
    {
    };
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void startTerminationWatch()
{
    if (terminationEvents >= 0)
        terminationWatcher = std::make_unique<TerminationWatcher>();
}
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
        // Shipped off, switched on by the deployment's "_ENABLED"; its hosts and options come from it too.
        std::initializer_list<const char*> deploymentKeys = {};
    };
    static const Service services[] = {
        { "BEATSMUSIC", false, { "_CLIENTID", "_CLIENTSECRET" } },
        { "DAILYMOTION", false, { "_CLIENTID", "_CLIENTSECRET" }, { "_ENABLED", "_WEBHOST", "_APIHOST", "_PKCE" } },
        { "DEEZER", false, { "_CLIENTID", "_CLIENTSECRET" } },
        { "DROPBOX", false, { "_CLIENTID", "_CLIENTSECRET" } },
        { "GOOGLEDRIVE", false, { "_CLIENTID", "_CLIENTSECRET", "_CLIENTEMAIL", "_CLIENTCERTURL" } },
        { "FACEBOOK",
          false,
          { "_CLIENTID", "_CLIENTSECRET" },
          { "_ENABLED", "_WEBHOST", "_GRAPHHOST", "_NAMESPACE", "_SITEURL" } },
        { "MIXCLOUD", false, { "_CLIENTID", "_CLIENTSECRET" }, { "_ENABLED", "_WEBHOST", "_APIHOST", "_PKCE" } },
        { "RDIO", false, { "_CLIENTID", "_CLIENTSECRET", "_LEGACYCLIENTID", "_LEGACYCLIENTSECRET" } },
        { "SOUNDCLOUD", true, { "_CLIENTID", "_CLIENTSECRET", "_WEBHOST", "_APIHOST", "_APIV2HOST" } },
        { "YOUTUBE",
          true,
          { "_CLIENTID", "_CLIENTSECRET", "_CLIENTEMAIL", "_CLIENTCERTURL", "_WEBHOST", "_DATAHOST" } },
        { "SPOTIFY", false, {} },
    };
    juce::StringPairArray table(true);
    for (const auto& service : services)
    {
        const juce::String word(service.word);
        table.set(word + "_ENABLED", service.enabled ? "true" : "false");
        for (const auto* suffix : service.credentials)
            table.set(word + suffix, deployment.get(word + suffix));
        for (const auto* suffix : service.deploymentKeys)
            if (const auto value = deployment.get(word + suffix); value.isNotEmpty())
                table.set(word + suffix, value);
    }
    // The hosts the sign-ins share: the maker's redirect page and Google's accounts and API hosts.
    for (const auto* key : { "OAUTH_REDIRECTHOST", "GOOGLE_ACCOUNTSHOST", "GOOGLE_APIHOST" })
        table.set(key, deployment.get(key));
    return table;
}

//==================================================================================================
TarvelionProgramer::TarvelionProgramer(const juce::String& programName, const juce::String& company,
                                       const juce::String& bundleId, const juce::String& trackingId,
                                       const program::Version& programVersion, const juce::URL& home,
                                       const juce::URL& devices, bool isStandalone)
    : program::Program(programName, company, bundleId, trackingId, programVersion, home, devices),
      videoEdition(program::EditionFeatures::get().isOn(program::EditionFeatures::sorrelcast)),
      standalone(isStandalone), aliasRegistry(std::make_unique<AliasRegistry>())
{
    setAliasTranslator(aliasRegistry.get());
    readDeployment();
    // Idle until a folder is added: its reader thread runs from here to the end of the services.
    platform::filewatch::FileWatcher::getInstance().startWatching();
}

// A run that ended before the services started (a bad command line, "help") still ends the
// watcher's thread here; after a run the services have already deleted it.
TarvelionProgramer::~TarvelionProgramer()
{
    finishStartWarmUp();
    platform::filewatch::FileWatcher::deleteInstance();
}

void TarvelionProgramer::finishStartWarmUp()
{
    if (startWarmUp.joinable())
        startWarmUp.join();
}

TarvelionProgramer* TarvelionProgramer::getInstance() noexcept
{
    return dynamic_cast<TarvelionProgramer*>(program::Program::getInstance());
}

juce::File TarvelionProgramer::getDataFolder()
{
    return plinth::getUserApplicationDataDirectory().getChildFile(getName().toLowerCase());
}

juce::File TarvelionProgramer::getSettingsFile()
{
    return getDataFolder().getChildFile(getName().toLowerCase()).withFileExtension("settings");
}

juce::File TarvelionProgramer::getFailureLogFile()
{
    return getDataFolder().getChildFile(getName().toLowerCase()).withFileExtension("log");
}

std::unique_ptr<SkinBinaryData> TarvelionProgramer::createSkinSource() { return createDefaultSkinSource(); }

void TarvelionProgramer::openDocument(const juce::String& commandLine)
{
    // A sign-in redirect carries an authorisation code: the line is shown masked.
    std::cout << "Started again with: " << core::redactCredentials(commandLine).toStdString() << std::endl;
    // The first word is the executable's path; a path holding a blank comes in double quotes.
    juce::StringArray words;
    words.addTokens(commandLine, " ", "\"");
    words.removeEmptyStrings();
    // Addresses of the program's own scheme ("tarvelion://auth/..."), which the desktop hands a new
    // start of the program, are the online services' sign-in redirects; other words are documents.
    const juce::String scheme = getName().toLowerCase() + "://";
    for (int i = 1; i < words.size(); ++i)
    {
        const auto word = words[i].unquoted();
        if (word.startsWithIgnoreCase(scheme))
        {
            if (auto* manager = remote_media::ServiceManager::getInstance())
                manager->handleRedirect(word);
        }
        else if (editor != nullptr)
            editor->importFile(words[i]);
    }
}

bool TarvelionProgramer::canQuit() { return editor == nullptr || editor->confirmQuit(); }

int TarvelionProgramer::runProgram(const slyde::Properties&, const slyde::Values&)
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

settings::SettingsFile* TarvelionProgramer::createSettingsFile()
{
    // The settings and the log live in the data folder: one that cannot be written keeps both off
    // the disk, which the user is told once the window is up (the log cannot hold it).
    if (const auto writable = platform::checkWritableFolder(getDataFolder()); writable.failed())
    {
        dataFolderNotice =
            "The data folder " + writable.getErrorMessage() + ": the settings and the log are not saved.";
    }
    // The log before the settings file reads: a damaged file set aside is on record.
    core::setFailureLogFile(getFailureLogFile());
    return program::Program::createSettingsFile();
}

int TarvelionProgramer::initialiseServices()
{
    // First, so that whatever fails from here on is on record (the settings file's start set it
    // already).
    if (core::getFailureLogFile() != getFailureLogFile())
        core::setFailureLogFile(getFailureLogFile());
    slyde::initialise();
    // The edition's features, read below through the engine's record, before anything reads them.
    tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(
        program::EditionFeatures::get().toProductFeatures(getDocumentsFolder()));
    programServices = std::make_unique<ApplicationProgramServices>();
    setProgramServices(programServices.get());
    // The signal library, the pools and the control centre, in the order ProcessWideObjects.h states.
    tarvelion_engine::startProcessWideObjects();
    // Before anything draws a framework widget, and before the skin names the colours it sets; the
    // framework keeps laid-out text, so the chain its faces fall back to is there before that too.
    FontChain::setUp();
    lookAndFeel = installApplicationLookAndFeel();
    // Libraries of earlier builds lay in the music folder's "Tarvelion".
    moveEarlierLibrary(juce::File::getSpecialLocation(juce::File::userMusicDirectory).getChildFile("Tarvelion"),
                       getDocumentsFolder(), getLibraryFileName(videoEdition));
    libraryEngine = std::make_unique<tarvelion_engine::SessionLibraryEngine>();
    tarvelion_engine::LibraryEngine::set(libraryEngine.get());
    tarvelion_engine::installLibraryDialogs(true);
    focusNotifiers = std::make_unique<slyde::FocusNotifierRegistry>();
    startTerminationWatch();
    if (videoEdition)
        tarvelion_engine::Video::setFactory(DummyVideoFactory());
    // Crash handling, the mapped plug-in and the preset catalogues, before the controllers use them.
    tarvelion_engine::initialiseEngine(getDataFolder());
    // While the audio device opens (mostly waiting on its server), a thread of its own builds the
    // effects' built-in presets (a function-local static: the session's first use waits for it or
    // finds it made) and the framework's list of the system's fonts, which the skin's first text
    // reads. That list is no guarded singleton: the message thread asks for no font before it
    // joins this thread, first thing in createMainComponent.
    finishStartWarmUp();
    startWarmUp = std::thread([] {
        juce::Thread::setCurrentThreadName("StartWarmUp");
        fx::BuiltInPresets::getInstance();
        juce::Font::findAllTypefaceNames();
    });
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

void TarvelionProgramer::settingsLoaded()
{
    analyticsConsent = std::make_unique<AnalyticsConsent>(*getSettings());
    // Sign-in tokens the settings file still holds move into the credential store.
    remote_media::settingsLoaded();
}

void TarvelionProgramer::reportStart()
{
    program_analytics::reportStart(*this, getSettings(),
                                   program::EditionFeatures::get().isOn(program::EditionFeatures::audioPluginSpec));
}

void TarvelionProgramer::createSettingsGroups()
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

juce::Component* TarvelionProgramer::createMainComponent(plinth::WindowKioskMode*, juce::DocumentWindow* window)
{
    finishStartWarmUp();
    if (window == nullptr)
        return nullptr;
    mainWindow = window;
    // Learn mode's overlay and the focused pads' drawn timelines, before the session reads them.
    learningSkin = std::make_unique<tarvelion_engine::LayoutControlLearningSkin>();
    tarvelion_engine::ControlLearningSkin::set(learningSkin.get());
    padTimelineServices = std::make_unique<tarvelion_engine::LibraryPadTimelineServices>();
    tarvelion_engine::PadTimelineServices::install(padTimelineServices.get());

    if (!startEditor())
        return makeLibraryHeldAlert(*window);
    return finishStart(*window);
}

bool TarvelionProgramer::startEditor()
{
    editor = std::make_unique<ProgramEditor>(*this, nullptr);
    if (!editor->hasSessionFailed())
        return true;
    editor.reset();
    return false;
}

juce::Component* TarvelionProgramer::finishStart(juce::DocumentWindow& window)
{
    setupControllers(window);
    editor->loadSkin(&window);
    editor->afterMainWindowShown();
    // The start reaches analytics once the main loop runs.
    juce::MessageManager::callAsync([] {
        if (auto* program = TarvelionProgramer::getInstance())
            program->reportStart();
    });

    // The skin's body is the window's content; without one, a plain component.
    if (auto* content = editor->getMainComponent())
        return content;
    auto* plain = new juce::Component();
    plain->setSize(window.getWidth(), window.getHeight());
    return plain;
}

juce::String TarvelionProgramer::describeLibraryHold() const
{
    const auto library = samples::Collection::getInstance().getDatabaseFile();
    const auto holders = platform::describeFileLockHolders(library);
    return "The library " + library.getFullPathName() + " is locked by another program"
           + (holders.isNotEmpty() ? " (" + holders + ")" : juce::String()) + ", so " + getName()
           + " cannot open it. Retry once that program has let go of it.";
}

juce::Component* TarvelionProgramer::makeLibraryHeldAlert(juce::DocumentWindow& window)
{
    const auto text = describeLibraryHold();
    core::logFailure("Opening the library", juce::Result::fail(text));
    std::cerr << text << std::endl;
    // A second instance of the program never gets this far (the single-instance socket hands its
    // command line over): what holds the library is another program, or an instance of another
    // login session, and it may let go.
    auto* content = new LibraryHeldContent(getLibraryHeldTitle(), text, [] {
        if (auto* program = TarvelionProgramer::getInstance())
            program->retryLibrary();
    });
    content->setSize(window.getWidth(), window.getHeight());
    libraryHeldContent = content;
    return content;
}

void TarvelionProgramer::retryLibrary()
{
    auto* window = mainWindow.getComponent();
    if (window == nullptr || editor != nullptr || libraryHeldContent == nullptr)
        return;
    const auto library = samples::Collection::getInstance().getDatabaseFile();
    // Asked without waiting first: while the hold lasts, the answer comes at once rather than
    // after the library's busy waits.
    if (samples::Collection::isHeldElsewhere(library) || !startEditor())
    {
        const auto text = describeLibraryHold();
        core::logFailure("Opening the library", juce::Result::fail(text));
        std::cerr << "Retried: " << text << std::endl;
        libraryHeldContent->setMessage(text + "\n\nIt is still locked.");
        return;
    }
    std::cerr << "The library " << library.getFullPathName() << " is open" << std::endl;
    // The skin's body replaces the alert as the window's content.
    auto* content = finishStart(*window);
    if (window->getContentComponent() != content)
        window->setContentOwned(content, false);
    window->setLookAndFeel(&content->getLookAndFeel());
    // The start told the settings to their listeners before the session's parts listened.
    if (auto* settings = getSettings())
        settings->notifyAllSettings();
}

void TarvelionProgramer::setupControllers(juce::DocumentWindow& window)
{
    if (tarvelion_engine::Session::getCurrent() == nullptr)
        return;
    // The aliases, the keyboards with their mapping, then MIDI on the control centre.
    controllers = std::make_unique<ProgramControllers>(*aliasRegistry);
    controllers->startMidi();
    // Learn mode counts the controllers the set-up lists from now on.
    if (auto* session = tarvelion_engine::Session::getCurrent())
        session->getControlLearning()->connectToMidiSetup();
    controllers->attachMainWindow(window);
    // The remote server performs remote clients' commands through the control centre by the
    // program's aliases.
    tarvelion_engine::setRemoteServerAliasRegistry(aliasRegistry.get());
    tarvelion_engine::Osc::getInstance();
    if (auto* server = osc::Server::getInstance())
        server->start();
}

void TarvelionProgramer::upgradeSettings()
{
    // The settings file is written right after this when it existed before the start.
    if (auto* settings = getSettings())
        settingsUpgrader.upgrade(*settings, getVersion());
}

void TarvelionProgramer::applicationQuitting() { endWindowParts(); }

void TarvelionProgramer::endWindowParts()
{
    if (windowPartsEnded)
        return;
    windowPartsEnded = true;
    // The remote server first: it reaches the controls, the aliases and the control centre.
    // The bridge before the server: its destructor looks the server up.
    tarvelion_engine::Osc::deleteInstance();
    tarvelion_engine::deleteRemoteServer();
    // Learn mode's overlay leaves the body before the body goes with the layout manager.
    if (learningSkin != nullptr)
        learningSkin->bodyWillBeDeleted();
    if (editor != nullptr)
        editor->shutdownLayout();
    // The skin's script engine has gone with the layout manager: V8 ends for the process.
    ormolay::v8runtime::shutdown();
    if (mainWindow != nullptr && controllers != nullptr)
        controllers->detachMainWindow(*mainWindow);
}

void TarvelionProgramer::shutdownServices()
{
    finishStartWarmUp();
    analyticsConsent.reset();
    endWindowParts();
    singleInstance.reset();
    // A recording's files are finished while the audio device still runs.
    if (auto* session = tarvelion_engine::Session::getCurrent())
        session->stopRecordingIfActive();
    // The editor with the session (with the library controllable, whose pool ends before anything
    // its jobs use), the online services and the library, before the controllers, the audio device
    // and the control centre.
    editor.reset();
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
    tarvelion_engine::installLibraryDialogs(false);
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

std::unique_ptr<AboutWindow> TarvelionProgramer::createAboutWindow()
{
    int size = 0;
    const char* splash = getProductResource("Splash.svg", size);
    return std::make_unique<AboutWindow>(splash != nullptr ? juce::Drawable::createFromImageData(splash, (size_t) size)
                                                           : nullptr);
}

juce::MenuBarModel* TarvelionProgramer::createMenuBar()
{
    auto* centre = getControlCenter();
    if (centre == nullptr)
        return nullptr;
    return new TarvelionMenuBar(*centre, getName(),
                                program::EditionFeatures::get().isOn(program::EditionFeatures::audioPluginSpec));
}

void TarvelionProgramer::togglePreferences()
{
    if (editor != nullptr)
        editor->togglePreferences();
}

bool TarvelionProgramer::isPreferencesVisible() { return editor != nullptr && editor->isPreferencesVisible(); }
} // namespace tarvelion_program
