#pragma once

#include "app/src/MainWindow.h"
#include "app/src/PreferencesWindow.h"
#include "app/src/ProgramControllers.h"
#include "engine/remote/Osc.h"
#include "engine/session/Session.h"
#include "engine/session/SessionLibraryEngine.h"
#include "foundation/slyde/FocusNotifier.h"
#include "samples/import/LibraryControllable.h"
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

/** The application object: keeps the settings file and the controllers, opens the sample library
    and the main window (the keyboard mapping's Ctrl+comma opens the preferences) and quits on close
    or SIGTERM. */
class TarvelionApplication : public juce::JUCEApplication
{
public:
    static constexpr const char* kTitle = "Tarvelion";
    /** major.minor.revision of this release. */
    static constexpr const char* kVersion = "0.1.0";

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;

private:
    void showPreferences();

    // What the libraries ask of the program (name, version, executable, settings), registered
    // from start-up to shut-down.
    std::unique_ptr<ProgramServices> programServices;
    // What the library asks of the engine, registered from start-up to shut-down.
    std::unique_ptr<tarvelion_engine::SessionLibraryEngine> libraryEngine;
    // The library controllable, until the session model owns it: made after the control centre.
    std::unique_ptr<tarvelion_engine::Collection> libraryControllable;
    // The focus registry lives from start-up to the end of shut-down.
    std::unique_ptr<slyde::FocusNotifierRegistry> focusNotifiers;
    // Created before and deleted after everything that reads settings.
    std::unique_ptr<settings::SettingsFile> settingsFile;
    // After the settings (it stores the keyboard's choice there), before the windows.
    std::unique_ptr<ProgramControllers> controllers;
    std::unique_ptr<MainWindow> mainWindow;
    // Runs its audio graph on the sound card from start-up to shut-down.
    std::unique_ptr<tarvelion_engine::Session> session;
    std::unique_ptr<PreferencesWindow> preferencesWindow;
    // The remote server's client count; deleted before the server, which goes before the controllers.
    std::unique_ptr<tarvelion_engine::Osc> remote;
};
} // namespace tarvelion_program
