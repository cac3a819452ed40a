#pragma once

#include "ormolay/layout/LayoutManager.h"
#include "ormolay/tools/DeveloperWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace settings
{
class SettingsManager;
}

namespace tarvelion_program
{
/** Gives every skin build the program's keywords: "{{APP_databaseSeparator}}" is the separator
    of the library's paths. Registered with the layout manager while it lives. Message thread. */
class ProgramSkinKeywords : public ormolay::LayoutManagerListener
{
public:
    ProgramSkinKeywords() : ormolay::LayoutManagerListener(true) {}

    void layoutWillBeReInitialized(const ormolay::LayoutManager*, ormolay::SkinSource* source) override;
};

/** The skin in the program's main window: the layout manager with the window as its host, the
    settings file as its store and the program's aliases (given again by the controllers each
    time the controllables have registered, and filled from the start-up registration before the
    skin loads); the compiled-in default skin (app/skin) as the skin. Made once the main window and
    the controllers exist; ended (saveState first) before them. */
class ProgramSkin
{
public:
    ProgramSkin(juce::Component& mainWindow, settings::SettingsManager& settings, control::AliasTranslator& aliases);
    ~ProgramSkin();

    /** The internal settings and the data sources' selections go into the settings. */
    void saveState();

private:
    // The window may go first when the application ends without a quit request.
    juce::Component::SafePointer<juce::Component> window;
    std::unique_ptr<ProgramSkinKeywords> keywords;
    ormolay::DeveloperConsoleShortcut consoleShortcut; // F12 in the window

    JUCE_DECLARE_NON_COPYABLE(ProgramSkin)
};
} // namespace tarvelion_program
