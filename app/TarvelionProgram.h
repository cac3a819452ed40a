#pragma once

#include "app/SettingsUpgrader.h"
#include "app/program/Program.h"
#include "app/src/AboutWindow.h"
#include "app/src/MainWindow.h"
#include "app/src/PreferencesWindow.h"
#include "app/src/ProgramControllers.h"
#include "app/src/ProgramSkin.h"
#include "app/src/ZvxLookAndFeel.h"
#include "controlui/learn/LayoutControlLearningSkin.h"
#include "engine/libraryui/LibraryPadTimelineServices.h"
#include "engine/session/Session.h"
#include "engine/session/SessionLibraryEngine.h"
#include "foundation/slyde/FocusNotifier.h"
#include "settings/ProgramServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace platform
{
class SingleInstance;
}

namespace settings
{
class SoundcardSettings;
}

namespace tarvelion_program
{
class AliasRegistry;
class AnalyticsConsent;

/** Makes SIGTERM and SIGINT ask the application to quit (polled on the message thread). Called
    first thing in main, so a signal during start-up is not lost. */
void installTerminationHandler();
/** From the start of the services to their end: the message thread watches for that signal. */
void startTerminationWatch();
void stopTerminationWatch();

/** Moves the library (the file named libraryFileName with everything beside it) from the folder
    earlier builds kept it in to the current documents folder, once: only when the earlier folder
    holds the library and the current one does not. The earlier folder becomes a link to the new
    one, so paths stored inside the library still lead to their files. True when it moved. */
bool moveEarlierLibrary(const juce::File& earlierFolder, const juce::File& documentsFolder,
                        const juce::String& libraryFileName);

/** The online services' table: which services the product offers (SoundCloud and YouTube), each
    with the client credentials the deployment gives (empty when it gives none). Keys ignore case. */
juce::StringPairArray makeServiceConfiguration(const program::DeploymentConfiguration& deployment);

/** The program: Tarvelion by Brennock, or in the video edition Sorrelcast. It keeps the settings
    file and the controllers, opens the main window with the skin and the session, which opens the
    sample library and plays on the sound card, and quits on close or SIGTERM. A second start hands
    its command line to the running one. When another instance holds the library (started by
    another user session, say), the session is discarded and an alert tells so. */
class TarvelionProgram : public program::Program
{
public:
    TarvelionProgram();
    ~TarvelionProgram() override;

    static TarvelionProgram* getInstance() noexcept;
    /** The alert's title when another instance holds the library. */
    juce::String getAlreadyRunningTitle() const { return getName() + " already running"; }

    juce::String getUpdateApplicationId() override { return "TARVELION"; }
    /** makeServiceConfiguration of the deployment, built anew at each call. */
    juce::StringPairArray getServiceConfiguration() const { return makeServiceConfiguration(getDeployment()); }
    /** "<XDG data folder>/<name in lower case>". */
    juce::File getDataFolder() override;
    /** "<name in lower case>.settings" in the data folder. */
    juce::File getSettingsFile() override;
    bool isSingleInstance() override { return true; }
    /** Logs the command line on the standard output; importing documents comes with the editor. */
    void openDocument(const juce::String& commandLine) override;
    /** The user's music folder, then the company name. */
    juce::File getDocumentsFolder() override;
    int runProgram(const slyde::Properties& options, const slyde::Values& arguments) override;
    juce::Component* createMainComponent(plinth::WindowKioskMode* kioskMode, juce::DocumentWindow* window) override;
    void upgradeSettings() override;
    void createSettingsGroups() override;
    void applicationQuitting() override;
    juce::KeyListener* getKeyListener() override { return &keys; }
    /** The program's menus, over the control centre's commands. */
    juce::MenuBarModel* createMenuBar() override;
    void togglePreferences() override;
    bool isPreferencesVisible() override;
    /** The analytics tracker follows "Send anonymous data" from the stored choice on. */
    void settingsLoaded() override;
    int initialiseServices() override;
    void shutdownServices() override;

    /** The log of failures: "<name in lower case>.log" in the data folder. */
    juce::File getFailureLogFile();
    /** The about window with the compiled-in splash image (made on first use, kept while the main
        window lives); null outside that time. */
    AboutWindow* getAboutWindow() const noexcept { return aboutWindow.get(); }
    static std::unique_ptr<AboutWindow> createAboutWindow();
    /** The program's alias registry, from construction to destruction. */
    AliasRegistry& getAliasRegistry() noexcept { return *aliasRegistry; }

private:
    void showPreferences();
    /** Centred on the main window, in front and modal, until dismissed. */
    void showAbout();
    /** Posted once the main window holds a running session: the program's start, to analytics. */
    void reportStart();
    /** The session, which opens the library; discarded with an alert when the library is held. */
    void startSession();
    /** What lives in and for the main window, ended before the window goes. */
    void endWindowParts();

    bool videoEdition = false;
    bool windowPartsEnded = false;
    std::unique_ptr<AliasRegistry> aliasRegistry;
    SettingsUpgrader settingsUpgrader;
    MainWindowKeys keys;
    // Held from the start of runProgram to its end (deleted in the .cpp, where the type is known).
    std::unique_ptr<platform::SingleInstance> singleInstance;
    std::unique_ptr<ProgramServices> programServices;
    // The desktop's default look and feel from the start of the services to their end.
    std::unique_ptr<ZvxLookAndFeel> lookAndFeel;
    std::unique_ptr<tarvelion_engine::SessionLibraryEngine> libraryEngine;
    std::unique_ptr<slyde::FocusNotifierRegistry> focusNotifiers;
    std::unique_ptr<ProgramControllers> controllers;
    juce::Component::SafePointer<juce::DocumentWindow> mainWindow;
    std::unique_ptr<ProgramSkin> skin;
    // Learn mode's overlay on the skin: made before the session, which reads it, and ended after it.
    std::unique_ptr<tarvelion_engine::LayoutControlLearningSkin> learningSkin;
    std::unique_ptr<tarvelion_engine::LibraryPadTimelineServices> padTimelineServices;
    std::unique_ptr<tarvelion_engine::Session> session;
    std::unique_ptr<juce::AlertWindow> alreadyRunningAlert;
    // Owned by the settings file.
    settings::SoundcardSettings* soundcardGroup = nullptr;
    std::unique_ptr<PreferencesWindow> preferencesWindow;
    std::unique_ptr<AboutWindow> aboutWindow;
    std::unique_ptr<AnalyticsConsent> analyticsConsent;
};
} // namespace tarvelion_program
