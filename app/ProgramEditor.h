#pragma once

#include "control/Controlled.h"
#include "settings/SettingsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

namespace control
{
class ControlCenter;
}

namespace tarvelion_engine
{
class Session;
struct ImportContext;
} // namespace tarvelion_engine

namespace tarvelion_program
{
class AboutWindow;
class ImportChooser;
class PreferencesWindow;
class ProgramSkin;
class TarvelionProgramer;

/** The main window's content and the centre of the running program: it makes the engine session
    (whose command chain it ends, carrying the program's application commands: the preferences and
    their pages, About, the help pages, the plug-in installation, the default packs and the import
    of packs and samples), loads the compiled-in skin into the main window, imports the documents handed to
    the program, asks before a quit that would cut import or export jobs short, and owns the
    preferences and about windows. Deleting it deletes the session, the layout manager, the online
    services' manager and the library collection. Message thread. */
class ProgramEditor : public juce::MessageListener,
                      public juce::ChangeListener,
                      public control::Controlled,
                      public settings::SettingsListener
{
public:
    static constexpr juce::CommandID preferencesCommand = 0x20001, videoPreferencesCommand = 0x20002,
                                     recordingPreferencesCommand = 0x20003, aboutCommand = 0x20004,
                                     faqCommand = 0x20005, installPluginsCommand = 0x20006, locateVstCommand = 0x20007,
                                     installDefaultPacksCommand = 0x20009, importCommand = 0x2000a,
                                     tutorialsCommand = 0x2000b;
    /** Every registered command carries it. */
    static constexpr int commandFlags = 0x40;

    /** What the editor posts to itself: type 0 carries a command to the message thread. */
    struct CommandMessage : juce::Message
    {
        CommandMessage(int messageType, int command) : type(messageType), commandID(command) {}
        const int type;
        const int commandID;
    };

    /** A null host: the standalone program, which loads the skin itself (loadSkin) once the
        controllers are set up. */
    ProgramEditor(TarvelionProgramer& program, juce::Component* host);
    ~ProgramEditor() override;

    /** True when the session could not open the library (another instance holds it). */
    bool hasSessionFailed() const noexcept { return sessionFailed; }
    /** Loads the compiled-in skin with the window as its host. */
    void loadSkin(juce::Component* host);
    /** Once the window's content exists: an alert tells of a data folder that cannot be written,
        and of a settings file or a library that could not be read and was set aside or is no file
        (the text on the standard error too); then, standalone,
        the running executable is recorded and the default packs installed (first start, "Last
        Installed Pack Version" 0) or offered again (1). */
    void afterMainWindowShown();
    /** The skin's body, or null before the skin loaded. */
    juce::Component* getMainComponent() const;

    /** A document handed to the program (a second start's argument): a pack document or archive
        that exists is offered for import ("Import..."), and on OK imported and loaded. Anything
        else is ignored without a word. */
    void importFile(const juce::String& path);
    void togglePreferences();
    bool isPreferencesVisible() const;
    /** The preferences window while it exists. */
    PreferencesWindow* getPreferencesWindow() const noexcept { return preferencesWindow.get(); }
    /** True when the program may quit. While import or export jobs run (or with "Security Mode"
        on) the user is asked first; once asked, and once a quit was accepted, every later call
        answers false. */
    bool confirmQuit();
    /** The skin's state into the settings and the skin down; before the editor is deleted. */
    void shutdownLayout();

    void registerCommands();
    /** True for the commands of the table, false for any other. Off the message thread a command
        is posted to it and answered true at once. */
    bool perform(const InvocationInfo& info) override;
    /** Asks first when ask is set; otherwise imports the default packs of the program's resources
        when there are any and records them as installed. */
    void offerDefaultSamplePacks(bool ask);
    /** The file chooser for packs and samples; the chosen ones are imported. */
    void chooseImportFiles();
    /** The answer to the default-pack question (1: Yes); nothing once the editor has gone. */
    static void onDefaultPacksAnswer(int result, ProgramEditor* editor);
    void handleMessage(const juce::Message& message) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void settingChanged(const settings::SettingsManager* manager, int id) override;

    /** The text of the quit question: the number of jobs still queued or running, or empty. */
    static juce::String makeQuitMessage(int numJobs);
    /** The path without surrounding quotes when it names an existing ".zvxl", ".zvxv" or ".zip"
        file (the extension as written); otherwise empty. */
    static juce::File getImportableDocument(const juce::String& path);
    /** The command table: short name, description, category and flags of each registered
        command in id order ("Watch tutorials" only in the video edition). */
    static std::vector<juce::ApplicationCommandInfo> makeCommandInfos(bool videoEdition);
    /** Controllers and remote clients may open the preferences and their pages and About; every
        other application command is the local user's alone. */
    static void allowControllerCommands(control::ControlCenter& centre);
    /** The default-pack question's title and message for the stored version. */
    static std::pair<juce::String, juce::String> getDefaultPacksQuestion(int installedVersion);
    /** The default-pack import's switches: existing records updated, each folder's pack document
        taken, paths stored relative to the packs' place, every pack's "artworks" left out. */
    static tarvelion_engine::ImportContext makeDefaultPacksContext(const juce::File& packsFolder);

private:
    /** One alert for what the start found unreadable and set aside; nothing when nothing was. */
    void tellOfFilesSetAside();
    /** Runs the quit question; true on Yes. */
    bool askQuit(const juce::String& message);
    void showAbout();
    /** The command on the message thread. */
    void performNow(juce::CommandID commandID);
    void showPreferencesPage(const juce::String& pageName);
    void openDeploymentPage(const char* key);
    void installPlugins();
    void locateVstPlugin();

    bool quitting = false;
    TarvelionProgramer& program;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    bool sessionFailed = false;
    juce::Component::SafePointer<juce::Component> host;
    std::unique_ptr<ProgramSkin> skin;
    std::unique_ptr<PreferencesWindow> preferencesWindow;
    std::unique_ptr<AboutWindow> aboutWindow;
    std::unique_ptr<ImportChooser> importChooser;
    bool listeningToSettings = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ProgramEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProgramEditor)
};

/** The default packs among the program's resources ("Sample Packs" in the Resources folder beside
    the executable's folder); worked out once for the run, whether or not it exists. */
juce::File getDefaultSamplePacksFolder();
} // namespace tarvelion_program
