#pragma once

#include "plinth/events/MessageListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace ormolay
{
class DeveloperConsole;

/** A one-line editor that remembers what was entered: Return appends the text to the history and
    empties the line, Up and Down walk through the history. Message thread. */
class TextEditorWithHistory : public juce::TextEditor, public juce::TextEditor::Listener
{
public:
    explicit TextEditorWithHistory(int maximumHistorySize);
    ~TextEditorWithHistory() override;

    bool keyPressed(const juce::KeyPress& key) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;

    const juce::StringArray& getHistory() const noexcept { return history; }
    int getHistoryIndex() const noexcept { return historyIndex; }

private:
    const int maximumHistorySize;
    juce::StringArray history;
    int historyIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextEditorWithHistory)
};

/** A toolbar item holding a single-line text editor (the console's search field). */
class CustomToolbarTextEditor : public juce::ToolbarItemComponent
{
public:
    CustomToolbarTextEditor(int itemId, const juce::String& placeholder);

    juce::TextEditor& getEditor() noexcept { return editor; }

    bool getToolbarItemSizes(int toolbarDepth, bool isVertical, int& preferredSize, int& minSize,
                             int& maxSize) override;
    void paintButtonArea(juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged(const juce::Rectangle<int>& newArea) override;

private:
    juce::TextEditor editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CustomToolbarTextEditor)
};

/** Makes the console's toolbar items: "Clear" (1), "Reload Skin" (3), "Keep Log" (5) and the
    search field (4), all wired to the console. */
class DeveloperConsoleToolbarItemFactory : public juce::ToolbarItemFactory
{
public:
    enum ItemIds
    {
        clearItem = 1,
        reloadSkinItem = 3,
        searchItem = 4,
        keepLogItem = 5
    };

    explicit DeveloperConsoleToolbarItemFactory(DeveloperConsole& console);

    void getAllToolbarItemIds(juce::Array<int>& ids) override;
    void getDefaultItemSet(juce::Array<int>& ids) override;
    juce::ToolbarItemComponent* createItem(int itemId) override;

private:
    DeveloperConsole& console;

    JUCE_DECLARE_NON_COPYABLE(DeveloperConsoleToolbarItemFactory)
};

/** The skin system's log and command line: every line the script API, the action manager and the
    layout engine report, coloured by level (0 white: commands and their results, 1 light green:
    script output, 2 light blue: script-debugger notices, 3 orange: warnings, 4 red: errors; any
    other level light grey), a command line that runs scripts, and a toolbar (clear, reload the
    skin, keep the log through reloads, search). One process-wide console, shown as the developer
    window's "Console" tab; it collects lines whether or not it is on screen, and makes its widgets
    only when it first comes on screen or one is asked for.

    log may be called from any thread. The console also keeps every line's text and level in call
    order, readable from any thread (getLines). Everything else is for the message thread. */
class DeveloperConsole : public juce::Component,
                         public juce::TextEditor::Listener,
                         public juce::Button::Listener,
                         private juce::DeletedAtShutdown,
                         private plinth::MessageListener
{
public:
    struct Line
    {
        juce::String text;
        int level = 0;
    };

    /** The process-wide console, made on first use. Any thread. */
    static DeveloperConsole& getInstance();
    static DeveloperConsole* getInstanceWithoutCreating() noexcept;
    /** Ends the developer window when there is one, and the console with it. Message thread. */
    static void deleteInstance();
    /** Ends only the console (the developer window's destructor). Message thread. */
    static void deleteConsoleOnly();

    ~DeveloperConsole() override;

    /** Appends one line. On the message thread at once; from any other thread the line reaches
        the log view in that thread's call order. Warnings and errors (levels 3 and 4) are also
        written to the failure log (core::logFailure). Not on the audio thread. */
    void log(const juce::String& text, int level);
    /** Whether a new line brings the developer window up (and an error line the console's tab to
        the front). Any thread. */
    void setShowOnLog(bool shouldShow);
    bool isShownOnLog() const;
    /** Shows the developer window on the console's tab when the console is not on screen,
        otherwise hides the window. Message thread. */
    void toggleVisibility();

    /** Every line logged since the last clear, in call order. Any thread. */
    std::vector<Line> getLines() const;
    /** The lines whose text starts with the prefix. Any thread. */
    std::vector<Line> getLinesStartingWith(const juce::String& prefix) const;
    /** Empties the kept lines and the log view (the log view at once on the message thread, else
        soon after). Any thread. */
    void clear();

    /** The colour a line of that level is shown in. */
    static juce::Colour getLevelColour(int level);
    static constexpr int historySize = 50;
    /** The most lines the log view holds: past them it keeps the newest half (getLines keeps
        every line). */
    static constexpr int maxShownLines = 2000;

    bool isLogKept() const noexcept { return keepLog; }
    juce::Range<int> getLastFoundRange() const noexcept { return lastFound; }
    /** The log view, holding every line logged so far (up to maxShownLines). */
    juce::TextEditor& getLogView();
    TextEditorWithHistory& getCommandLine();
    juce::Toolbar& getToolbar();
    /** The search field's editor; null when the toolbar has none. */
    juce::TextEditor* getSearchEditor();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void userTriedToCloseWindow() override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void buttonClicked(juce::Button* button) override;

private:
    DeveloperConsole();

    struct Views;
    /** The widgets, made on the message thread the first time they are needed (shown, or asked
        for through the getters). */
    Views& views();
    /** Queues the line for the log view, which takes the queued lines soon after (in one batch)
        while the console is on screen, else when it comes on screen or is asked for (getLogView). */
    void appendToView(const juce::String& text, int level);
    void showUnshownLines();
    void clearView();
    void runCommand(const juce::String& command);
    void search(bool fromLastFound);
    void handleMessage(const plinth::MessageListener::Message& message) override;

    bool keepLog = false;
    std::unique_ptr<Views> widgets;
    // Off until asked for: nothing in the program wants the window to come up by itself.
    std::atomic<bool> showOnLog { false };
    juce::Range<int> lastFound;

    mutable std::mutex linesLock;
    std::vector<Line> lines;

    // Message thread: the lines in the log view, and those on their way to it.
    std::vector<Line> shownLines, unshownLines;
    bool showPosted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeveloperConsole)
};
} // namespace ormolay
