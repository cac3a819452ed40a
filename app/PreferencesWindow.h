#pragma once

#include "settings/SettingsManager.h"
#include "settings/lexarium/LocalisationListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tarvelion_program
{
/** The preferences window's own light look: its colours are set by the window. Its tick boxes are
    the program's (the desktop's default look and feel): drawn in this look's colours, which make a
    button's ground transparent, they would not show. */
class PreferencesLookAndFeel : public juce::LookAndFeel_V3
{
public:
    PreferencesLookAndFeel() = default;
    ~PreferencesLookAndFeel() override;

    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                     bool isEnabled, bool isMouseOver, bool isButtonDown) override;
};

/** "<program> Preferences": the settings panel's pages in a window of their own. It floats above
    the program's other windows while the program is in front, keeps its place and page for the
    rest of the run (its place also for later runs, in "PreferencesWindowLastBounds") and deletes
    itself when its close button is pressed, telling its listeners (a synchronous change message)
    just before. Closed while a modal box blocks it, it only hides. Message thread. */
class PreferencesWindow : public juce::DialogWindow,
                          public lexarium::LocalisationListener,
                          public juce::ChangeBroadcaster,
                          public juce::FocusChangeListener
{
public:
    /** The panel's size inside the window. */
    static constexpr int panelWidth = 682, panelHeight = 640;

    /** Made hidden; the caller shows it. The manager is not owned and must outlive the window. */
    explicit PreferencesWindow(settings::SettingsManager& settings);
    ~PreferencesWindow() override;

    /** Shows the settings panel's page of that name. */
    void showPage(const juce::String& pageName);
    /** The page in view; empty without a panel. */
    juce::String getCurrentPageName() const;

    void closeButtonPressed() override;
    void moved() override;
    void resized() override;
    int getDesktopWindowStyleFlags() const override;
    void globalFocusChanged(juce::Component* focusedComponent) override;
    void localisationChanged(const lexarium::Localisation* localisation) override;

    /** "%s Preferences" translated, with the program's name for "%s". */
    static juce::String makeTitle();
    /** "x y w h" as four whole numbers separated by blanks; anything else is the empty rectangle. */
    static juce::Rectangle<int> parseBounds(const juce::String& text);
    /** True when the bounds have a size, their centre lies on one of the displays and inside none
        of the other windows (rectangles in screen coordinates, such as the main window's). */
    static bool areUsableBounds(juce::Rectangle<int> bounds, const juce::Array<juce::Rectangle<int>>& displays,
                                const juce::Array<juce::Rectangle<int>>& otherWindows);
    /** The place and the page remembered for the rest of the run; emptied by tests. */
    static void forgetRememberedState();

private:
    void storeBounds();
    void placeWindow();
    void setColours();

    settings::SettingsManager& settings;
    bool initialising = true;
    std::unique_ptr<PreferencesLookAndFeel> lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PreferencesWindow)
};
} // namespace tarvelion_program
