#pragma once

#include "app/program/DeploymentConfiguration.h"
#include "app/program/Version.h"
#include "platform/windows/PendingInput.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace control
{
class AliasTranslator;
class ControlCenter;
} // namespace control

namespace plinth
{
class WindowKioskMode;
}

namespace settings
{
class SettingsFile;
}

namespace slyde
{
class Properties;
class Values;
} // namespace slyde

namespace program
{
class CommandLineParser;
class UpdateNotifier;

/** How the program's main window looks and which sizes it keeps to; the program owns it, the
    product's constructor changes it, the main window and the program settings read it. */
struct WindowDescription
{
    /** When true, the application's start replaces the maximum size by the largest display's. */
    bool resizable = true;
    bool maximisedByDefault = false;
    bool nativeTitleBar = true;
    bool titleCentred = true;
    juce::Colour backgroundColour { 0xff000000 };
    /** Lower resize limit and the window's first size. */
    int minimumWidth = 1280, minimumHeight = 720;
    int maximumWidth = 2048, maximumHeight = 2048;
    int defaultX = 100, defaultY = 100;
    int defaultWidth = 1280, defaultHeight = 720;
};

/** A desktop program on the framework's application: its identity, its command line, and the
    framework application it runs, which creates and deletes the settings file, registers the
    framework's commands with the control centre and opens the main window in a fixed order. The
    product derives from it and fills in the virtual operations. One per process; message thread. */
class Program
{
public:
    class Application;
    class MainWindowApplication;
    class InvisibleApplication;

    /** Becomes the process-wide program (getInstance). */
    Program(const juce::String& name, const juce::String& companyName, const juce::String& bundleIdentifier,
            const juce::String& analyticsTrackingId, const Version& version, const juce::URL& website,
            const juce::URL& devicesWebsite);
    virtual ~Program();

    //==============================================================================================
    virtual juce::String getNameAndVersion();
    /** Empty: no update check starts. */
    virtual juce::String getUpdateApplicationId();
    virtual juce::String getCompanyName();
    /** The user's application-data folder, then the company name. */
    virtual juce::File getDataFolder();
    /** "<name>.settings" in the data folder. */
    virtual juce::File getSettingsFile();
    /** The program's name: what a task bar or window list shows for the main window. */
    virtual juce::String getWindowTitle();
    virtual juce::String getDescription();
    virtual juce::String getHelpText();
    virtual bool isSingleInstance();
    /** The command line of a later start of the program, handed to the running one. */
    virtual void openDocument(const juce::String& commandLine);
    virtual juce::File getDocumentsFolder();
    /** "help" (-h), "usage" (-u), both stopping the parse, and the argument list "arguments". */
    virtual void declareOptions(CommandLineParser& parser);
    virtual int runProgram(const slyde::Properties& options, const slyde::Values& arguments) = 0;
    /** The main window's content; null leaves the window empty. Either argument may be null. */
    virtual juce::Component* createMainComponent(plinth::WindowKioskMode* kioskMode, juce::DocumentWindow* window);
    virtual settings::SettingsFile* createSettingsFile();
    virtual void displayScaleChanged(double newScale);
    virtual juce::MenuBarModel* createMenuBar();
    /** Called when no settings file existed at the start. */
    virtual void onFirstLaunch();
    virtual void upgradeSettings();
    virtual void createSettingsGroups();
    virtual void settingsLoaded();
    virtual void mainComponentCreated();
    /** True: the main window writes the settings file right after handling a change of the id. */
    virtual bool isSettingSavedImmediately(int settingId);
    virtual bool canQuit();
    /** After the framework was told to quit, before its shut-down. */
    virtual void applicationQuitting();
    /** Added to the main window when not null; not owned. */
    virtual juce::KeyListener* getKeyListener();
    virtual void setUserIdentity(const juce::String& userName, const juce::String& email);
    virtual void togglePreferences();
    virtual bool isPreferencesVisible();
    /** Not 0: the main-window start stops right after the settings file was created. */
    virtual int initialiseServices();
    virtual void shutdownServices();

    //==============================================================================================
    /** The process-wide program; null before construction and after destruction. */
    static Program* getInstance() noexcept;

    /** Parses the command line; prints the usage or help text, or runs the program. */
    int run(int argc, const char* const* argv);
    int runCommandLine(const juce::StringArray& arguments);

    const juce::String& getName() const noexcept { return name; }
    /** The name, then a blank and the stage word when the version has one ("Tarvelion Beta"). */
    juce::String getFullName() const;
    const juce::String& getBundleIdentifier() const noexcept { return bundleIdentifier; }
    const juce::String& getAnalyticsTrackingId() const noexcept { return analyticsTrackingId; }
    const Version& getVersion() const noexcept { return version; }
    /** "Copyright <company>. All rights reserved." */
    juce::String getRightsNotice();
    /** false: the maker's home page; true: the page of the MIDI devices known to work. */
    juce::URL getWebsiteUrl(bool devicesPage) const;
    /** The executable's file name, a blank and the usage forms of the declared options. */
    juce::String getUsageText();
    const juce::StringArray& getArguments() const noexcept { return arguments; }
    /** Element 0 of the arguments, resolved against the working directory when relative. */
    juce::File getExecutableFile() const;
    juce::File getExecutableFolder() const;
    /** "Resources" beside the executable's folder. */
    juce::File getResourcesFolder() const;
    /** The program's control centre while the main-window application runs; null otherwise. */
    control::ControlCenter* getControlCenter() const noexcept { return controlCenter; }
    control::AliasTranslator* getAliasTranslator() const noexcept { return aliasTranslator; }
    void setAliasTranslator(control::AliasTranslator* translator) noexcept { aliasTranslator = translator; }
    /** Null before the settings file is created and after shut-down. */
    settings::SettingsFile* getSettings() const noexcept { return settingsFile.get(); }
    /** Writes the settings file at once; false without one or when the write failed. */
    bool saveSettings();
    /** 0: the main-window application; 1: the invisible one. Returns the framework main's result. */
    int runApplication(int kind);

    WindowDescription& getWindowDescription() noexcept { return *windowDescription; }
    /** The deployment's hosts, pages and credentials; empty until readDeployment. */
    const DeploymentConfiguration& getDeployment() const noexcept { return deployment; }
    /** The framework application while runApplication runs; null otherwise. */
    Application* getApplication() const noexcept { return application; }

protected:
    /** Reads the deployment file once, from the data folder or the file TARVELION_DEPLOYMENT
        names; the product's constructor calls it, where its getDataFolder answers. Its
        BUNDLE_IDENTIFIER, ANALYTICS_TRACKINGID and WEBSITE_URL, when given, replace the
        constructor's. */
    void readDeployment();

private:
    friend class MainWindowApplication;
    friend class InvisibleApplication;

    int runJuceMain();
    void shutdownProgram();

    std::unique_ptr<WindowDescription> windowDescription;
    Application* application = nullptr;
    juce::String name;
    juce::String companyName;
    juce::String bundleIdentifier;
    juce::String analyticsTrackingId;
    juce::URL website;
    juce::URL devicesWebsite;
    Version version;
    DeploymentConfiguration deployment;
    juce::StringArray arguments;
    // The process's one control centre (the engine's process-wide objects make it); set from the
    // main-window start's command registration to the end of its shut-down.
    control::ControlCenter* controlCenter = nullptr;
    control::AliasTranslator* aliasTranslator = nullptr;
    std::unique_ptr<settings::SettingsFile> settingsFile;

    JUCE_DECLARE_NON_COPYABLE(Program)
};

/** The framework's application object of a program: answers the framework's questions from the
    program and turns a quit request into a quit once the program allows it. */
class Program::Application : public juce::JUCEApplication, public juce::AsyncUpdater
{
public:
    explicit Application(Program& program);
    ~Application() override;

    const juce::String getApplicationName() override;
    /** "2.0.4 (64bits)": no stage, with the 64-bit mark. */
    const juce::String getApplicationVersion() override;
    /** Always true on this platform: the framework's own single-instance handling would end a
        second start without handing its command line over, so the program does that itself
        before the framework starts (see the product's runProgram). */
    bool moreThanOneInstanceAllowed() override;
    /** Brings the main window to the front and hands the command line to openDocument. */
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void handleAsyncUpdate() override;

    Program& getProgram() noexcept { return program; }

protected:
    Program& program;

private:
    class QuitWaker;
    std::unique_ptr<QuitWaker> quitWaker;
};

/** Builds the whole program with its main window in initialise and tears it down in shutdown. */
class Program::MainWindowApplication : public Program::Application
{
public:
    class Window;

    explicit MainWindowApplication(Program& program);
    ~MainWindowApplication() override;

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;

    Window* getMainWindow() const noexcept { return mainWindow.get(); }
    /** The update check of this launch; null when the program has no update application id. */
    UpdateNotifier* getUpdateNotifier() const noexcept { return updateNotifier.get(); }

private:
    /** When the program has an update application id: asks the deployment's update host. */
    void startUpdateCheck();

    std::unique_ptr<Window> mainWindow;
    std::unique_ptr<UpdateNotifier> updateNotifier;
    // Clicks and keys the X library has read in are handled at once, not with the next event.
    std::unique_ptr<platform::PendingInputWatch> pendingInput;
};

/** An application without window, control centre or update check. */
class Program::InvisibleApplication : public Program::Application
{
public:
    using Application::Application;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
};
} // namespace program
