/*
 * Collects log lines from any thread and shows them in a text view with a toolbar above and a
 * command line below. log() stores a line under the mutex and brings it to appendToView on the
 * message thread, where lines gather until a show message, or the console coming on screen, has
 * showUnshownLines insert them together. views() makes the widgets at first need, so code that can
 * run earlier checks for null. The toolbar buttons, search field and command line report to the
 * console as their listener, and commands run as scripts whose results are logged like other
 * lines.
 */
#include "ormolay/layout/DeveloperConsole.h"

#include "foundation/core/FailureLog.h"
#include "foundation/realtime/SharedInstance.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tools/DeveloperWindow.h"

namespace ormolay
{
using DeveloperConsoleHolder = realtime::SharedInstance<DeveloperConsole>;

namespace
{
// Used for levels outside 0 to 4, and as the view's own colour between insertions.
const juce::Colour consoleDefaultTextColour(0xffd3d3d3);

juce::Font consoleFont() { return juce::Font("Courier New", 14.0f, juce::Font::plain); }

/** A line logged on another thread, on its way to the message thread. */
class ConsoleLineMessage : public plinth::MessageListener::Message
{
public:
    ConsoleLineMessage(const juce::String& lineText, int lineLevel) : text(lineText), level(lineLevel) {}

    const juce::String text;
    const int level;
};

/** Empties the log view, asked for on another thread. */
class ConsoleClearMessage : public plinth::MessageListener::Message
{
};

/** Brings the lines logged since the last time into the log view. */
class ConsoleShowMessage : public plinth::MessageListener::Message
{
};

// The toolbar's icons, drawn in white on the toolbar's dark buttons.
std::unique_ptr<juce::Drawable> consoleStrokeIcon(const juce::Path& path, juce::Colour colour)
{
    // The transparent fill leaves just the outline, so closed shapes such as the circle and the
    // page do not become solid blobs.
    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath(path);
    drawable->setFill(juce::FillType(juce::Colours::transparentBlack));
    drawable->setStrokeFill(juce::FillType(colour));
    drawable->setStrokeType(juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return drawable;
}

// A circle from 2 to 22 on both axes with a diagonal bar through it.
std::unique_ptr<juce::Drawable> consoleClearIcon()
{
    juce::Path path;
    path.addEllipse(2.0f, 2.0f, 20.0f, 20.0f);
    path.startNewSubPath(5.5f, 18.5f);
    path.lineTo(18.5f, 5.5f);
    return consoleStrokeIcon(path, juce::Colours::darkgrey);
}

// The angles run clockwise from the top: the arc starts at 0.5 and stops 0.3 short of a full turn,
// leaving a gap of 0.8 radians at the top. The arrowhead sits by the start of the arc.
std::unique_ptr<juce::Drawable> consoleReloadIcon()
{
    juce::Path path;
    path.addCentredArc(12.0f, 12.0f, 9.0f, 9.0f, 0.0f, 0.5f, juce::MathConstants<float>::twoPi - 0.3f, true);
    path.startNewSubPath(13.5f, 0.5f);
    path.lineTo(17.0f, 3.2f);
    path.lineTo(13.5f, 6.5f);
    return consoleStrokeIcon(path, juce::Colours::darkgrey);
}

// Both states share one drawing and differ in stroke colour, so the toggle shows by colour alone.
std::unique_ptr<juce::Drawable> consoleKeepLogIcon(bool on)
{
    juce::Path page;
    page.addRoundedRectangle(4.0f, 2.0f, 16.0f, 20.0f, 2.0f);
    for (float y : { 8.0f, 12.0f, 16.0f })
    {
        page.startNewSubPath(8.0f, y);
        page.lineTo(16.0f, y);
    }
    return consoleStrokeIcon(page, on ? juce::Colour(0xff2e8b57) : juce::Colours::darkgrey);
}

// The name does more than label the button: buttonClicked tells the buttons apart by it, so a name
// changed here must change there too. The plain pointer goes back through createItem to the
// toolbar, which takes ownership.
juce::ToolbarButton* consoleToolbarButton(int itemId, const juce::String& name, std::unique_ptr<juce::Drawable> normal,
                                          std::unique_ptr<juce::Drawable> on, DeveloperConsole& console)
{
    auto* button = new juce::ToolbarButton(itemId, name, std::move(normal), std::move(on));
    button->setName(name);
    button->setComponentID(juce::String(itemId));
    button->addListener(&console);
    return button;
}
} // namespace

// --- the command line ---------------------------------------------------------------------------

TextEditorWithHistory::TextEditorWithHistory(int maximumSize) : maximumHistorySize(juce::jmax(0, maximumSize))
{
    // The editor listens to itself, which is how Return reaches the history; the destructor takes
    // the listener off again.
    addListener(this);
    setWantsKeyboardFocus(true);
}

TextEditorWithHistory::~TextEditorWithHistory() { removeListener(this); }

// Up and down walk the history, and other keys go to the normal editor. historyIndex runs from 0
// to history.size(), where the last value stands for a blank line. With "a" and "b" stored it
// starts at 2: up shows "b", up again "a", a further up stays at "a", and two downs lead back to
// the blank line. With no history the two keys are swallowed.
bool TextEditorWithHistory::keyPressed(const juce::KeyPress& key)
{
    const bool up = key == juce::KeyPress::upKey;
    if (!up && key != juce::KeyPress::downKey)
        return juce::TextEditor::keyPressed(key);
    if (history.isEmpty())
        return true;
    historyIndex = juce::jlimit(0, history.size(), historyIndex + (up ? -1 : 1));
    setText(historyIndex == history.size() ? juce::String() : history[historyIndex], true);
    return true;
}

void TextEditorWithHistory::textEditorReturnKeyPressed(juce::TextEditor&)
{
    // The text must be stored before clear() empties the editor. With a maximum size of 0 the loop
    // below removes it again at once.
    history.add(getText());
    // The newest entries are the ones worth recalling: the oldest make room.
    while (history.size() > maximumHistorySize)
        history.remove(0);
    // Back to the blank position past the end, so the next up recalls the line just entered.
    historyIndex = history.size();
    clear();
}

// --- the search field ---------------------------------------------------------------------------

CustomToolbarTextEditor::CustomToolbarTextEditor(int itemId, const juce::String& placeholder)
    : juce::ToolbarItemComponent(itemId, "Custom Toolbar TextEditor", false)
{
    editor.setMultiLine(false);
    editor.setTextToShowWhenEmpty(placeholder, juce::Colour(0xff808080));
    editor.setFont(consoleFont());
    addAndMakeVisible(editor);
}

bool CustomToolbarTextEditor::getToolbarItemSizes(int, bool isVertical, int& preferredSize, int& minSize, int& maxSize)
{
    // Returning false tells the toolbar that the item has no place on a vertical bar.
    if (isVertical)
        return false;
    preferredSize = 150;
    minSize = 80;
    // The large maximum lets the field stretch into whatever width the buttons leave.
    maxSize = 10000;
    return true;
}

void CustomToolbarTextEditor::contentAreaChanged(const juce::Rectangle<int>& newArea)
{
    // Leaves a pixel on each side and at most 22 in height: an area of 200 by 30 gives 198 by 22.
    // The limits also keep a tiny area from giving a negative size. The size comes first, because
    // centring works from the current size.
    editor.setSize(juce::jmax(0, newArea.getWidth() - 2), juce::jlimit(0, 22, newArea.getHeight() - 2));
    editor.setCentrePosition(newArea.getCentre());
}

// --- the toolbar's items ------------------------------------------------------------------------

DeveloperConsoleToolbarItemFactory::DeveloperConsoleToolbarItemFactory(DeveloperConsole& consoleToServe)
    : console(consoleToServe)
{
}

void DeveloperConsoleToolbarItemFactory::getAllToolbarItemIds(juce::Array<int>& ids) { getDefaultItemSet(ids); }

void DeveloperConsoleToolbarItemFactory::getDefaultItemSet(juce::Array<int>& ids)
{
    ids.addArray({ clearItem, reloadSkinItem, keepLogItem, searchItem });
}

// Each call makes a new item that the toolbar will own; an unknown id gives null.
juce::ToolbarItemComponent* DeveloperConsoleToolbarItemFactory::createItem(int itemId)
{
    switch (itemId)
    {
        case clearItem: return consoleToolbarButton(itemId, "Clear", consoleClearIcon(), nullptr, console);
        case reloadSkinItem: return consoleToolbarButton(itemId, "Reload Skin", consoleReloadIcon(), nullptr, console);
        case keepLogItem:
        {
            auto* button =
                consoleToolbarButton(itemId, "Keep Log", consoleKeepLogIcon(false), consoleKeepLogIcon(true), console);
            // The button takes its state from the console, so one made anew still shows whether
            // the log is being kept.
            button->setToggleState(console.isLogKept(), juce::dontSendNotification);
            return button;
        }
        case searchItem:
        {
            auto* item = new CustomToolbarTextEditor(itemId, "search");
            item->setName("Search");
            item->setComponentID(juce::String(itemId));
            // Typing and Return in the field arrive at the console's textEditor callbacks, which
            // recognise it through getSearchEditor.
            item->getEditor().addListener(&console);
            return item;
        }
        default: return nullptr;
    }
}

// --- the console --------------------------------------------------------------------------------

struct DeveloperConsole::Views
{
    // The widgets are made and destroyed as one block, so a single null check on the pointer
    // covers them all.
    explicit Views(DeveloperConsole& console) : factory(console), commandLine(DeveloperConsole::historySize) {}

    DeveloperConsoleToolbarItemFactory factory;
    juce::Toolbar toolbar;
    juce::TextEditor logView;
    TextEditorWithHistory commandLine;
};

DeveloperConsole& DeveloperConsole::getInstance()
{
    return *DeveloperConsoleHolder::get([] { return new DeveloperConsole(); });
}

DeveloperConsole* DeveloperConsole::getInstanceWithoutCreating() noexcept
{
    return DeveloperConsoleHolder::getWithoutCreating();
}

void DeveloperConsole::deleteInstance()
{
    // The window goes first, since it may be showing the console that is about to end.
    DeveloperWindow::deleteInstance();
    DeveloperConsoleHolder::end();
}

// Leaves the developer window alone, unlike deleteInstance.
void DeveloperConsole::deleteConsoleOnly() { DeveloperConsoleHolder::end(); }

DeveloperConsole::DeveloperConsole()
{
    setName("DeveloperConsole");
    setComponentID("DeveloperConsole");
    setOpaque(true);
    setBounds(50, 50, 500, 400);
    // The widgets wait until the console first comes on screen or is asked for one: its three text
    // editors would make the framework watch the pointer all the while nobody sees them.
}

DeveloperConsole::~DeveloperConsole()
{
    DeveloperConsoleHolder::forget(this);
    // The widgets are children of the console and have it as their listener, so they go while it
    // is still whole.
    widgets.reset();
}

// Makes the widgets on the first call and returns the same ones afterwards. Message thread only,
// as it builds components.
DeveloperConsole::Views& DeveloperConsole::views()
{
    if (widgets != nullptr)
        return *widgets;
    // The pointer is set before the children are added, so callbacks during the set-up find the
    // widgets instead of making a second set; resized() below would also return early without it.
    widgets = std::make_unique<Views>(*this);
    auto& toolbar = widgets->toolbar;
    toolbar.addDefaultItems(widgets->factory);
    addAndMakeVisible(toolbar);

    auto& logView = widgets->logView;
    logView.setMultiLine(true, true);
    logView.setReadOnly(true);
    logView.setCaretVisible(false);
    logView.setWantsKeyboardFocus(true);
    logView.setBroughtToFrontOnMouseClick(true);
    logView.setInterceptsMouseClicks(true, true);
    logView.setColour(juce::TextEditor::backgroundColourId, juce::Colours::black);
    logView.setColour(juce::TextEditor::outlineColourId, juce::Colours::black);
    logView.setColour(juce::TextEditor::textColourId, consoleDefaultTextColour);
    logView.setFont(consoleFont());
    addAndMakeVisible(logView);

    auto& commandLine = widgets->commandLine;
    commandLine.setMultiLine(false);
    commandLine.addListener(this);
    commandLine.setColour(juce::TextEditor::outlineColourId, juce::Colour(0xff555555));
    commandLine.setColour(juce::TextEditor::backgroundColourId, juce::Colours::black);
    commandLine.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    commandLine.setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
    commandLine.setFont(consoleFont());
    addAndMakeVisible(commandLine);
    // The console normally has its size long before the widgets exist, and no later size change
    // need come to place them.
    resized();
    return *widgets;
}

juce::TextEditor& DeveloperConsole::getLogView()
{
    // Pending lines go in first, so a caller, search() among them, reads a view that is up to
    // date.
    showUnshownLines();
    return views().logView;
}
TextEditorWithHistory& DeveloperConsole::getCommandLine() { return views().commandLine; }
juce::Toolbar& DeveloperConsole::getToolbar() { return views().toolbar; }

juce::TextEditor* DeveloperConsole::getSearchEditor()
{
    // Creates the widgets if need be, then finds the field by its type. The result is null if the
    // toolbar holds no such item, which callers have to allow for.
    auto& toolbar = views().toolbar;
    for (int i = 0; i < toolbar.getNumItems(); ++i)
        if (auto* item = dynamic_cast<CustomToolbarTextEditor*>(toolbar.getItemComponent(i)))
            return &item->getEditor();
    return nullptr;
}

juce::Colour DeveloperConsole::getLevelColour(int level)
{
    switch (level)
    {
        case 0: return juce::Colour(0xffffffff);
        case 1: return juce::Colour(0xff90ee90);
        case 2: return juce::Colour(0xffadd8e6);
        case 3: return juce::Colour(0xffffa500);
        case 4: return juce::Colour(0xffff0000);
        default: return consoleDefaultTextColour;
    }
}

// May be called on any thread. The line is kept in lines until clear(), so getLines can return
// more than the view, which is trimmed.
void DeveloperConsole::log(const juce::String& text, int level)
{
    {
        // The lock covers the store alone. Holding it further would deadlock if anything called
        // below logged again, as std::mutex is not recursive.
        const std::lock_guard<std::mutex> guard(linesLock);
        lines.push_back({ text, level });
    }
    // Warnings and errors reach the program's failure log as well (when it keeps one), so that a
    // run without the developer window still shows the skin's faults.
    if (level == 3 || level == 4)
        core::logFailure("Skin console", juce::Result::fail(text));
    // Lines from other threads take the detour through a message, so the view can order them
    // differently from lines when several threads log at once.
    if (juce::MessageManager::existsAndIsCurrentThread())
        appendToView(text, level);
    else
        postMessage(new ConsoleLineMessage(text, level));
}

void DeveloperConsole::appendToView(const juce::String& text, int level)
{
    // The view takes the line with the others logged meanwhile: each insertion lays out the whole
    // text again, so a line at a time made a load that logs many lines take time growing with
    // their count's square.
    unshownLines.push_back({ text, level });
    // Bounds what gathers while the console is off screen. At twice maxShownLines the older half
    // goes, which showUnshownLines would have trimmed anyway; waiting for the double amount means
    // the costly erase at the front happens once in maxShownLines lines, not for each one.
    if (unshownLines.size() >= static_cast<size_t>(2 * maxShownLines))
        unshownLines.erase(unshownLines.begin(), unshownLines.begin() + maxShownLines); // never shown
    // One show message at a time is enough, since it takes all lines pending when it arrives.
    // handleMessage resets the flag.
    if (!showPosted)
    {
        showPosted = true;
        postMessage(new ConsoleShowMessage());
    }
    if (!showOnLog)
        return;
    // A console that is a desktop window of its own is not moved into the developer window.
    if (!isOnDesktop())
        DeveloperWindow::getInstance().showComponent(true, this);
    // Level 4, the highest with a colour of its own, also brings the console forward and asks for
    // the focus.
    if (level == 4)
        toFront(true);
}

void DeveloperConsole::showUnshownLines()
{
    if (unshownLines.empty())
        return;
    // Takes the view from views(), not getLogView(), which calls this method and would recurse
    // without end while lines are pending.
    auto& logView = views().logView;
    std::vector<Line> toInsert;
    // shownLines mirrors what the view holds. If maxShownLines were 100, with 80 lines shown and
    // 30 pending, the 110 would exceed it: the newest 50 are kept, the view is emptied and those
    // 50 are inserted again. Cutting to half leaves room, so the full rebuild does not recur with
    // the next few lines.
    if (shownLines.size() + unshownLines.size() > static_cast<size_t>(maxShownLines))
    {
        // Past the most the view shows, it starts again from the newest half of them.
        for (auto& line : unshownLines)
            shownLines.push_back(std::move(line));
        const auto keep = std::min(shownLines.size(), static_cast<size_t>(maxShownLines / 2));
        shownLines.erase(shownLines.begin(), shownLines.end() - static_cast<std::ptrdiff_t>(keep));
        logView.clear();
        toInsert = shownLines;
    }
    else
    {
        toInsert = unshownLines;
        shownLines.insert(shownLines.end(), unshownLines.begin(), unshownLines.end());
    }
    // Emptied before the view is written to, so a call back into this method during the insertion
    // finds nothing to do.
    unshownLines.clear();
    // One insertion per run of lines of one level, in its colour.
    for (size_t first = 0; first < toInsert.size();)
    {
        // Levels 0, 0, 4, 0 give three insertions: the first two lines together, then the third,
        // then the last.
        size_t end = first;
        juce::String run;
        while (end < toInsert.size() && toInsert[end].level == toInsert[first].level)
            run << toInsert[end++].text << "\n";
        logView.setColour(juce::TextEditor::textColourId, getLevelColour(toInsert[first].level));
        // insertTextAtCaret replaces a selection and writes at the caret. A click or a search may
        // have left either in the middle of the log, so the caret goes to the end first.
        logView.moveCaretToEnd();
        logView.insertTextAtCaret(run);
        first = end;
    }
    logView.setColour(juce::TextEditor::textColourId, consoleDefaultTextColour);
}

// Runs on the message thread for the messages posted by log(), appendToView() and clear(); other
// kinds are ignored.
void DeveloperConsole::handleMessage(const plinth::MessageListener::Message& message)
{
    if (auto* line = dynamic_cast<const ConsoleLineMessage*>(&message))
        appendToView(line->text, line->level);
    else if (dynamic_cast<const ConsoleShowMessage*>(&message) != nullptr)
    {
        // Off screen the view waits until it is shown or asked for.
        showPosted = false;
        if (isShowing())
            showUnshownLines();
    }
    else if (dynamic_cast<const ConsoleClearMessage*>(&message) != nullptr)
        clearView();
}

void DeveloperConsole::visibilityChanged()
{
    // isShowing also needs the parents to be visible, so being made visible inside a hidden window
    // does not build the widgets yet.
    if (!isShowing())
        return;
    views();
    showUnshownLines();
}

// Being put into a window that is already visible does not change the console's own visibility
// flag, so the same check is made here.
void DeveloperConsole::parentHierarchyChanged() { visibilityChanged(); }

void DeveloperConsole::clearView()
{
    // Pending lines go as well, or a show message already posted would bring them back after the
    // clearing.
    unshownLines.clear();
    shownLines.clear();
    // Nothing to empty without widgets, and clearing should not be what creates them.
    if (widgets != nullptr)
        widgets->logView.clear();
}

void DeveloperConsole::setShowOnLog(bool shouldShow) { showOnLog = shouldShow; }

bool DeveloperConsole::isShownOnLog() const { return showOnLog; }

// Showing creates the developer window if needed; hiding uses just an existing one.
void DeveloperConsole::toggleVisibility()
{
    if (!isShowing())
        DeveloperWindow::getInstance().showComponent(true, this);
    else if (auto* window = DeveloperWindow::getInstanceWithoutCreating())
        window->showComponent(false, nullptr);
}

std::vector<DeveloperConsole::Line> DeveloperConsole::getLines() const
{
    // The copy is made under the lock, so the caller can read it while other threads go on
    // logging.
    const std::lock_guard<std::mutex> guard(linesLock);
    return lines;
}

std::vector<DeveloperConsole::Line> DeveloperConsole::getLinesStartingWith(const juce::String& prefix) const
{
    const std::lock_guard<std::mutex> guard(linesLock);
    std::vector<Line> found;
    for (const auto& line : lines)
        if (line.text.startsWith(prefix))
            found.push_back(line);
    return found;
}

void DeveloperConsole::clear()
{
    {
        const std::lock_guard<std::mutex> guard(linesLock);
        lines.clear();
    }
    // The stored lines are gone at once on any thread, but the view may be touched on the message
    // thread alone, so elsewhere its part follows by message.
    if (juce::MessageManager::existsAndIsCurrentThread())
        clearView();
    else
        postMessage(new ConsoleClearMessage());
}

// Opaque: the widgets cover it, and whatever they leave is black.
void DeveloperConsole::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
    // On screen through a container that came on screen, which tells no descendant: the widgets
    // made here are painted in the same pass (the children follow).
    if (widgets == nullptr)
    {
        views();
        showUnshownLines();
    }
}

void DeveloperConsole::resized()
{
    // The constructor's setBounds arrives here before there are widgets; views() calls again once
    // they exist.
    if (widgets == nullptr)
        return;
    const int width = getWidth();
    const int height = getHeight();
    widgets->toolbar.setBounds(0, 0, width, 30);
    // The bars take 30 each: at 500 by 400 the log view gets 340 from y = 30 and the command line
    // starts at 370. Below a height of 60 the view shrinks to 0 instead of going negative.
    widgets->logView.setBounds(0, 30, width, juce::jmax(0, height - 60));
    widgets->commandLine.setBounds(0, height - 30, width, 30);
}

void DeveloperConsole::userTriedToCloseWindow()
{
    // Closing just hides the window, so the log and the command history are still there next time.
    if (auto* window = DeveloperWindow::getInstanceWithoutCreating())
        window->showComponent(false, nullptr);
}

void DeveloperConsole::textEditorTextChanged(juce::TextEditor& editor)
{
    // The command line reports here too, for instance when its history replaces the text, so the
    // sender has to be checked. Each edit searches again from the top.
    if (&editor == getSearchEditor())
        search(false);
}

void DeveloperConsole::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    // Relies on being called before the command line's own listener, which clears the text on
    // Return.
    if (&editor == &views().commandLine)
        runCommand(editor.getText());
    else if (&editor == getSearchEditor())
        search(true);
}

void DeveloperConsole::runCommand(const juce::String& command)
{
    // Logged before the script runs, so whatever the script logs itself stands between the "> "
    // line and its "< " result.
    log("> " + command, 0);
    juce::String result;
    GuiActionManager::getInstance().runScript(command, result, "console", 0, true);
    // Errors reach the console from the script host.
    if (result.isNotEmpty())
        log("< " + result, 0);
}

// Highlights the next match, case-sensitively. In "abcabc" typing "bc" finds 1 to 3; Return goes
// on from 3 and finds 4 to 6. A further Return finds nothing and leaves an empty range at the end,
// so the search does not wrap round, but lines logged later are still searched from there.
void DeveloperConsole::search(bool fromLastFound)
{
    auto* field = getSearchEditor();
    if (field == nullptr)
        return;
    auto& logView = getLogView();
    const auto needle = field->getText();
    const auto text = logView.getText();
    // The log may have been cleared or trimmed since the last match, so its old end is limited to
    // the present length.
    const int start = fromLastFound ? juce::jlimit(0, text.length(), lastFound.getEnd()) : 0;
    const int found = text.substring(start).indexOf(needle);
    // indexOf counts from the start of the cut text, so start is added back to get a position in
    // the whole log.
    lastFound = found >= 0 ? juce::Range<int>(start + found, start + found + needle.length())
                           : juce::Range<int>(text.length(), text.length());
    logView.setHighlightedRegion(lastFound);
}

void DeveloperConsole::buttonClicked(juce::Button* button)
{
    const auto name = button->getName();
    if (name == "Clear")
        clear();
    else if (name == "Reload Skin")
    {
        // Cleared before the reload, so that the log then holds what the reload itself reports.
        // With no layout manager the clearing is all that happens.
        if (!keepLog)
            clear();
        if (auto* layout = LayoutManager::getInstanceWithoutCreating())
            layout->reloadSkin(true, true, true, -1, true);
    }
    else if (name == "Keep Log")
    {
        // The state is flipped by hand and copied to keepLog, which the next reload consults.
        button->setToggleState(!button->getToggleState(), juce::dontSendNotification);
        keepLog = button->getToggleState();
    }
}
} // namespace ormolay
