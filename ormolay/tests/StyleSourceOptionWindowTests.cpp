// The rows of the debug window's lists, clicked in a window on a display of the suite's own.
#include "ormolay/tools/StyleSourceOptionComponent.h"

#include "ormolay/tests/OrmolayTestSupport.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ormolay
{
namespace
{
/** Records the notifications it gets as "<tag> enable <state>" and "<tag> click <name>". */
class StyleSourceRecorder : public StyleSourceOptionComponent::StyleSourceListener
{
public:
    // Several recorders write to one log, so its order shows which listener was called first.
    // Neither the log nor the tag is copied: the log has to outlive the recorder, and the tag
    // should be a literal.
    StyleSourceRecorder(std::vector<std::string>& sharedLog, const char* listenerTag) : log(sharedLog), tag(listenerTag)
    {
    }
    void styleSourceEnablementChanged(StyleSourceOptionComponent* option) override
    {
        // The state is read and logged before the callback runs, because the callback may delete
        // the row. The option must not be touched after that call.
        log.push_back(std::string(tag) + " enable " + (option->getState() ? "on" : "off"));
        if (onEnablement)
            onEnablement();
    }
    void styleSourceClicked(const juce::String& name) override
    {
        log.push_back(std::string(tag) + " click " + name.toStdString());
    }

    // Empty unless a test sets it, and then run at each change of the switch.
    std::function<void()> onEnablement;

private:
    std::vector<std::string>& log;
    const char* tag;
};

/** The row's columns that hold dark ink, as runs [first, last] of columns. */
std::vector<std::pair<int, int>> styleSourceInkRuns(const juce::Image& image, int fromX, int toX, int minY, int maxY)
{
    // Both ends of a run are inclusive, while toX and maxY are not looked at: dark columns 5, 6
    // and 9 give the runs [5, 6] and [9, 9].
    std::vector<std::pair<int, int>> runs;
    for (int x = fromX; x < toX; ++x)
    {
        bool ink = false;
        for (int y = minY; y < maxY && !ink; ++y)
            ink = image.getPixelAt(x, y).getBrightness() < 0.5f;
        if (ink && !runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else if (ink)
            runs.emplace_back(x, x);
    }
    return runs;
}

/** Whether any pixel of the columns above the row's middle is dark. */
bool styleSourceInkAboveMiddle(const juce::Image& image, std::pair<int, int> run)
{
    for (int x = run.first; x <= run.second; ++x)
        for (int y = 0; y < image.getHeight() / 2; ++y)
            if (image.getPixelAt(x, y).getBrightness() < 0.5f)
                return true;
    return false;
}

class StyleSourceOptionWindowTest : public test::ConsoleFixture
{
protected:
    // Runs once, before the first test of the suite opens a window, so that windows and clicks
    // land on the private display.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    /** Moves the pointer there (from the corner, so that "--sync" sees a movement) and clicks. */
    static void clickAt(juce::Point<int> point)
    {
        tarvelion::test::runXdotool({ "mousemove", "--sync", "1", "1" });
        tarvelion::test::runXdotool({ "mousemove", "--sync", juce::String(point.x), juce::String(point.y) });
        tarvelion::test::runXdotool({ "click", "1" });
    }
};
} // namespace

TEST_F(StyleSourceOptionWindowTest, ALongLabelEndsInAnEllipsisLeftOfTheSwitch)
{
    // Capitals reach above the row's middle; the dots of an ellipsis stay below it.
    const auto paintRow = [](const juce::String& label) {
        StyleSourceOptionComponent row(label, "styles/a.xml", true, nullptr);
        row.setBounds(0, 0, 300, 30);
        return row.createComponentSnapshot(row.getLocalBounds());
    };
    const int textEnd = 300 - 100 - 4; // the switch's left edge less 4
    const auto longRow = paintRow(juce::String::repeatedString("W", 40));
    // The search stops at the switch's left edge and leaves out pixel row 29, where the line along
    // the bottom is drawn.
    const auto runs = styleSourceInkRuns(longRow, 0, 300 - 100, 0, 29);
    // Fatal, because the indices below count back from the end by up to four and would wrap around
    // with fewer runs.
    ASSERT_GE(runs.size(), 4u);
    EXPECT_GE(runs.front().first, 30 + 6) << "the text starts a row height and 6 px in";
    EXPECT_LT(runs.back().second, textEnd);
    // The last three runs are taken for the dots, which works only while the font leaves a light
    // column between them.
    for (size_t index = runs.size() - 3; index < runs.size(); ++index)
        EXPECT_FALSE(styleSourceInkAboveMiddle(longRow, runs[index])) << "dot " << index << " at " << runs[index].first;
    EXPECT_TRUE(styleSourceInkAboveMiddle(longRow, runs[runs.size() - 4])) << "a letter before the dots";

    const auto shortRow = paintRow("WWW");
    const auto shortRuns = styleSourceInkRuns(shortRow, 0, 300 - 100, 0, 29);
    ASSERT_FALSE(shortRuns.empty());
    EXPECT_TRUE(styleSourceInkAboveMiddle(shortRow, shortRuns.back())) << "a label that fits is not shortened";
    // White row, grey line along the bottom.
    EXPECT_EQ(shortRow.getPixelAt(250 - 100, 3), juce::Colours::white);
    // The row is 30 pixels high, so 29 is its lowest pixel row.
    EXPECT_EQ(shortRow.getPixelAt(10, 29), juce::Colour(0xffd3d3d3));
}

TEST_F(StyleSourceOptionWindowTest, ClicksReachEveryListenerLastAddedFirst)
{
    std::vector<std::string> log;
    StyleSourceRecorder first(log, "first"), second(log, "second");
    juce::Component background;
    StyleSourceOptionComponent row("styles/a.xml", "styles/a.xml", true, &first);
    row.addListener(&second);
    row.addListener(&second); // once only
    row.addListener(nullptr);
    background.addAndMakeVisible(row);
    tarvelion::test::DesktopWindow window(background, 0, 0, 400, 20);
    row.setBounds(0, 0, 400, 20);
    ASSERT_TRUE(window.waitUntilMapped());

    // The pointer works in screen coordinates, so the centre is taken from the switch's bounds on
    // the screen and not from those in the row.
    clickAt(row.getSwitch().getScreenBounds().getCentre());
    // Waiting for two entries and then pumping a little longer catches a third one, which would
    // appear if the second listener had been registered twice.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return log.size() >= 2; }));
    tarvelion::test::pump(100); // anything more would have come by now
    EXPECT_EQ(log, (std::vector<std::string> { "second enable off", "first enable off" }));
    EXPECT_FALSE(row.getState());

    log.clear();
    // A point 60 pixels in lies on the label, well left of the switch, so it is reported as a
    // click with the name and not as a change of state.
    clickAt(row.getScreenPosition() + juce::Point<int>(60, 10));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return log.size() >= 2; }));
    tarvelion::test::pump(100);
    EXPECT_EQ(log, (std::vector<std::string> { "second click styles/a.xml", "first click styles/a.xml" }));
    EXPECT_FALSE(row.getState()) << "a click on the label leaves the switch";

    log.clear();
    // One removal has to be enough, although this listener was added twice.
    row.removeListener(&second);
    clickAt(row.getSwitch().getScreenBounds().getCentre());
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !log.empty(); }));
    tarvelion::test::pump(100);
    // The switch was still off after the label click, so this click turns it on.
    EXPECT_EQ(log, (std::vector<std::string> { "first enable on" }));
}

TEST_F(StyleSourceOptionWindowTest, AListenerDeletingTheRowEndsTheNotification)
{
    std::vector<std::string> log;
    StyleSourceRecorder untouched(log, "untouched"), deleting(log, "deleting");
    juce::Component background;
    auto row = std::make_unique<StyleSourceOptionComponent>("", "", false, &untouched);
    // Added last and therefore notified first, which leaves "untouched" still waiting for its call
    // when the row goes away.
    row->addListener(&deleting);
    // Destroys the row from inside its own notification, so the row must not use its members or go
    // on to the next listener once the callback returns.
    deleting.onEnablement = [&row] { row.reset(); };
    background.addAndMakeVisible(*row);
    tarvelion::test::DesktopWindow window(background, 0, 0, 400, 20);
    row->setBounds(0, 0, 400, 20);
    ASSERT_TRUE(window.waitUntilMapped());

    clickAt(row->getSwitch().getScreenBounds().getCentre());
    // Looks at the pointer alone, since there is no row left to ask for its state.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return row == nullptr; }));
    tarvelion::test::pump(100);
    EXPECT_EQ(log, (std::vector<std::string> { "deleting enable on" }));
}
} // namespace ormolay
