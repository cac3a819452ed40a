#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvelion_engine
{
/** The pack store's main component. For now an empty page; it remembers the panel it was asked
    to show. Message thread. */
class StoreComponent : public juce::Component
{
public:
    StoreComponent();

    /** Switches the sliding panel to the panel of that index. */
    void showPanel(int panel) { currentPanel = panel; }
    int getPanel() const noexcept { return currentPanel; }

private:
    int currentPanel = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StoreComponent)
};

/** The store's window, made from dialog launch options; it owns the store component. The close
    button hides it. */
class StoreDialogWindow : public juce::DialogWindow
{
public:
    explicit StoreDialogWindow(juce::DialogWindow::LaunchOptions& options);

    /** The store component it holds, or null. */
    StoreComponent* getStoreComponent() const;
    void closeButtonPressed() override { setVisible(false); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StoreDialogWindow)
};
} // namespace tarvelion_engine
