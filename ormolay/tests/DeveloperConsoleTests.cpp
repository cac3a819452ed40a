#include "foundation/core/FailureLog.h"
#include "ormolay/layout/DeveloperConsole.h"
#include "ormolay/layout/LayoutManager.h"
#include "ormolay/layout/SkinSource.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace ormolay
{
namespace
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;

class DeveloperConsoleTest : public test::ConsoleFixture
{
protected:
    DeveloperConsoleTest() { console.setShowOnLog(false); }

    /** A console of the test's own: the history and the toggles start afresh. */
    static DeveloperConsole& freshConsole()
    {
        DeveloperConsole::deleteInstance();
        return DeveloperConsole::getInstance();
    }

    juce::String logText() { return console.getLogView().getText(); }

    /** Waits until the messages posted so far have been handled. */
    static void settle()
    {
        auto done = std::make_shared<bool>(false);
        juce::MessageManager::callAsync([done] { *done = true; });
        ASSERT_TRUE(pumpUntil([done] { return *done; }));
    }

    /** Presses the key in the editor and waits until its listeners have heard of it (the editor
        tells them through a message). */
    static void press(juce::TextEditor& editor, const juce::KeyPress& key)
    {
        editor.keyPressed(key);
        settle();
    }

    /** Enters the text in the command line and waits until the line was taken. */
    void enterCommand(const juce::String& text)
    {
        auto& commandLine = console.getCommandLine();
        commandLine.setText(text, false);
        commandLine.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        settle();
        ASSERT_TRUE(commandLine.isEmpty()) << text;
    }

    /** Types into the search field and waits for the search to run. */
    void typeSearch(const juce::String& text)
    {
        auto* search = console.getSearchEditor();
        ASSERT_NE(search, nullptr);
        search->setText(text, true);
        settle();
    }

    DeveloperConsole& console = freshConsole();
};

TEST_F(DeveloperConsoleTest, LinesFromAnotherThreadKeepTheirOrderBehindTheMessageThreadsOwn)
{
    std::thread worker([this] {
        console.log("pool 1", 1);
        console.log("pool 2", 3);
    });
    tarvelion::test::ThreadJoiner joiner(worker);
    worker.join();
    // Both are still on their way; a line of the message thread goes in at once, before them.
    console.log("main", 0);
    EXPECT_EQ(logText(), "main\n");
    ASSERT_TRUE(pumpUntil([&] { return logText() == "main\npool 1\npool 2\n"; })) << logText();
    // The kept lines are in call order.
    const auto lines = consoleLines();
    EXPECT_EQ(lines, (std::vector<std::string> { "1 pool 1", "3 pool 2", "0 main" }));
}

TEST_F(DeveloperConsoleTest, OffScreenItMakesNoWidgetsUntilOneIsAskedForAndThenShowsTheLinesLoggedMeanwhile)
{
    // Its text editors would have the desktop poll the pointer while nobody sees the console.
    ASSERT_FALSE(console.isShowing());
    console.log("early", 0);
    std::thread worker([this] { console.log("from a worker", 1); });
    tarvelion::test::ThreadJoiner joiner(worker);
    worker.join();
    ASSERT_TRUE(pumpUntil([&] { return console.getLines().size() == 2; }));
    settle();
    EXPECT_EQ(console.getNumChildComponents(), 0);
    EXPECT_EQ(logText(), "early\nfrom a worker\n");
    EXPECT_EQ(console.getNumChildComponents(), 3) << "toolbar, log view and command line";
}

TEST_F(DeveloperConsoleTest, ManyLinesReachTheViewInBatchesAndItKeepsTheNewest)
{
    // Inserted one at a time, each line laid the whole text out again: a skin load that logged a
    // few hundred lines took seconds, and one logging thousands stalled (found by the skin fuzzer).
    struct Changes : juce::TextEditor::Listener
    {
        void textEditorTextChanged(juce::TextEditor&) override { ++count; }
        int count = 0;
    } changes;
    auto& view = console.getLogView();
    view.addListener(&changes);
    for (int i = 0; i < 300; ++i)
        console.log("missing class " + juce::String(i), 4);
    console.log("done", 0);
    const auto text = logText();
    settle();
    view.removeListener(&changes);
    EXPECT_TRUE(text.startsWith("missing class 0\nmissing class 1\n") && text.endsWith("missing class 299\ndone\n"));
    EXPECT_EQ(changes.count, 2) << "one insertion for each run of lines of one level";

    // Past the most it shows, the view keeps the newest; the kept lines hold every one.
    const int total = DeveloperConsole::maxShownLines + 10;
    for (int i = 0; i < total; ++i)
        console.log("line " + juce::String(i), 1);
    settle();
    const auto shown = juce::StringArray::fromLines(logText().trimEnd());
    EXPECT_LE(shown.size(), DeveloperConsole::maxShownLines);
    EXPECT_GE(shown.size(), DeveloperConsole::maxShownLines / 2);
    EXPECT_EQ(shown[shown.size() - 1], "line " + juce::String(total - 1));
    EXPECT_EQ(console.getLines().size(), static_cast<size_t>(301 + total));
}

TEST_F(DeveloperConsoleTest, WarningsAndErrorsAlsoReachTheFailureLog)
{
    test::TemporaryFolder folder;
    const auto file = folder.getChildFile("failures.log");
    core::setFailureLogFile(file);
    for (int level : { 0, 1, 2, 3, 4, 7 })
        console.log("line of level " + juce::String(level), level);
    std::thread worker([&] { console.log("warning from a worker", 3); });
    tarvelion::test::ThreadJoiner joiner(worker);
    worker.join();
    core::setFailureLogFile({});
    juce::StringArray logged;
    for (const auto& line : juce::StringArray::fromLines(file.loadFileAsString()))
        if (line.contains("Skin console - "))
            logged.add(line.fromFirstOccurrenceOf("Skin console - ", false, false));
    EXPECT_EQ(logged.joinIntoString(" | "), "line of level 3 | line of level 4 | warning from a worker");
}

TEST_F(DeveloperConsoleTest, EachLevelHasItsColourAndAnyOtherIsLightGrey)
{
    console.setSize(500, 400);
    const std::vector<std::pair<int, juce::uint32>> levels {
        { 0, 0xffffffff }, { 1, 0xff90ee90 }, { 2, 0xffadd8e6 },  { 3, 0xffffa500 },
        { 4, 0xffff0000 }, { 7, 0xffd3d3d3 }, { -1, 0xffd3d3d3 },
    };
    for (const auto& [level, colour] : levels)
        console.log("HHHH IIII MMMM", level);
    auto& view = console.getLogView();
    const auto image = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
    const int lineLength = juce::String("HHHH IIII MMMM\n").length();
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const auto start = static_cast<int>(i) * lineLength;
        const auto area = view.getTextBounds({ start, start + lineLength - 1 }).getBounds();
        ASSERT_FALSE(area.isEmpty()) << i;
        // The most covered pixel of the line's glyphs is the text colour itself, or a shade of it.
        juce::Colour brightest = juce::Colours::black;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto pixel = image.getPixelAt(x, y); pixel.getBrightness() > brightest.getBrightness())
                    brightest = pixel;
        const auto expected = juce::Colour(levels[i].second);
        const auto level = levels[i].first;
        EXPECT_NEAR(brightest.getRed(), expected.getRed(), 24) << "level " << level;
        EXPECT_NEAR(brightest.getGreen(), expected.getGreen(), 24) << "level " << level;
        EXPECT_NEAR(brightest.getBlue(), expected.getBlue(), 24) << "level " << level;
    }
}

TEST_F(DeveloperConsoleTest, CommandsRunAsScriptsAndShowTheirResults)
{
    GuiActionManager::getInstance().loadScript("var answer = 40;", "fixture.js");
    enterCommand("answer + 2");
    enterCommand("var unused = 1");
    enterCommand("noSuchFunction()");
    const auto lines = consoleLines();
    ASSERT_GE(lines.size(), 5u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "0 > answer + 2");
    EXPECT_EQ(lines[1], "0 < 42");
    // A result of undefined: only the echo.
    EXPECT_EQ(lines[2], "0 > var unused = 1");
    EXPECT_EQ(lines[3], "0 > noSuchFunction()");
    // The script host reports the error, in red.
    EXPECT_EQ(lines[4].rfind("4 ", 0), 0u) << lines[4];
    EXPECT_TRUE(logText().startsWith("> answer + 2\n< 42\n> var unused = 1\n")) << logText();
}

TEST_F(DeveloperConsoleTest, TheHistoryKeepsTheNewestFiftyCommandsAndWalksThem)
{
    auto& commandLine = console.getCommandLine();
    // With nothing entered yet the arrows change nothing, and are still taken.
    EXPECT_TRUE(commandLine.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_TRUE(commandLine.isEmpty());

    for (int i = 0; i < 60; ++i)
        enterCommand(i == 30 ? juce::String() : "c" + juce::String(i));
    ASSERT_EQ(commandLine.getHistory().size(), DeveloperConsole::historySize);
    EXPECT_EQ(commandLine.getHistory()[0], "c10");
    EXPECT_EQ(commandLine.getHistory()[20], ""); // an empty command is kept
    EXPECT_EQ(commandLine.getHistoryIndex(), DeveloperConsole::historySize);

    const auto up = juce::KeyPress(juce::KeyPress::upKey);
    const auto down = juce::KeyPress(juce::KeyPress::downKey);
    press(commandLine, up);
    EXPECT_EQ(commandLine.getText(), "c59");
    press(commandLine, up);
    EXPECT_EQ(commandLine.getText(), "c58");
    press(commandLine, down);
    press(commandLine, down);
    EXPECT_EQ(commandLine.getText(), "");
    press(commandLine, down); // clamped at the end
    EXPECT_EQ(commandLine.getHistoryIndex(), DeveloperConsole::historySize);
    for (int i = 0; i < 70; ++i)
        press(commandLine, up);
    EXPECT_EQ(commandLine.getText(), "c10"); // clamped at the oldest kept
}

TEST_F(DeveloperConsoleTest, SearchFindsTheFirstMatchThenStepsOnToTheEnd)
{
    console.log("alpha beta", 1);
    console.log("gamma beta", 2);
    const int length = logText().length();
    auto* search = console.getSearchEditor();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->getTextToShowWhenEmpty(), "search");

    typeSearch("beta");
    EXPECT_EQ(console.getLastFoundRange(), juce::Range<int>(6, 10));
    EXPECT_EQ(console.getLogView().getHighlightedRegion(), juce::Range<int>(6, 10));
    press(*search, juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(console.getLastFoundRange(), juce::Range<int>(17, 21));
    press(*search, juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(console.getLastFoundRange(), juce::Range<int>(length, length));
    press(*search, juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(console.getLogView().getHighlightedRegion(), juce::Range<int>(length, length));

    // A new text searches from the start again; exact case only.
    typeSearch("Beta");
    EXPECT_EQ(console.getLastFoundRange(), juce::Range<int>(length, length));
    typeSearch("gamma");
    EXPECT_EQ(console.getLastFoundRange(), juce::Range<int>(11, 16));
}

class DeveloperConsoleSkinTest : public DeveloperConsoleTest
{
protected:
    struct ReloadCounter : LayoutManagerListener
    {
        ReloadCounter() : LayoutManagerListener(true) {}
        void layoutInitializationComplete(const LayoutManager*) override { ++loads; }
        int loads = 0;
    };

    DeveloperConsoleSkinTest()
    {
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
        folder.write("manifest.xml", "<manifest><name>Console</name></manifest>");
        folder.write("application.xml", "<application><body><block id=\"only\"/></body></application>");
    }
    ~DeveloperConsoleSkinTest() override { LayoutManager::deleteInstance(); }

    juce::Button* toolbarButton(const juce::String& name)
    {
        auto& toolbar = console.getToolbar();
        for (int i = 0; i < toolbar.getNumItems(); ++i)
            if (auto* item = toolbar.getItemComponent(i); item != nullptr && item->getName() == name)
                return item;
        return nullptr;
    }

    /** Clicks the toolbar button and waits for the click to reach the console. */
    void click(const juce::String& name)
    {
        auto* button = toolbarButton(name);
        ASSERT_NE(button, nullptr) << name;
        button->triggerClick();
        settle();
    }

    juce::Component host;
    test::TemporaryFolder folder;
    LayoutManager* manager = nullptr;
    ReloadCounter counter;
};

TEST_F(DeveloperConsoleSkinTest, TheToolbarClearsReloadsAndKeepsTheLogThroughAReload)
{
    auto& toolbar = console.getToolbar();
    ASSERT_EQ(toolbar.getNumItems(), 4);
    const std::vector<std::pair<const char*, const char*>> items {
        { "Clear", "1" }, { "Reload Skin", "3" }, { "Keep Log", "5" }, { "Search", "4" }
    };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(toolbar.getItemComponent(i)->getName(), items[static_cast<size_t>(i)].first);
        EXPECT_EQ(toolbar.getItemComponent(i)->getComponentID(), items[static_cast<size_t>(i)].second);
    }

    ASSERT_EQ(manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr),
              0);
    ASSERT_EQ(counter.loads, 1);
    console.log("before the reload", 1);
    click("Keep Log");
    EXPECT_TRUE(console.isLogKept());
    EXPECT_TRUE(toolbarButton("Keep Log")->getToggleState());
    click("Reload Skin");
    EXPECT_EQ(counter.loads, 2);
    EXPECT_TRUE(logText().startsWith("before the reload\n")) << logText();

    click("Keep Log");
    EXPECT_FALSE(console.isLogKept());
    click("Reload Skin");
    EXPECT_EQ(counter.loads, 3);
    EXPECT_FALSE(logText().contains("before the reload")) << logText();

    console.log("cleared soon", 1);
    click("Clear");
    EXPECT_EQ(logText(), "");
    EXPECT_TRUE(console.getLines().empty());
}
} // namespace
} // namespace ormolay
