/*
 * Checks the viewer windows that the mapped engine opens for its objects, and the history chip
 * behind the oscilloscope. Window tests create a chip by class name, open its viewer with
 * showObjectViewer and then look for the window by title, among JUCE's components or with xdotool.
 * The command list fills while messages are dispatched, so those tests pump until the expected
 * lines are there. History tests feed samples with chosen times straight to the chip and need no
 * waiting.
 */
#include "control/ControlPins.h"
#include "mapping/ChipViewers.h"
#include "mapping/MappedEngine.h"
#include "mapping/MappedPlugin.h"
#include "midi/chips/MidiEventChips.h"
#include "tests/PrivateDisplay.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace
{
using tarvelion::test::pumpUntil;

// Looks through JUCE's desktop components, skipping those that are not popup windows. The window
// still belongs to the engine's side, so the pointer must not be used after a close or a removal.
mapped::PopupWindow* findViewerWindow(const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<mapped::PopupWindow*>(desktop.getComponent(i)))
            if (window->getName() == title)
                return window;
    return nullptr;
}

// Without a window, or with other content in it, the result is empty rather than an error, so it
// can be polled at any time. The newline that ends the last entry is cut off, and empty lines are
// not counted.
juce::StringArray viewerLines(const juce::String& title)
{
    juce::StringArray lines;
    if (auto* window = findViewerWindow(title))
        if (auto* viewer = dynamic_cast<mapped::EventViewer*>(window->getContentComponent()))
            lines.addLines(viewer->getText().upToLastOccurrenceOf("\n", false, false));
    lines.removeEmptyStrings(false);
    return lines;
}

/** How many X windows have exactly this title. */
int viewerXWindowsNamed(const std::string& title)
{
    // xdotool prints one window id per line, so the lines left are the windows. It reads the name
    // as a regular expression, which is why the title is anchored at both ends.
    juce::StringArray ids;
    ids.addTokens(juce::String(tarvelion::test::runAndRead("xdotool search --name '^" + title + "$'")), "\n", "");
    ids.removeEmptyStrings();
    return ids.size();
}

// Only the value varies, so the text of a command tells which one of a series a line shows.
control::ControlCommand viewerTestCommand(int value)
{
    control::ControlCommand command(
        control::ControlAddress(7, 1, 0, 1),
        control::ControlAction(control::ControlAction::setIntegerKind, control::ControlValue::integer(value)));
    return command;
}

/** The local time as the viewer writes it, from the C library's clock text. */
std::string viewerClockText(const juce::Time& time)
{
    // The C library pads the hour to two digits: 09:05:07AM becomes 9:05:07am, while 12:05:07PM
    // only changes case.
    juce::String text = time.formatted("%I:%M:%S%p").toLowerCase();
    return (text.startsWithChar('0') ? text.substring(1) : text).toStdString();
}

class ChipViewers : public ::testing::Test
{
protected:
    // Runs before the first fixture is constructed, so the private display is chosen before the
    // gui member starts JUCE.
    static void SetUpTestSuite() { tarvelion::test::usePrivateDisplay(); }

    void SetUp() override { engine.reset(static_cast<mapped::Engine*>(plugin.createEngine())); }

    // The engine keeps the chip; the reference is good until the object is removed.
    mapping::Chip& object(const char* className, uint64_t id)
    {
        EXPECT_TRUE(engine->createObject(className, slyde::Id(id)));
        return *static_cast<mapping::Chip*>(engine->getEngineObject(slyde::Id(id)));
    }

    static void sendCommand(mapping::Chip& viewer, int value)
    {
        static_cast<control::ControlCommandPin*>(viewer.getInputPin("input"))
            ->setCommand(viewerTestCommand(value), true);
    }

    // Members are destroyed from the bottom up: the engine goes first, while the plug-in that made
    // it and JUCE are still alive. Keep this order.
    juce::ScopedJuceInitialiser_GUI gui;
    mapped::Plugin plugin;
    std::unique_ptr<mapped::Engine> engine;
};

TEST_F(ChipViewers, CommandViewerOpensOneWindowListingTimedCommands)
{
    mapping::Chip& viewer = object("CommandViewer", 1);
    sendCommand(viewer, 99); // no window yet: leaves no trace
    engine->showObjectViewer(slyde::Id(1));
    // A second request must reuse the open window.
    engine->showObjectViewer(slyde::Id(1));
    ASSERT_TRUE(pumpUntil([] { return viewerXWindowsNamed("Command Viewer") > 0; }));
    // A second window might show up a little later than the first, so time is given for it before
    // counting.
    tarvelion::test::pump(100);
    EXPECT_EQ(viewerXWindowsNamed("Command Viewer"), 1);
    auto* window = findViewerWindow("Command Viewer");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getBounds().getWidth(), 400);
    EXPECT_EQ(window->getBounds().getHeight(), 400);
    EXPECT_TRUE(window->isAlwaysOnTop());

    // The clock is read on both sides of the sends, because the second may change between them and
    // either text is then right.
    const auto before = juce::Time::getCurrentTime();
    sendCommand(viewer, 1);
    sendCommand(viewer, 2);
    const auto after = juce::Time::getCurrentTime();
    ASSERT_TRUE(pumpUntil([] { return viewerLines("Command Viewer").size() >= 2; }));
    const auto lines = viewerLines("Command Viewer");
    ASSERT_EQ(lines.size(), 2) << lines.joinIntoString("|");
    // Group 1 is the whole time, with the hour and am or pm as groups 2 and 3; groups 4 and 5 are
    // the two sides of the command's text, joined again below for comparison.
    const std::regex form(R"(^((1[0-2]|[1-9]):[0-5][0-9]:[0-5][0-9](am|pm)) : command code: (.*) \.= (.*)$)");
    for (int i = 0; i < 2; ++i)
    {
        std::smatch parts;
        const std::string line = lines[i].toStdString();
        ASSERT_TRUE(std::regex_match(line, parts, form)) << line;
        EXPECT_TRUE(parts[1] == viewerClockText(before) || parts[1] == viewerClockText(after)) << line;
        EXPECT_EQ(parts[4].str() + " .= " + parts[5].str(), viewerTestCommand(i + 1).toString().toStdString());
    }
}

TEST_F(ChipViewers, CommandViewerKeepsTheLastThousandLines)
{
    mapping::Chip& viewer = object("CommandViewer", 1);
    engine->showObjectViewer(slyde::Id(1));
    // Stops short of the limit first, so that the list is known to be complete before the next 15
    // commands push it over.
    for (int i = 0; i < 990; ++i)
        sendCommand(viewer, i);
    ASSERT_TRUE(pumpUntil([] { return viewerLines("Command Viewer").size() == 990; }));
    for (int i = 990; i < 1005; ++i)
        sendCommand(viewer, i);
    // The size stays at 1000 once the limit is reached, so the wait is for the last line instead.
    // While there are fewer lines, index 999 gives an empty string, which does not match.
    ASSERT_TRUE(
        pumpUntil([] { return viewerLines("Command Viewer")[999].endsWith(viewerTestCommand(1004).toString()); }));
    const auto lines = viewerLines("Command Viewer");
    ASSERT_EQ(lines.size(), 1000);
    // 1005 commands, 0 to 1004, went in; the five oldest, 0 to 4, were dropped.
    EXPECT_TRUE(lines[0].endsWith(viewerTestCommand(5).toString())) << lines[0];
    EXPECT_TRUE(lines[999].endsWith(viewerTestCommand(1004).toString())) << lines[999];
}

TEST_F(ChipViewers, ClosingForgetsTheWindowAndAReopenedListStartsEmpty)
{
    mapping::Chip& viewer = object("CommandViewer", 1);
    engine->showObjectViewer(slyde::Id(1));
    sendCommand(viewer, 1);
    auto* window = findViewerWindow("Command Viewer");
    ASSERT_NE(window, nullptr);
    window->closeButtonPressed(); // what the close button does
    // The window is gone as soon as the call returns, without pumping.
    EXPECT_EQ(findViewerWindow("Command Viewer"), nullptr);
    sendCommand(viewer, 2); // reaches no window, and no deleted one

    engine->showObjectViewer(slyde::Id(1));
    sendCommand(viewer, 3);
    ASSERT_TRUE(pumpUntil([] { return viewerLines("Command Viewer").size() > 0; }));
    // Leaves time for lines that should not come, such as one from command 1 or 2, before the size
    // is checked.
    tarvelion::test::pump(50);
    const auto lines = viewerLines("Command Viewer");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(viewerTestCommand(3).toString())) << lines[0];

    // The object goes with its window open: the window goes too.
    engine->removeObject(slyde::Id(1));
    EXPECT_EQ(findViewerWindow("Command Viewer"), nullptr);
}

namespace
{
/** A picker of the test's own in place of the MIDI library's. */
struct ViewerTestPicker : juce::Component, mapping::Chip
{
    // Both pins are outputs: the test sets them as a user's choice would, and the chip under test
    // has to pick the values up.
    ViewerTestPicker()
        : midiIn(mapping::addOutput<mapping::StringPin>(*this, "midiIn")),
          midiOut(mapping::addOutput<mapping::StringPin>(*this, "midiOut"))
    {
    }
    void inputChanged(mapping::ChipPin*) override {}

    mapping::StringPin* const midiIn;
    mapping::StringPin* const midiOut;
};
} // namespace

TEST_F(ChipViewers, MidiIOSelectorWindowSendsTheChoiceThroughTheChip)
{
    mapping::Chip& chip = object("MidiIOSelector", 1);
    midi::setMidiIOSelectorCreator(nullptr);
    engine->showObjectViewer(slyde::Id(1));
    EXPECT_EQ(findViewerWindow("MidiIOSelector"), nullptr); // nothing to show

    midi::setMidiIOSelectorCreator([] {
        auto* picker = new ViewerTestPicker();
        // The picker is given twice because it plays both parts, the component to show and the
        // chip whose pins are read.
        return midi::MidiIOSelectorView { picker, picker };
    });
    engine->showObjectViewer(slyde::Id(1));
    engine->showObjectViewer(slyde::Id(1));
    // The creator is global, so it is cleared for later tests, and before the first ASSERT that
    // could leave this one early. The open window already has its picker.
    midi::setMidiIOSelectorCreator(nullptr);
    auto* window = findViewerWindow("MidiIOSelector");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getBounds().getWidth(), 400);
    EXPECT_EQ(window->getBounds().getHeight(), 80);
    EXPECT_TRUE(window->isResizable());
    auto* picker = dynamic_cast<ViewerTestPicker*>(window->getContentComponent());
    ASSERT_NE(picker, nullptr);
    picker->midiIn->setValue("Port A");
    picker->midiOut->setValue("Port B");
    juce::String midiIn, midiOut;
    chip.getOutputPin("midiIn")->getValueAsString(midiIn);
    chip.getOutputPin("midiOut")->getValueAsString(midiOut);
    EXPECT_EQ(midiIn, "Port A");
    EXPECT_EQ(midiOut, "Port B");
}

// Samples older than two seconds before the newest are dropped, except the last of them, whose
// value still holds when the period begins. With 3100 as the newest the period starts at 1100, so
// 1000 stays and 0 goes.
TEST_F(ChipViewers, HistoryKeepsTwoSecondsAndTheSampleThatHoldsBeforeThem)
{
    struct Case
    {
        std::vector<int64_t> times;
        std::vector<int64_t> kept;
    };
    const Case cases[] = {
        { { 0, 1000, 1500, 2500 }, { 0, 1000, 1500, 2500 } },
        { { 0, 1000, 1500, 2500, 3100 }, { 1000, 1500, 2500, 3100 } },
        { { 0, 1000, 10000 }, { 1000, 10000 } },
        { { 0, 2000 }, { 0, 2000 } },
        { { 0, 2000, 2001 }, { 0, 2000, 2001 } },
        { { 0, 1, 2002 }, { 1, 2002 } },
    };
    for (const auto& c : cases)
    {
        const core::Ref<mapped::NormalHistoryChip> chip(new mapped::NormalHistoryChip());
        for (const auto time : c.times)
            chip->addSample(time, 0.5f);
        std::vector<int64_t> kept;
        for (const auto& sample : chip->getSamples())
            kept.push_back(sample.time);
        EXPECT_EQ(kept, c.kept) << c.times.size() << " samples up to " << c.times.back();
    }

    // A circuit that runs for long keeps about two seconds' worth.
    const core::Ref<mapped::NormalHistoryChip> running(new mapped::NormalHistoryChip());
    for (int64_t time = 0; time < 60000; time += 5)
        running->addSample(time, 0.5f);
    // The newest sample is at 59995 and the period starts at 57995, which is itself a sample. That
    // one already holds at the start, so none before it is kept: 2000 / 5 + 1 = 401.
    EXPECT_EQ(running->getSamples().size(), 401u);

    // An input is recorded with the wall-clock time.
    mapping::Chip& history = object("NormalHistory", 1);
    const int64_t before = juce::Time::currentTimeMillis();
    ASSERT_TRUE(history.getInputPin("input")->setValueFromString("0.75", true));
    const auto& samples = static_cast<mapped::NormalHistoryChip&>(history).getSamples();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_GE(samples[0].time, before);
    EXPECT_LE(samples[0].time, juce::Time::currentTimeMillis());
    // 0.75 has an exact float value, so plain equality is enough.
    EXPECT_EQ(samples[0].value, 0.75f);
}

TEST_F(ChipViewers, OscilloscopeDrawsTheLastSecondNewestAtTheRight)
{
    // 110 x 110: a 100-pixel square inside the margins; value v is drawn at y = 5 + 100 (1 - v). The
    // samples are timed from now, just before the picture is taken.
    struct Sample
    {
        int64_t age;
        float value;
    };
    // Samples must be given oldest first, as ages falling towards 0. The component refers to the
    // chip and is declared after it, so it is destroyed first.
    const auto draw = [](const std::vector<Sample>& samples) {
        const core::Ref<mapped::NormalHistoryChip> chip(new mapped::NormalHistoryChip());
        mapped::HistoryComponent scope(*chip);
        scope.setSize(110, 110);
        const int64_t now = juce::Time::currentTimeMillis();
        for (const auto& sample : samples)
            chip->addSample(now - sample.age, sample.value);
        return scope.createComponentSnapshot(scope.getLocalBounds(), false);
    };
    const auto traced = [](const juce::Image& image, int x, float value) {
        // For 0.25 the line is at y = 80 and rows 79 and 80 are added up; for 0.75 it is at y =
        // 30.
        const int y = juce::roundToInt(5.0f + 100.0f * (1.0f - value));
        // A one-pixel line on a pixel edge covers the two rows beside it by half.
        return image.getPixelAt(x, y - 1).getGreen() + image.getPixelAt(x, y).getGreen() > 80;
    };

    EXPECT_FALSE(traced(draw({}), 30, 0.25f)) << "no samples: grid and axes only";
    EXPECT_FALSE(traced(draw({ { 3000, 0.25f } }), 30, 0.25f)) << "one sample: grid and axes only";

    // Both samples are older than the second shown, so the line can only come from carrying the
    // last value on to the present.
    const auto held = draw({ { 3000, 0.25f }, { 1500, 0.25f } });
    for (int x : { 10, 30, 50, 70, 90, 100 })
        EXPECT_TRUE(traced(held, x, 0.25f)) << "held for over a second: flat over the whole width, at " << x;

    // A change half a second ago: the new value on the right half, the old one on the left.
    const auto changed = draw({ { 3000, 0.25f }, { 1500, 0.25f }, { 500, 0.75f } });
    EXPECT_TRUE(traced(changed, 30, 0.25f));
    EXPECT_FALSE(traced(changed, 80, 0.25f));
    EXPECT_TRUE(traced(changed, 80, 0.75f));
    EXPECT_FALSE(traced(changed, 30, 0.75f));
}
} // namespace
