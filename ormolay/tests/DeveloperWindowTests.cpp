/*
 * Drives the developer window on an X display. Mouse and key input is sent with xdotool, and the
 * window's size is read back with xwininfo, so many checks cover what the X server reports and not
 * just the component state. The server and the message loop lag behind a call, so such steps are
 * followed by a wait that pumps messages until a condition holds. The base fixture loads a small
 * skin on demand and shows the window. The inspector fixture adds four components to the skin's
 * body, and its tests address their rows by index.
 */
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "ormolay/tools/DeveloperComponents.h"
#include "ormolay/tools/DeveloperWindow.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <memory>

namespace ormolay
{
namespace
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;
using tarvelion::test::runXdotool;

/** "W x H" of the window that xwininfo finds by that name; empty when it finds none. */
juce::String developerWindowSize()
{
    const auto info = tarvelion::test::runXTool({ "xwininfo", "-name", "DeveloperWindow" });
    // The "Width:" line stands for a window that was found, so a missing window gives an empty
    // string and not "x".
    if (!info.contains("Width:"))
        return {};
    // The match is case sensitive and takes the first hit. The trim must come before the cut at
    // the newline, as it removes the blanks between key and number: "Width: 500" and "Height: 400"
    // on their own lines give "500x400".
    const auto number = [&info](const char* key) {
        return info.fromFirstOccurrenceOf(key, false, false).trim().upToFirstOccurrenceOf("\n", false, false);
    };
    return number("Width:") + "x" + number("Height:");
}

/** Waits until the messages posted so far have been handled. */
void settleDeveloperWindow()
{
    // The flag is shared and not a local captured by reference: if the wait gives up first, the
    // callback still writes to live memory when it runs later.
    auto done = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([done] { *done = true; });
    pumpUntil([done] { return *done; });
}

/** Clicks the middle of the component on screen and waits until it has the keyboard focus. */
bool clickToFocus(juce::Component& component)
{
    const auto centre = component.getScreenBounds().getCentre();
    // With --sync xdotool returns only after the pointer has moved, so the click that follows
    // lands on the component.
    runXdotool({ "mousemove", "--sync", juce::String(centre.x), juce::String(centre.y) });
    runXdotool({ "click", "1" });
    // Passing true also accepts focus held by a child of the component.
    return pumpUntil([&] { return component.hasKeyboardFocus(true); });
}

class DeveloperWindowTest : public test::ConsoleFixture
{
protected:
    // Runs once before the first test of a suite. The derived inspector fixture inherits it, so
    // one process can call it for both suites.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void TearDown() override
    {
        // The window and the console go first: the inspector listens to this test's manager.
        DeveloperConsole::deleteInstance();
        // The manager was initialised with a pointer to host, so it is deleted while host and its
        // window still exist.
        LayoutManager::deleteInstance();
        hostWindow.reset();
    }

    /** A loaded skin whose body (320 x 240) is the inspector's root. */
    void loadSkin()
    {
        // The host is put on screen before the manager is initialised with it. The order goes on
        // from there: the skin's two files must be in the folder before loadSkin reads them, and
        // the body exists only after loading.
        hostWindow = std::make_unique<tarvelion::test::DesktopWindow>(host, 480, 20, 320, 240);
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
        folder.write("manifest.xml", "<manifest><name>Inspected</name></manifest>");
        folder.write("application.xml", "<application><body/></application>");
        // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(
            manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr),
            0);
        ASSERT_NE(manager->getBodyComponent(), nullptr);
        // The size is fixed here because the inspector tests place a component relative to the
        // right edge at 320.
        manager->getBodyComponent()->setBounds(0, 0, 320, 240);
    }

    // Shows the window with the given tab, or with none asked for when tab is null, and returns
    // once the X server reports its size. The check is an EXPECT because ASSERT cannot be used in
    // a function that returns a value.
    DeveloperWindow& showWindow(juce::Component* tab)
    {
        auto& window = DeveloperWindow::getInstance();
        window.showComponent(true, tab);
        EXPECT_TRUE(pumpUntil([] { return developerWindowSize() == "500x400"; })) << developerWindowSize();
        return window;
    }

    // Declared before hostWindow, which is built around it, so that it is also destroyed after it.
    juce::Component host;
    std::unique_ptr<tarvelion::test::DesktopWindow> hostWindow;
    test::TemporaryFolder folder;
    LayoutManager* manager = nullptr;
};

TEST_F(DeveloperWindowTest, ClosingHidesTheWindowAndALogWithShowOnLogBringsTheConsoleBack)
{
    auto& console = DeveloperConsole::getInstance();
    // Logging must not open the window by itself here, or the next check, that no such window
    // exists yet, would mean nothing.
    console.setShowOnLog(false);
    EXPECT_EQ(developerWindowSize(), "");
    auto& window = showWindow(&console);
    EXPECT_EQ(window.getName(), "DeveloperWindow");
    EXPECT_EQ(window.getComponentID(), "DeveloperWindow");
    EXPECT_EQ(window.getTabs().getCurrentTabName(), "Console");
    EXPECT_EQ(window.getTabs().getTabNames(), (juce::StringArray { "Console", "Components" }));
    EXPECT_TRUE(console.isShowing());

    // Looking at the other tab, then closing with the title bar's button.
    window.showComponent(true, window.getInspector());
    // Components is left as the current tab on purpose: the later return to "Console" then shows
    // that logging also switches the tab.
    EXPECT_EQ(window.getTabs().getCurrentTabName(), "Components");
    window.userTriedToCloseWindow();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.isOnDesktop());
    ASSERT_TRUE(pumpUntil([] { return developerWindowSize().isEmpty(); }));
    // Closing hides the window and keeps the instance, so the reference stays usable below.
    EXPECT_EQ(DeveloperWindow::getInstanceWithoutCreating(), &window);

    console.log("quiet", 1);
    // That nothing happens cannot be waited for as a condition, so the loop runs for a fixed time
    // in which a delayed reaction could still show up.
    pump(50);
    EXPECT_FALSE(window.isVisible());
    console.setShowOnLog(true);
    console.log("back", 4);
    // Checked without pumping: the component is visible as soon as log returns, while the X window
    // is waited for below.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.getTabs().getCurrentTabName(), "Console");
    EXPECT_TRUE(pumpUntil([] { return developerWindowSize() == "500x400"; })) << developerWindowSize();
    console.setShowOnLog(false);
}

TEST_F(DeveloperWindowTest, ACommandTypedInTheConsoleShowsItsResult)
{
    auto& console = DeveloperConsole::getInstance();
    console.setShowOnLog(false);
    GuiActionManager::getInstance().loadScript("var typed = true;", "fixture.js");
    showWindow(&console);
    // xdotool sends its keys to whatever has the focus, so typing may start only once the command
    // line has it.
    ASSERT_TRUE(clickToFocus(console.getCommandLine()));
    runXdotool({ "type", "--delay", "30", "1+1" });
    runXdotool({ "key", "--delay", "30", "Return" });
    // Return yields two lines, the echoed command and its result, so waiting for the first one
    // alone would be too early.
    ASSERT_TRUE(pumpUntil([] { return consoleLines().size() >= 2; })) << ::testing::PrintToString(consoleLines());
    EXPECT_EQ(consoleLines(), (std::vector<std::string> { "0 > 1+1", "0 < 2" }));
    EXPECT_TRUE(console.getLogView().getText().startsWith("> 1+1\n< 2\n"));
    EXPECT_TRUE(console.getCommandLine().isEmpty());
    // The field was emptied by Return, so the text that Up brings back must come from a kept
    // history.
    runXdotool({ "key", "--delay", "30", "Up" });
    EXPECT_TRUE(pumpUntil([&] { return console.getCommandLine().getText() == "1+1"; }));
}

TEST_F(DeveloperWindowTest, F12TogglesTheConsole)
{
    DeveloperConsole::getInstance().setShowOnLog(false);
    juce::Component content;
    // Without this the click could not give the component the focus, and clickToFocus would fail.
    content.setWantsKeyboardFocus(true);
    tarvelion::test::DesktopWindow main(content, 480, 300, 300, 200);
    ASSERT_TRUE(main.waitUntilMapped());
    DeveloperConsoleShortcut shortcut;
    // The listener sits on the window, so it gets F12 when the focused content leaves the key
    // unused.
    main.addKeyListener(&shortcut);
    ASSERT_TRUE(clickToFocus(content));
    runXdotool({ "key", "F12" });
    ASSERT_TRUE(pumpUntil([] { return developerWindowSize() == "500x400"; })) << developerWindowSize();
    // The developer window may have taken the focus when it opened. The click gives it back to the
    // content, so that the second F12 arrives at the same listener.
    ASSERT_TRUE(clickToFocus(content));
    runXdotool({ "key", "F12" });
    EXPECT_TRUE(pumpUntil([] { return developerWindowSize().isEmpty(); }));
    // The window keeps a plain pointer to the listener, and shortcut, declared later, is destroyed
    // before main.
    main.removeKeyListener(&shortcut);
}

// Puts four components into the skin's body and shows the inspector with a fresh tree. Row indexes
// follow the order of adding: 0 has no width, 1 reaches outside the body, 2 is hidden and 3 is the
// ordinary one that tests select, edit or delete.
class DeveloperInspectorTest : public DeveloperWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadSkin());
        auto* body = manager->getBodyComponent();
        firstRow = body->getNumChildComponents(); // the body's own children come first
        zeroWidth.setBounds(5, 5, 0, 10);
        // 270 + 51 = 321, while the body ends at 320.
        outside.setBounds(270, 10, 51, 20); // one pixel beyond the body's right edge
        hidden.setBounds(10, 100, 50, 20);
        plain.setBounds(10, 20, 300, 40);
        for (auto* child : { &zeroWidth, &outside, &hidden, &plain })
            body->addAndMakeVisible(*child);
        // Has to follow the loop, because addAndMakeVisible would show the component again.
        hidden.setVisible(false);
        zeroWidth.setName("zero");
        plain.setName("plain");
        plain.setComponentID("plainId");
        DeveloperConsole::getInstance().setShowOnLog(false);
        auto& window = showWindow(nullptr);
        inspector = window.getInspector();
        ASSERT_NE(inspector, nullptr);
        window.showComponent(true, inspector);
        // Refreshing takes a new snapshot of the component tree, which now includes the four
        // children added above.
        click(inspector->getRefreshButton());
        ASSERT_NE(inspector->getRootItem(), nullptr);
        ASSERT_EQ(inspector->getRootItem()->getNumSubItems(), firstRow + 4);
    }
    void TearDown() override
    {
        // These are members of the fixture that the body does not own, so they are taken out
        // before the base class deletes the manager. A component has no parent if SetUp stopped
        // early. The reference plain is left out of the list, since one test has already deleted
        // what it refers to.
        for (auto* child : { &zeroWidth, &outside, &hidden })
            if (auto* parent = child->getParentComponent())
                parent->removeChildComponent(child);
        // Deleting a component also removes it from its parent. The reset does nothing if the test
        // has deleted it already.
        removed.reset();
        DeveloperWindowTest::TearDown();
    }

    static void click(juce::Button& button)
    {
        // triggerClick only posts the click as a message, so the button's action has not run until
        // the queue has been worked off.
        button.triggerClick();
        settleDeveloperWindow();
    }

    // Index 0 is the first component added by SetUp, past the body's own children. The item
    // belongs to the current tree, so it has to be fetched again after a refresh.
    ComponentTreeViewItem& row(int index)
    {
        return *dynamic_cast<ComponentTreeViewItem*>(inspector->getRootItem()->getSubItem(firstRow + index));
    }

    /** The row's area in the inspector. */
    juce::Rectangle<int> rowArea(int index)
    {
        // The item's position is relative to the tree view. Adding the tree's own offset gives
        // coordinates in the inspector, the same as in the snapshot image.
        return row(index).getItemPosition(true).translated(inspector->getTree().getX(), inspector->getTree().getY());
    }

    juce::Component zeroWidth, outside, hidden;
    std::unique_ptr<juce::Component> removed = std::make_unique<juce::Component>();
    // Refers to the object that removed owns, so it must not be used after removed.reset().
    juce::Component& plain = *removed; // deleted by one test
    DeveloperComponents* inspector = nullptr;
    int firstRow = 0;
};

TEST_F(DeveloperInspectorTest, RowsShowTheTreeAndMarkEmptyOutsideAndHiddenComponents)
{
    EXPECT_EQ(row(0).getLabel(), "zero[id=]");
    EXPECT_EQ(row(3).getLabel(), "plain[id=plainId]");
    // Only the end of the text is compared, so whatever comes before the name is left open.
    EXPECT_TRUE(row(3).getRowText().endsWith(" name=plain[id=plainId] bounds=10 20 300 40")) << row(3).getRowText();

    // At scale 1.0 one image pixel is one inspector unit, so row areas can index the image
    // directly.
    const auto image = inspector->createComponentSnapshot(inspector->getLocalBounds(), true, 1.0f);
    // The top edge of each row's right end: no text reaches there.
    const auto background = [&](int index) {
        const auto area = rowArea(index);
        return image.getPixelAt(area.getRight() - 3, area.getY() + 1);
    };
    const auto near = [](juce::Colour colour, juce::uint32 expected) {
        const auto other = juce::Colour(expected);
        return std::abs(colour.getRed() - other.getRed()) <= 3 && std::abs(colour.getGreen() - other.getGreen()) <= 3
               && std::abs(colour.getBlue() - other.getBlue()) <= 3;
    };
    // Half red and half yellow over the inspector's light grey.
    EXPECT_TRUE(near(background(0), 0xffe96969)) << background(0).toString();
    // Light grey d3 is 211. Mixed half and half with 255 it gives 233 (e9), with 0 about 105 (69).
    // Red raises only the first channel, yellow the first two.
    EXPECT_TRUE(near(background(1), 0xffe9e969)) << background(1).toString();
    // A hidden component keeps the plain background; its mark is the text colour checked below.
    EXPECT_TRUE(near(background(2), 0xffd3d3d3)) << background(2).toString();
    EXPECT_TRUE(near(background(3), 0xffd3d3d3)) << background(3).toString();

    // The darkest text pixel: grey for the hidden component, black for a shown one.
    const auto darkest = [&](int index) {
        float found = 1.0f;
        const auto area = rowArea(index);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                found = std::min(found, image.getPixelAt(x, y).getBrightness());
        return found;
    };
    // 0x80 / 255 is about 0.50. Smoothed glyph edges may not reach the full text colour, hence the
    // tolerance.
    EXPECT_NEAR(darkest(2), 0x80 / 255.0f, 0.06f);
    EXPECT_LT(darkest(3), 0.2f);
}

TEST_F(DeveloperInspectorTest, SelectingFramesTheComponentAndItsBoundsAreCopiedAndEdited)
{
    row(3).setSelected(true, true);
    auto* highlighter = inspector->getHighlighter();
    ASSERT_NE(highlighter, nullptr);
    // The frame is a sibling of the selected component, so both have their bounds in the body's
    // coordinates and the numbers are equal.
    EXPECT_EQ(highlighter->getParentComponent(), manager->getBodyComponent());
    EXPECT_EQ(highlighter->getBounds(), juce::Rectangle<int>(10, 20, 300, 40));
    // The frame is there at once, but the bounds editor is read only after the pending messages
    // have run.
    settleDeveloperWindow();
    EXPECT_EQ(inspector->getBoundsEditor().getBoundsText(), "10, 20, 300, 40");

    click(inspector->getCopyBoundsButton());
    // The clipboard's owner answers on the message thread, which runs while xclip waits; until the
    // server has seen the new owner xclip may read nothing, and is asked again.
    juce::String copied;
    EXPECT_TRUE(pumpUntil(
        [&] {
            juce::ChildProcess xclip;
            if (!xclip.start(juce::StringArray { "xclip", "-o", "-selection", "clipboard" }))
                return false;
            // A read that has not ended waits on this thread's answer: reading its output now would
            // wait for ever. It is stopped, and asked again.
            if (!pumpUntil([&] { return !xclip.isRunning(); }, 10000))
            {
                xclip.kill();
                return false;
            }
            copied = xclip.readAllProcessOutput();
            return copied == "10, 20, 300, 40";
        },
        20000))
        << copied;

    // A width typed into "w".
    juce::Component* widthField = nullptr;
    // Walks the whole subtree, since the field may be nested at any depth. It is a std::function
    // because the lambda has to call itself by name.
    std::function<void(juce::Component&)> findField = [&](juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (dynamic_cast<juce::TextPropertyComponent*>(child) != nullptr && child->getName() == "w")
                widthField = child;
            findField(*child);
        }
    };
    findField(inspector->getBoundsEditor());
    ASSERT_NE(widthField, nullptr);
    auto* label = dynamic_cast<juce::Label*>(widthField->getChildComponent(0));
    ASSERT_NE(label, nullptr);
    const auto centre = label->getScreenBounds().getCentre();
    runXdotool({ "mousemove", "--sync", juce::String(centre.x), juce::String(centre.y) });
    runXdotool({ "click", "1" });
    // The label creates its text editor only when clicked. Keys sent before that would not reach
    // the field.
    ASSERT_TRUE(pumpUntil([&] { return label->getCurrentTextEditor() != nullptr; }));
    // Selects the old width, so that 120 replaces it and is not added to its digits.
    runXdotool({ "key", "--delay", "30", "ctrl+a" });
    runXdotool({ "type", "--delay", "30", "120" });
    runXdotool({ "key", "--delay", "30", "Return" });
    ASSERT_TRUE(pumpUntil([&] { return plain.getWidth() == 120; })) << plain.getBounds().toString();
    // Only the width has changed, and the frame follows the edit without a new selection.
    EXPECT_EQ(plain.getBounds(), juce::Rectangle<int>(10, 20, 120, 40));
    ASSERT_NE(inspector->getHighlighter(), nullptr);
    EXPECT_EQ(inspector->getHighlighter()->getBounds(), juce::Rectangle<int>(10, 20, 120, 40));

    click(inspector->getHideHighlightButton());
    EXPECT_EQ(inspector->getHighlighter(), nullptr);
}

TEST_F(DeveloperInspectorTest, ADeletedComponentsRowSaysSoAndCannotBeSelected)
{
    row(0).setSelected(true, true);
    settleDeveloperWindow(); // the bounds editor's values frame it again
    auto* highlighter = inspector->getHighlighter();
    ASSERT_NE(highlighter, nullptr);
    // Deletes the component while its row is still in the tree, so the row has to notice the loss
    // by itself.
    removed.reset();
    EXPECT_TRUE(row(3).getRowText().endsWith(" bounds=Component Deleted")) << row(3).getRowText();
    row(3).setSelected(true, true);
    // The same frame and the same edited component show that selecting the dead row left the
    // earlier selection's state alone.
    EXPECT_EQ(inspector->getHighlighter(), highlighter);
    EXPECT_EQ(inspector->getBoundsEditor().getComponent(), &zeroWidth);

    // A new snapshot leaves it out (and the frame, a child of the body too, once hidden).
    click(inspector->getHideHighlightButton());
    click(inspector->getRefreshButton());
    ASSERT_NE(inspector->getRootItem(), nullptr);
    EXPECT_EQ(inspector->getRootItem()->getNumSubItems(), firstRow + 3);
}
} // namespace
} // namespace ormolay
