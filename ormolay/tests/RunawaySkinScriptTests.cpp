#include "ormolay/layout/SkinSource.h"
#include "ormolay/scripting/GuiActionManager.h"
#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ormolay
{
namespace
{
// Well past the engine's 10 s run limit, for a busy machine.
constexpr int runawayWaitMs = 90000;

const char* const runawaySkinScript = R"js(
var presses = 0;
function pressed() { presses += 1; log('pressed ' + presses); }
var keptForever = [];
var runaways = {
    objects: function () { var made = []; for (;;) made.push({ n: made.length, text: 'item ' + made.length }); },
    text: function () { var grown = ''; for (;;) grown += 'grown ' + grown.length; },
    buffers: function () {
        var made = [];
        for (var i = 0; i < 128; ++i) { var buffer = new Float64Array(1 << 20); buffer.fill(i); made.push(buffer); }
        log('buffers ' + made.length);
    },
    // One call of a built-in function: the long array's elements go into a table that grows past
    // the memory in steps larger than a quarter of it, and the call looks for its end only when done.
    filled: function () { new Array(1e8).fill(0, 0, 2e6); },
    kept: function () { for (;;) keptForever.push({ n: keptForever.length }); },
    spin: function () { log('spinning'); for (;;) {} },
    many: function () { for (var i = 0; i < 4; ++i) setTimeout("runaways.spin()", 0); },
    later: function () { setTimeout("runaways.spin()", 1); },
    promised: function () { Promise.resolve().then(function () { for (;;) {} }); }
};
var next = 'spin';
function runaway() { runaways[next](); }
)js";

/** A skin package of two buttons in a window on a display of the suite's own: "pad" counts its
    clicks in the skin's script, "runaway" starts the script the test chose (a kind of runaways). */
class RunawaySkinScriptTest : public test::ConsoleFixture
{
protected:
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override
    {
        window = std::make_unique<tarvelion::test::DesktopWindow>(host, 0, 0, 400, 200);
        ASSERT_TRUE(window->waitUntilMapped());
        manager = &LayoutManager::getInstance();
        manager->initialise(&host, nullptr, -1, -1, false, true);
        folder.write("manifest.xml", "<manifest><name>Runaway</name></manifest>");
        folder.write("scripts/skin.js", runawaySkinScript);
        folder.write("application.xml", R"xml(<application><head><script source="scripts/skin.js"/><style>
            <pad x="40px" y="40px" width="100px" height="60px" background-color="ff2060c0"/>
            <runaway x="200px" y="40px" width="100px" height="60px" background-color="ffc04020"/>
          </style></head><body><button id="pad" class="pad" onClick="pressed()"/>
          <button id="runaway" class="runaway" onClick="runaway()"/></body></application>)xml");
        ASSERT_EQ(
            manager->loadSkin(new SkinSourceFile(folder.get().getFullPathName(), -1), -1, true, true, true, nullptr),
            0);
        ASSERT_EQ(evaluate("typeof runaway"), "function");
    }
    void TearDown() override
    {
        LayoutManager::deleteInstance();
        window.reset();
    }

    /** The console's console command: the result, or "<not run>". */
    static std::string evaluate(const juce::String& script)
    {
        juce::String result;
        const auto code = GuiActionManager::getInstance().runScript(script, result, "console", 0, true);
        return code == 0 ? result.toStdString() : "<not run>";
    }

    /** A real click on the button of that id. */
    bool click(const juce::String& id)
    {
        auto* button = test::findLayoutComponent(*manager, id);
        if (button == nullptr
            || !tarvelion::test::pumpUntil([&] { return button->isShowing() && button->getWidth() > 0; }))
            return false;
        const auto centre = button->getScreenBounds().getCentre();
        tarvelion::test::runXdotool({ "mousemove", "--sync", "1", "1" });
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(centre.x), juce::String(centre.y) });
        tarvelion::test::runXdotool({ "click", "1" });
        return true;
    }

    static std::vector<std::string> errors()
    {
        std::vector<std::string> found;
        for (const auto& line : consoleLines())
            if (line.rfind("4 ", 0) == 0)
                found.push_back(line.substr(2));
        return found;
    }

    static bool logged(const std::string& text)
    {
        const auto lines = consoleLines();
        return std::find(lines.begin(), lines.end(), "1 " + text) != lines.end();
    }

    /** Starts the runaway of that kind with a click and waits for the console's last expected
        line; the lines logged at level 4 by then. */
    std::vector<std::string> runAway(const char* kind, size_t expectedLines)
    {
        evaluate(juce::String("next = '") + kind + "'");
        DeveloperConsole::getInstance().clear();
        EXPECT_TRUE(click("runaway"));
        tarvelion::test::pumpUntil([&] { return errors().size() >= expectedLines; }, runawayWaitMs);
        return errors();
    }

    /** The pad's clicks reach the skin's script, and the console's commands answer. */
    void expectTheSkinAnswers(int pressesBefore)
    {
        const auto pressed = "pressed " + std::to_string(pressesBefore + 1);
        EXPECT_TRUE(click("pad"));
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return logged(pressed); }, runawayWaitMs)) << pressed;
        EXPECT_EQ(evaluate("presses * 10"), std::to_string((pressesBefore + 1) * 10));
    }

    juce::Component host;
    std::unique_ptr<tarvelion::test::DesktopWindow> window;
    test::TemporaryFolder folder;
    LayoutManager* manager = nullptr;
};
} // namespace

TEST_F(RunawaySkinScriptTest, AScriptThatFillsItsMemoryIsStoppedAndTheSkinGoesOn)
{
    struct Case
    {
        const char* kind;
        std::vector<std::string> lines; // their beginnings
    };
    const Case cases[] = {
        { "objects", { "Script stopped: native:clicked ran out of script memory (128 MB)" } },
        { "text", { "Script stopped: native:clicked ran out of script memory (128 MB)" } },
        { "filled", { "Script stopped: native:clicked ran out of script memory (128 MB)" } },
        { "buffers", { "RangeError: Array buffer allocation failed", "Filename: scripts/skin.js\n Line: 10\n" } },
    };
    // Filling 128 MB takes a thread-sanitizer build on a busy machine seconds: the runs here get
    // a time limit (60 s, within the waits) that only a stuck run meets, so that the memory bound is
    // the one they reach.
    const struct LongRuns
    {
        LongRuns() { GuiActionManager::setScriptRunLimitMs(60000); }
        ~LongRuns() { GuiActionManager::setScriptRunLimitMs(0); }
    } longRuns;
    int presses = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const auto lines = runAway(c.kind, c.lines.size());
        ASSERT_EQ(lines.size(), c.lines.size()) << (lines.empty() ? "" : lines.back());
        for (size_t index = 0; index < lines.size(); ++index)
            EXPECT_EQ(lines[index].substr(0, c.lines[index].size()), c.lines[index]);
        expectTheSkinAnswers(presses++);
    }

    // What the scripts keep past their memory is let go with their context: the skin's scripts stop
    // (the window stays), and a load of the skin brings them back.
    const auto lines = runAway("kept", 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Script stopped: native:clicked ran out of script memory (128 MB)");
    EXPECT_EQ(lines[1].rfind("Scripts stopped: the skin's scripts keep ", 0), 0u) << lines[1];
    EXPECT_EQ(evaluate("presses"), "<not run>");
    ASSERT_FALSE(manager->reloadSkin(true, true, true, -1, false));
    expectTheSkinAnswers(0);
}

TEST_F(RunawaySkinScriptTest, AScriptThatNeverEndsIsStoppedWhereverItRuns)
{
    const std::pair<const char*, const char*> cases[] = {
        { "spin", "Script stopped: native:clicked did not end within 10 s" },
        { "later", "Script stopped: native:timerCallback did not end within 10 s" },
        { "promised", "Script stopped: native:clicked did not end within 10 s" },
    };
    int presses = 0;
    for (const auto& [kind, line] : cases)
    {
        SCOPED_TRACE(kind);
        EXPECT_EQ(runAway(kind, 1), std::vector<std::string> { line });
        expectTheSkinAnswers(presses++);
    }
}

TEST_F(RunawaySkinScriptTest, TheSkinsEndEndsItsRunawayAndTheScriptsQueuedBehindIt)
{
    // Four runaways queued, the first of them running: the skin's end (the program's quit, a load
    // of another skin) ends the first, and the others never start.
    evaluate("next = 'many'");
    ASSERT_TRUE(click("runaway"));
    ASSERT_TRUE(tarvelion::test::pumpUntil([] { return logged("spinning"); }, runawayWaitMs));
    LayoutManager::deleteInstance();
    const auto lines = consoleLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "1 spinning"), 1);
    EXPECT_EQ(errors(), std::vector<std::string> {});
}
} // namespace ormolay
