#pragma once

#include "control/Controlled.h"
#include "settings/SettingsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tarvelion_engine
{
class Session;
}

namespace tarvelion_program
{
class AboutWindow;
class PreferencesWindow;
class ProgramSkin;
class TarvelionProgramer;

/** The main window's content and the centre of the running program: it makes the engine session
    (whose command chain it ends, carrying the application commands app(Preferences) and
    app(About)), loads the compiled-in skin into the main window, imports the documents handed to
    the program, asks before a quit that would cut import or export jobs short, and owns the
    preferences and about windows. Deleting it deletes the session, the layout manager, the online
    services' manager and the library collection. Message thread. */
class ProgramEditor : public juce::MessageListener,
                      public juce::ChangeListener,
                      public control::Controlled,
                      public settings::SettingsListener
{
public:
    static constexpr juce::CommandID preferencesCommand = 0x20001, aboutCommand = 0x20004;

    /** A null host: the standalone program, which loads the skin itself (loadSkin) once the
        controllers are set up. */
    ProgramEditor(TarvelionProgramer& program, juce::Component* host);
    ~ProgramEditor() override;

    /** True when the session could not open the library (another instance holds it). */
    bool hasSessionFailed() const noexcept { return sessionFailed; }
    /** Loads the compiled-in skin with the window as its host. */
    void loadSkin(juce::Component* host);
    /** Standalone duties once the window's content exists: the running executable is recorded. */
    void afterMainWindowShown();
    /** The skin's body, or null before the skin loaded. */
    juce::Component* getMainComponent() const;

    /** A document handed to the program (a second start's argument): a pack document or archive
        that exists is offered for import ("Import..."), and on OK imported and loaded. Anything
        else is ignored without a word. */
    void importFile(const juce::String& path);
    void togglePreferences();
    bool isPreferencesVisible() const;
    /** True when the program may quit. While import or export jobs run (or with "Security Mode"
        on) the user is asked first; once asked, and once a quit was accepted, every later call
        answers false. */
    bool confirmQuit();
    /** The skin's state into the settings and the skin down; before the editor is deleted. */
    void shutdownLayout();

    void registerCommands();
    bool perform(const InvocationInfo& info) override;
    void handleMessage(const juce::Message& message) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void settingChanged(const settings::SettingsManager* manager, int id) override;

    /** The text of the quit question: the number of jobs still queued or running, or empty. */
    static juce::String makeQuitMessage(int numJobs);
    /** The path without surrounding quotes when it names an existing ".zvxl", ".zvxv" or ".zip"
        file (the extension as written); otherwise empty. */
    static juce::File getImportableDocument(const juce::String& path);

private:
    /** Runs the quit question; true on Yes. */
    bool askQuit(const juce::String& message);
    void showAbout();

    bool quitting = false;
    TarvelionProgramer& program;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    bool sessionFailed = false;
    juce::Component::SafePointer<juce::Component> host;
    std::unique_ptr<ProgramSkin> skin;
    std::unique_ptr<PreferencesWindow> preferencesWindow;
    std::unique_ptr<AboutWindow> aboutWindow;
    bool listeningToSettings = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ProgramEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProgramEditor)
};
} // namespace tarvelion_program
