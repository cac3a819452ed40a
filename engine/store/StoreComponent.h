#pragma once

#include "engine/store/Inapplist.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace tarvelion_engine
{
/** The store window's content: the pack list (in the video edition, what the video object gives,
    or nothing). It listens to the store's catalogue, which its construction starts. Message thread. */
class StoreComponent : public juce::Component, public Inapplist::Listener
{
public:
    StoreComponent();
    ~StoreComponent() override;

    /** Remembers the store panel asked for; the store has the one panel of packs. */
    void setCurrentPanel(int panel);
    int getCurrentPanel() const noexcept { return currentPanel; }
    juce::Component* getContent() const noexcept { return content.get(); }

    void resized() override;

private:
    std::unique_ptr<juce::Component> content;
    int currentPanel = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StoreComponent)
};

/** The store's window, made from dialog launch options; it owns the store component. The close
    button asks the session to hide the store, which deletes the window. It floats above the
    program's windows from the start. */
class StoreDialogWindow : public juce::DialogWindow
{
public:
    explicit StoreDialogWindow(juce::DialogWindow::LaunchOptions& options);

    /** The store component it holds, or null. */
    StoreComponent* getStoreComponent() const;
    void closeButtonPressed() override;
    int getDesktopWindowStyleFlags() const override;

    /** Puts every modal window of the program that is not part of the store above the store: a
        modal window left below the floating store would take the store's clicks unseen. */
    void liftModalWindowsAbove();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StoreDialogWindow)
};
} // namespace tarvelion_engine
