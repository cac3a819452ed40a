#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormolay
{
class DeveloperComponents;

/** The developer tools' own top-level window: tabs on the left, "Console" holding the developer
    console and "Components" holding the component inspector. Made on first use and put on the
    desktop at once; hiding takes it off the desktop but keeps it. Message thread. */
class DeveloperWindow : public juce::TopLevelWindow, private juce::DeletedAtShutdown
{
public:
    /** The process-wide window, made on first use. */
    static DeveloperWindow& getInstance();
    static DeveloperWindow* getInstanceWithoutCreating() noexcept;
    /** Ends the window, and the console and inspector with it. */
    static void deleteInstance();

    ~DeveloperWindow() override;

    /** Selects the tab holding the component (when one does), then shows the window (back on the
        desktop) or hides it (off the desktop). */
    void showComponent(bool show, juce::Component* component);

    juce::TabbedComponent& getTabs() noexcept { return tabs; }
    DeveloperComponents* getInspector() noexcept { return inspector.get(); }

    int getDesktopWindowStyleFlags() const override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void userTriedToCloseWindow() override;

private:
    DeveloperWindow();

    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtLeft };
    std::unique_ptr<DeveloperComponents> inspector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeveloperWindow)
};

/** Toggles the developer console with F12; for the window whose keys should reach it. */
class DeveloperConsoleShortcut : public juce::KeyListener
{
public:
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
};
} // namespace ormolay
