/*
 * Takes a desktop program from its command line to its shut-down. The run methods store and parse
 * the arguments, then either print text or hand over to the product's runProgram; runApplication
 * starts the framework with a main-window or an invisible application object. That object calls
 * back into the Program's virtual operations, whose defaults here mostly do nothing or return
 * empty values. The settings file belongs to the Program, so it must outlast the window, the
 * services and the update check that may use it. A quit request passes canQuit, waits for an
 * asynchronous update and only then reaches the framework.
 */
#include "app/program/Program.h"

#include "app/program/CommandLineParser.h"
#include "app/program/MainWindow.h"
#include "app/program/ProgramSettingsProvider.h"
#include "app/program/UpdateNotifier.h"
#include "control/ControlCenter.h"
#include "control/ControllerFactory.h"
#include "foundation/core/Atomic.h"
#include "foundation/slyde/Properties.h"
#include "foundation/slyde/Values.h"
#include "plinth/events/Blinker.h"
#include "plinth/text/FileUtilities.h"
#include "plinth/widgets/MainWindow.h"
#include "plinth/windows/WindowUtilities.h"
#include "settings/CmdLineOptions.h"
#include "settings/SettingsFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <vector>

namespace program
{
namespace
{
Program* theProgram = nullptr;
// The application object runApplication made, handed to the framework when its main asks.
Program::Application* applicationToCreate = nullptr;

// The framework's createInstance is a plain function pointer without a context argument, so the
// object has to travel through applicationToCreate.
juce::JUCEApplicationBase* createProgramApplication() { return applicationToCreate; }

/** Writes the text and an end of line, which flushes the stream. */
void writeProgramOutput(const juce::String& text) { std::cout << text.toStdString() << std::endl; }

// An option that is missing or holds something other than a boolean counts as not set; the type is
// tested before getBool reads it.
bool isOptionSet(const slyde::Properties& options, const char* optionName)
{
    slyde::Value value;
    return options.getValue(optionName, value) && value.isBool() && value.getBool();
}
} // namespace

// The window description exists before the product's constructor body runs, so that body can
// already change it. The identity and home page given here are starting values that readDeployment
// may replace.
Program::Program(const juce::String& programName, const juce::String& company, const juce::String& bundleId,
                 const juce::String& trackingId, const Version& programVersion, const juce::URL& home,
                 const juce::URL& devices)
    : windowDescription(std::make_unique<WindowDescription>()), name(programName), companyName(company),
      bundleIdentifier(bundleId), analyticsTrackingId(trackingId), website(home), devicesWebsite(devices),
      version(programVersion)
{
    jassert(theProgram == nullptr);
    theProgram = this;
}

Program::~Program()
{
    // Only the registered object clears the pointer, so destroying a different Program leaves
    // getInstance as it was.
    if (theProgram == this)
        theProgram = nullptr;
}

Program* Program::getInstance() noexcept { return theProgram; }

//==================================================================================================
juce::String Program::getNameAndVersion() { return getFullName() + " " + version.toString(false, false, true); }
juce::String Program::getUpdateApplicationId() { return {}; }
juce::String Program::getCompanyName() { return companyName; }
// Asks the virtual getCompanyName, so overriding that moves the data folder and, with it, the
// settings file.
juce::File Program::getDataFolder() { return plinth::getUserApplicationDataDirectory().getChildFile(getCompanyName()); }
// Built from the bare name without the stage word, so a beta and a final release with the same
// name share one settings file.
juce::File Program::getSettingsFile() { return getDataFolder().getChildFile(name).withFileExtension("settings"); }
juce::String Program::getWindowTitle() { return name; }
juce::String Program::getDescription() { return {}; }

juce::String Program::getHelpText()
{
    auto text = getCompanyName() + " " + getNameAndVersion() + " " + getRightsNotice() + "\n";
    text << "\n" << getUsageText() << "\n";
    if (const auto description = getDescription(); description.isNotEmpty())
        text << "\n" << description << "\n";
    return text;
}

bool Program::isSingleInstance() { return false; }
void Program::openDocument(const juce::String&) {}
juce::File Program::getDocumentsFolder() { return {}; }

// An override that adds options must keep "help" and "usage", because runCommandLine looks them up
// by these names.
void Program::declareOptions(CommandLineParser& parser)
{
    parser.addStopFlag("help", "help", 'h');
    parser.addStopFlag("usage", "usage", 'u');
    parser.addArgumentList("arguments", 0, 0);
}

juce::Component* Program::createMainComponent(plinth::WindowKioskMode*, juce::DocumentWindow*) { return nullptr; }

// The caller takes ownership: the main-window start puts the result into settingsFile.
settings::SettingsFile* Program::createSettingsFile()
{
    return new settings::SettingsFile(settings::CmdLineOptions(), getSettingsFile());
}

void Program::displayScaleChanged(double) {}
juce::MenuBarModel* Program::createMenuBar() { return nullptr; }
void Program::onFirstLaunch() {}
void Program::upgradeSettings() {}
void Program::createSettingsGroups() {}
void Program::settingsLoaded() {}
void Program::mainComponentCreated() {}
bool Program::isSettingSavedImmediately(int) { return false; }
bool Program::canQuit() { return true; }
void Program::applicationQuitting() {}
juce::KeyListener* Program::getKeyListener() { return nullptr; }
void Program::setUserIdentity(const juce::String&, const juce::String&) {}
void Program::togglePreferences() {}
bool Program::isPreferencesVisible() { return false; }
int Program::initialiseServices() { return 0; }
void Program::shutdownServices() {}

//==================================================================================================
juce::String Program::getFullName() const
{
    const auto stage = version.getStageName(false);
    return stage.isEmpty() ? name : name + " " + stage;
}

juce::String Program::getRightsNotice() { return "Copyright " + getCompanyName() + ". All rights reserved."; }

juce::URL Program::getWebsiteUrl(bool devicesPage) const { return devicesPage ? devicesWebsite : website; }

juce::String Program::getUsageText()
{
    // A fresh parser with the same declarations makes the text independent of any earlier parse,
    // so it also works after a failed one. The arguments must be stored already, since the
    // executable's name comes from them.
    CommandLineParser parser;
    declareOptions(parser);
    juce::String text = getExecutableFile().getFileName() + " ";
    parser.writeUsage(text);
    return text;
}

juce::File Program::getExecutableFile() const
{
    // StringArray answers an index past its end with an empty string, so an empty argument list
    // gives an empty path here.
    const auto& path = arguments[0];
    if (juce::File::isAbsolutePath(path))
        return juce::File(path);
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

juce::File Program::getExecutableFolder() const { return getExecutableFile().getParentDirectory(); }

juce::File Program::getResourcesFolder() const
{
    // An executable at /opt/demo/bin/demo gives /opt/demo/Resources.
    return getExecutableFolder().getParentDirectory().getChildFile("Resources");
}

void Program::readDeployment()
{
    // While a constructor runs, the virtual getDataFolder resolves to the class being constructed,
    // so an override in a class derived further is not reached. Entries that come back empty leave
    // the present values alone.
    deployment = DeploymentConfiguration::load(getDataFolder());
    // The deployment's identity and home page take the place of the product's own.
    if (const auto value = deployment.get("BUNDLE_IDENTIFIER"); value.isNotEmpty())
        bundleIdentifier = value;
    if (const auto value = deployment.get("ANALYTICS_TRACKINGID"); value.isNotEmpty())
        analyticsTrackingId = value;
    // Through a temporary: a URL's copy assignment reads a null block when it has no POST data.
    if (auto value = deployment.getServerURL("WEBSITE_URL", {}); !value.isEmpty())
        website = std::move(value);
}

bool Program::saveSettings()
{
    if (settingsFile == nullptr)
        return false;
    return settingsFile->trySave().wasOk();
}

int Program::run(int argc, const char* const* argv)
{
    juce::StringArray texts;
    for (int i = 0; i < argc; ++i)
        texts.add(juce::String::fromUTF8(argv[i]));
    return runCommandLine(texts);
}

int Program::runCommandLine(const juce::StringArray& commandLine)
{
    // Stored before parsing, because the usage text printed on failure takes the executable's name
    // from here, and runJuceMain later passes the same list to the framework.
    arguments = commandLine;
    slyde::Properties options;
    slyde::Values values;
    CommandLineParser parser;
    declareOptions(parser);
    if (!parser.parse(arguments, options, values))
    {
        writeProgramOutput("Error: Bad command line.\n");
        writeProgramOutput(getUsageText());
        return 0;
    }
    // Both texts are handled before runProgram, so the product sees only command lines that ask
    // for neither.
    if (isOptionSet(options, "usage"))
    {
        writeProgramOutput(getUsageText());
        return 0;
    }
    if (isOptionSet(options, "help"))
    {
        writeProgramOutput(getHelpText());
        return 0;
    }
    return runProgram(options, values);
}

int Program::runApplication(int kind)
{
    // Must be set before runJuceMain, as the framework's main calls it to obtain the application.
    // The kind has to be 0 or 1, the two values that create an object.
    juce::JUCEApplicationBase::createInstance = &createProgramApplication;
    if (kind == 0)
        application = new MainWindowApplication(*this);
    else if (kind == 1)
        application = new InvisibleApplication(*this);
    applicationToCreate = application;
    // From here on, relative paths resolve against the executable's folder and not the directory
    // the user started from. Without arguments the working directory stays as it is.
    if (!arguments.isEmpty())
        getExecutableFile().getParentDirectory().setAsCurrentWorkingDirectory();
    const int result = runJuceMain();
    // The framework's main deleted the application object.
    application = nullptr;
    applicationToCreate = nullptr;
    return result;
}

int Program::runJuceMain()
{
    // Owns the text that argv points into, so it must stay alive and unchanged until the
    // framework's main returns.
    std::vector<std::string> copies;
    copies.reserve(static_cast<size_t>(arguments.size()));
    for (const auto& argument : arguments)
        copies.push_back(argument.toStdString());
    // Filled in a second loop, once the copies are complete: a growing vector may move its
    // strings, which would leave earlier pointers dangling.
    std::vector<const char*> argv;
    for (const auto& copy : copies)
        argv.push_back(copy.c_str());
    // The closing null follows the C convention and is not counted: three arguments give four
    // entries here and a count of 3, taken from the copies.
    argv.push_back(nullptr);
    // The process-wide atomics are installed just around the framework's main routine.
    sys::ScopedAtomicImpl atomics;
    return juce::JUCEApplicationBase::main(static_cast<int>(copies.size()), argv.data());
}

// Services shut down while the settings file still exists, so they can still read it. The control
// centre is only forgotten, not deleted, because the Program does not own it.
void Program::shutdownProgram()
{
    if (settingsFile != nullptr)
        settingsFile->saveNow();
    shutdownServices();
    settingsFile.reset();
    controlCenter = nullptr;
}

//==================================================================================================
/** One more event for the framework's loop after the quit. On this platform the loop takes a round
    as empty when a modal loop (the quit question) ran inside one of its messages, and waits for the
    next event before it looks at the quit again; once the quit is posted, no message is posted any
    more, and it would wait for ever. A byte on a pipe of its own is that event. */
class Program::Application::QuitWaker
{
public:
    QuitWaker()
    {
        // Non-blocking, so that the draining read returns when the pipe is empty; close-on-exec,
        // so that programs started from here do not inherit the descriptors.
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        {
            // Marks the waker as unusable; wake and the destructor test for -1 and then do
            // nothing.
            fds[0] = fds[1] = -1;
            return;
        }
        juce::LinuxEventLoop::registerFdCallback(fds[0], [](int fd) {
            char bytes[16];
            // Empties the pipe completely, since a byte left behind would keep the descriptor
            // readable and call this again and again.
            while (::read(fd, bytes, sizeof bytes) > 0) {}
        });
    }

    ~QuitWaker()
    {
        if (fds[0] < 0)
            return;
        // Unregistered before closing, or the loop would watch a closed descriptor, whose number
        // the system may hand out again.
        juce::LinuxEventLoop::unregisterFdCallback(fds[0]);
        ::close(fds[0]);
        ::close(fds[1]);
    }

    void wake()
    {
        const char byte = 1;
        // The result can be ignored: if the pipe is full, the bytes already waiting in it wake the
        // loop just as well.
        if (fds[1] >= 0) [[maybe_unused]]
            const auto written = ::write(fds[1], &byte, 1);
    }

private:
    int fds[2] { -1, -1 };
};

Program::Application::Application(Program& owner) : program(owner) {}
// Drops a quit still waiting, so handleAsyncUpdate is not called on an object that is going away.
Program::Application::~Application() { cancelPendingUpdate(); }

const juce::String Program::Application::getApplicationName() { return program.getName(); }

const juce::String Program::Application::getApplicationVersion()
{
    return program.getVersion().toString(false, false, true);
}

bool Program::Application::moreThanOneInstanceAllowed() { return true; }

void Program::Application::anotherInstanceStarted(const juce::String& commandLine)
{
    // Without a main window, as in the invisible application, the command line is still passed on
    // to openDocument.
    if (auto* window = plinth::getMainWindow())
    {
        window->setVisible(true);
        window->toFront(true);
    }
    program.openDocument(commandLine);
}

void Program::Application::systemRequestedQuit()
{
    // The quit is deferred to a later message, so this call can return first. Several requests
    // before that message merge into one update; a refusal by canQuit leaves the program running.
    if (program.canQuit())
        triggerAsyncUpdate();
}

void Program::Application::handleAsyncUpdate()
{
    // The quit is posted before the wake byte is written, so the loop finds it when the byte wakes
    // it.
    quit();
    // Kept as a member because the pipe must outlive this call: destroying the waker here would
    // unregister the callback before the loop saw the byte.
    if (quitWaker == nullptr)
        quitWaker = std::make_unique<QuitWaker>();
    quitWaker->wake();
    program.applicationQuitting();
}

//==================================================================================================
Program::MainWindowApplication::MainWindowApplication(Program& owner) : Application(owner) {}
Program::MainWindowApplication::~MainWindowApplication() = default;

void Program::MainWindowApplication::initialise(const juce::String&)
{
    plinth::SlowBlinker::getInstance();
    plinth::FastBlinker::getInstance();
    control::ControllerFactory::getInstance().setControllersFolder(program.getDataFolder());

    // Created before initialiseServices, so the services can already reach it through getSettings.
    program.settingsFile.reset(program.createSettingsFile());
    auto& settings = *program.settingsFile;
    // Read now because later saving may create the file; the end of this method needs to know
    // whether this is a first launch.
    const bool fileExisted = settings.settingsFileExists();
    // Leaves early without window or update check, which is why shutdown tests both for null.
    if (program.initialiseServices() != 0)
        return;

    // One control centre serves the process: the engine's process-wide objects made it.
    program.controlCenter = control::ControlCenter::getProgramControlCenter();
    if (program.controlCenter != nullptr)
        program.controlCenter->registerAllCommandsForTarget(this);

    {
        // The provider lives only for this block, so the settings file must not keep a reference
        // to it after addProvider returns.
        ProgramSettingsProvider provider(program);
        settings.addProvider(provider);
    }
    program.createSettingsGroups();
    settings.load(false, false);
    program.settingsLoaded();
    // Comes after the first load so that the count continues from the stored value: 4 becomes 5,
    // and the default 0 becomes 1.
    settings.setValue(programSettingIds::launchCount,
                      settings.getValue(programSettingIds::launchCount).getIntValue() + 1, false);

    auto& description = program.getWindowDescription();
    // Done before the window is built, because the window reads the description.
    if (description.resizable)
    {
        int width = 0, height = 0;
        plinth::getLargestDisplaySize(width, height);
        // If no display size was found, the description keeps its own maximum. A display of 3840
        // by 2160 replaces the default 2048 by 2048.
        if (width > 0 && height > 0)
        {
            description.maximumWidth = width;
            description.maximumHeight = height;
        }
    }

    pendingInput = std::make_unique<platform::PendingInputWatch>();
    mainWindow = std::make_unique<Window>(program);
    // Loaded again and announced after the window exists but before it is shown, so listeners can
    // take up the stored values while it is still hidden.
    settings.load(true, true);
    settings.notifyAllSettings();
    mainWindow->setVisible(true);
    if (!fileExisted)
        program.onFirstLaunch();
    // Runs on every start that gets this far, after onFirstLaunch when there was no settings file.
    program.upgradeSettings();
    // Written beside the start rather than in its way: a busy disk held the window for half a second.
    if (fileExisted)
        settings.saveInBackground();
    startUpdateCheck();
}

void Program::MainWindowApplication::startUpdateCheck()
{
    // An empty id leaves updateNotifier null, which getUpdateNotifier passes on to its callers.
    const auto applicationId = program.getUpdateApplicationId();
    if (applicationId.isEmpty())
        return;
    const auto& deployment = program.getDeployment();
    updateNotifier = std::make_unique<UpdateNotifier>(program.getSettings());
    // The endpoint and download hosts are set before start, which begins the check with them. The
    // website's host may itself come from the deployment.
    updateNotifier->setEndpoint(deployment.getServerURL("UPDATE_HOST", "/request.php"));
    updateNotifier->setDownloadHosts(
        { deployment.getHostName("UPDATE_HOST"),
          DeploymentConfiguration::getHostOf(program.getWebsiteUrl(false).toString(false)) });
    // Without an update host nothing is asked.
    updateNotifier->start(applicationId, program.getVersion().toString(true, true, true));
}

void Program::MainWindowApplication::shutdown()
{
    // While initialise has not returned, nothing is taken down.
    if (isInitialising())
        return;
    if (mainWindow != nullptr)
    {
        // The content goes first, while the window is still whole, because createMainComponent may
        // have received a pointer to that window.
        mainWindow->clearContentComponent();
        mainWindow.reset();
    }
    pendingInput.reset();
    if (updateNotifier != nullptr)
    {
        // Stopped and deleted before shutdownProgram, since the notifier was given the settings
        // file that is destroyed there.
        updateNotifier->stop(1000);
        updateNotifier.reset();
    }
    program.shutdownProgram();
}

//==================================================================================================
void Program::InvisibleApplication::initialise(const juce::String&)
{
    // Made directly and not through createSettingsFile, so a product's override has no effect
    // here; no providers are added and nothing is loaded.
    program.settingsFile =
        std::make_unique<settings::SettingsFile>(settings::CmdLineOptions(), program.getSettingsFile());
    program.initialiseServices();
}

void Program::InvisibleApplication::shutdown()
{
    // The services go before the settings file they may still use. Unlike the main-window
    // shut-down, this one makes no explicit save.
    program.shutdownServices();
    program.settingsFile.reset();
}
} // namespace program
