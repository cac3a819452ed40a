#pragma once

#include "app/SettingsUpgrader.h"
#include "app/program/Program.h"
#include "app/src/AboutWindow.h"
#include "app/src/MainWindow.h"
#include "app/src/ProgramControllers.h"
#include "app/src/ZvxLookAndFeel.h"
#include "controlui/learn/LayoutControlLearningSkin.h"
#include "engine/libraryui/LibraryPadTimelineServices.h"
#include "engine/session/Session.h"
#include "engine/session/SessionLibraryEngine.h"
#include "foundation/slyde/FocusNotifier.h"
#include "settings/ProgramServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <thread>

namespace platform
{
class SingleInstance;
}

namespace settings
{
class SettingsFile;
class SoundcardSettings;
} // namespace settings

namespace tarvelion_program
{
class AliasRegistry;
class AnalyticsConsent;

/** Makes SIGTERM and SIGINT ask the application to quit (heard by the message thread's event loop).
    Called first thing in main, so a signal during start-up is not lost. */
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

class LibraryHeldContent;
class ProgramEditor;
class SkinBinaryData;

/** The product's program: it starts the services, the controllers, MIDI and remote control in a
    fixed order, makes the main window's content (the program editor, which makes the session and
    loads the skin), and ends everything in the reverse order at shut-down. A second start hands
    its command line to the running one, which offers the documents it names for import. When
    another program holds the library (an instance started by another user session, a tool with a
    transaction open), the editor is discarded and the window shows an alert that names the
    library and what holds it, with Retry, which carries the start on once the library opens;
    nothing else starts until then. The edition (TarvelionProgram) gives the identity, the window
    limits and the skin. */
class TarvelionProgramer : public program::Program
{
public:
    TarvelionProgramer(const juce::String& name, const juce::String& companyName, const juce::String& bundleIdentifier,
                       const juce::String& analyticsTrackingId, const program::Version& version,
                       const juce::URL& website, const juce::URL& devicesWebsite, bool standalone);
    ~TarvelionProgramer() override;

    static TarvelionProgramer* getInstance() noexcept;
    /** The heading of the main window's content while another program holds the library. */
    static juce::String getLibraryHeldTitle() { return "Library in use"; }

    //==============================================================================================
    /** A skin file on disk that replaces the compiled-in skin; empty: none. */
    virtual juce::String getSkinFilePath() { return {}; }
    /** The compiled-in skin. */
    virtual std::unique_ptr<SkinBinaryData> createSkinSource();
    /** The mode of the MIDI preferences page; 3: no MIDI page. */
    virtual int getMidiSettingsMode() { return 0; }
    /** makeServiceConfiguration of the deployment, built anew at each call. */
    virtual juce::StringPairArray getServiceConfiguration() const { return makeServiceConfiguration(getDeployment()); }
    virtual void settingsUpgraded() {}
    /** The name the product's plug-in bundles are installed under; empty: the edition has none. */
    virtual juce::String getPluginName() const { return {}; }
    /** The file name of the plug-in bundles among the program's resources; empty: none. */
    virtual juce::String getPluginFileName() const { return {}; }

    //==============================================================================================
    /** "<XDG data folder>/<name in lower case>". */
    juce::File getDataFolder() override;
    /** "<name in lower case>.settings" in the data folder. */
    juce::File getSettingsFile() override;
    /** Checks that the data folder can be written, opens the failure log, then the settings file. */
    settings::SettingsFile* createSettingsFile() override;
    /** What the user is told once the window is up when the data folder cannot be written (the
        settings and the log are then not saved); empty when it can. */
    const juce::String& getDataFolderNotice() const noexcept { return dataFolderNotice; }
    bool isSingleInstance() override { return true; }
    /** Logs the command line on the standard output and hands each argument after the
        executable's path to the editor's importFile. */
    void openDocument(const juce::String& commandLine) override;
    int runProgram(const slyde::Properties& options, const slyde::Values& arguments) override;
    juce::Component* createMainComponent(plinth::WindowKioskMode* kioskMode, juce::DocumentWindow* window) override;
    void upgradeSettings() override;
    void createSettingsGroups() override;
    /** With an editor, its confirmQuit; without one, true. */
    bool canQuit() override;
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
    static std::unique_ptr<AboutWindow> createAboutWindow();
    /** The program's alias registry, from construction to destruction. */
    AliasRegistry& getAliasRegistry() noexcept { return *aliasRegistry; }
    /** The main window's content while it lives; null before and after, and when the session failed. */
    ProgramEditor* getProgramEditor() const noexcept { return editor.get(); }
    bool isStandalone() const noexcept { return standalone; }

private:
    /** Makes the editor with its session; false (no editor) when another program holds the
        library. */
    bool startEditor();
    /** Once the editor's session runs: the controllers, the skin, what the editor does once the
        window shows, the start's report; the window's content (the skin's body). */
    juce::Component* finishStart(juce::DocumentWindow& window);
    /** The window's content while another program holds the library: what holds it, and Retry. */
    juce::Component* makeLibraryHeldAlert(juce::DocumentWindow& window);
    /** What the library's alert says, with what holds the file as far as the system tells. */
    juce::String describeLibraryHold() const;
    /** Retry: the library again, and the start carried on when it opens. */
    void retryLibrary();
    /** The controllers, MIDI and the remote server, once the editor's session runs. */
    void setupControllers(juce::DocumentWindow& window);
    /** Posted once the main window holds a running session: the program's start, to analytics. */
    void reportStart();
    /** What lives in and for the main window, ended before the window goes. */
    void endWindowParts();
    /** Joins the thread that prepared, while the audio device opened, what the session and the
        skin would otherwise make on the message thread first (nothing when it has been joined). */
    void finishStartWarmUp();

    bool videoEdition = false;
    bool standalone = true;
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
    // Learn mode's overlay on the skin: made before the session, which reads it, and ended after it.
    std::unique_ptr<tarvelion_engine::LayoutControlLearningSkin> learningSkin;
    std::unique_ptr<tarvelion_engine::LibraryPadTimelineServices> padTimelineServices;
    std::unique_ptr<ProgramEditor> editor;
    // Owned by the settings file.
    settings::SoundcardSettings* soundcardGroup = nullptr;
    std::unique_ptr<AnalyticsConsent> analyticsConsent;
    // From the start of the services to the main window's content (or the services' end).
    std::thread startWarmUp;
    juce::String dataFolderNotice;
    // The window's content while another program holds the library (owned by the window).
    juce::Component::SafePointer<LibraryHeldContent> libraryHeldContent;
};
} // namespace tarvelion_program
