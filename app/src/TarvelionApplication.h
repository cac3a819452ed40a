#pragma once

#include "app/src/MainWindow.h"
#include "app/src/PreferencesWindow.h"
#include "app/src/ProgramControllers.h"
#include "app/src/ProgramSkin.h"
#include "engine/remote/Osc.h"
#include "engine/session/Session.h"
#include "engine/session/SessionLibraryEngine.h"
#include "foundation/slyde/FocusNotifier.h"
#include "settings/ProgramServices.h"
#include "settings/SettingsFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tarvelion_program
{
/** Makes SIGTERM and SIGINT ask the application to quit (polled on the message thread). Called
    first thing in main, so a signal during start-up is not lost. */
void installTerminationHandler();

/** The log of failures: "tarvelion.log" in the program's data folder (beside its settings file,
    in $XDG_DATA_HOME/tarvelion, by default ~/.local/share/tarvelion). */
juce::File getFailureLogFile();

/** The application object: keeps the settings file and the controllers, opens the main window (the
    keyboard mapping's Ctrl+comma opens the preferences) with the session, which opens the sample
    library and plays on the sound card, and quits on close or SIGTERM. When another instance holds
    the library, the session is discarded and an alert tells so. */
class TarvelionApplication : public juce::JUCEApplication
{
public:
    static constexpr const char* kTitle = "Tarvelion";
    /** major.minor.revision of this release. */
    static constexpr const char* kVersion = "0.1.0";
    /** The alert's title when another instance holds the library. */
    static juce::String getAlreadyRunningTitle() { return juce::String(kTitle) + " already running"; }

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;

    /** Shows the preferences window, or hides it when it is showing. Message thread. */
    void togglePreferences();
    bool isPreferencesVisible() const;

private:
    void showPreferences();
    /** The session, which opens the library; discarded with an alert when the library is held. */
    void startSession();

    // What the libraries ask of the program (name, version, executable, settings), registered
    // from start-up to shut-down.
    std::unique_ptr<ProgramServices> programServices;
    // What the library asks of the engine, registered from start-up to shut-down.
    std::unique_ptr<tarvelion_engine::SessionLibraryEngine> libraryEngine;
    // The focus registry lives from start-up to the end of shut-down.
    std::unique_ptr<slyde::FocusNotifierRegistry> focusNotifiers;
    // Created before and deleted after everything that reads settings.
    std::unique_ptr<settings::SettingsFile> settingsFile;
    // After the settings (it stores the keyboard's choice there), before the windows.
    std::unique_ptr<ProgramControllers> controllers;
    std::unique_ptr<MainWindow> mainWindow;
    // The skin in the main window; ends before it.
    std::unique_ptr<ProgramSkin> skin;
    std::unique_ptr<ProgramPadTimelineServices> padTimelineServices;
    // Runs its audio graph on the sound card from start-up to shut-down; heads the command chain.
    std::unique_ptr<tarvelion_engine::Session> session;
    // Shown instead of the session while another instance holds the library.
    std::unique_ptr<juce::AlertWindow> alreadyRunningAlert;
    std::unique_ptr<PreferencesWindow> preferencesWindow;
};
} // namespace tarvelion_program
