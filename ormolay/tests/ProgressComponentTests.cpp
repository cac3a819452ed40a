#include "ormolay/components/StylableProgressComponent.h"
#include "ormolay/style/PaintCache.h"

#include "ormolay/tests/WidgetSnapshotSupport.h"
#include "tests/AllocationGuard.h"

#include <gtest/gtest.h>

namespace ormolay
{
namespace
{
using control::ControlValue;

std::unique_ptr<juce::XmlElement> progressElement(std::initializer_list<std::pair<const char*, const char*>> params)
{
    auto element = std::make_unique<juce::XmlElement>("progress");
    for (const auto& [name, value] : params)
    {
        auto* param = element->createNewChildElement("param");
        param->setAttribute("name", name);
        param->setAttribute("value", value);
    }
    return element;
}

LayoutComponentStyle progressStyle()
{
    LayoutComponentStyle style;
    style.setProperty("color", "ff2080ff");
    style.setProperty("color-over", "ff40ff40");
    style.setProperty("color-active", "ffffff00");
    style.setProperty("color-active-over", "ffff00ff");
    return style;
}

/** A progress display on a clock the test steps, optionally inside a window on the desktop (a
    value only animates a showing display). */
struct Progress
{
    explicit Progress(std::initializer_list<std::pair<const char*, const char*>> params, int width = 100,
                      int height = 20, bool onDesktop = false)
    {
        component.setClock([this] { return milliseconds; });
        const auto element = progressElement(params);
        component.initialise(progressStyle(), {}, nullptr, element.get());
        component.setBounds(0, 0, width, height);
        if (onDesktop)
        {
            window.setBounds(0, 0, width, height);
            window.addAndMakeVisible(component);
            window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
            window.setVisible(true);
        }
    }
    ~Progress() { window.removeFromDesktop(); }

    juce::Image snapshot() { return test::WidgetSnapshots::snapshotOf(component); }

    double milliseconds = 100000.0;
    juce::Component window;
    StylableProgressComponent component;
};

/** Counts the notifications. */
struct ProgressRecorder : StylableProgressComponent::Listener
{
    void progressValueChanged(StylableProgressComponent*) override { ++calls; }
    int calls = 0;
};

using ProgressComponentTest = test::ConsoleFixture;

/** Records what a component asks to repaint (set on its window, whose own paint it leaves). */
struct RepaintRecorder : juce::CachedComponentImage
{
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        whole = true;
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        areas.add(area);
        return true;
    }
    void releaseResources() override {}

    juce::RectangleList<int> areas;
    bool whole = false;
};

int largestDifference(const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            for (const int d : { p.getAlpha() - q.getAlpha(), p.getRed() - q.getRed(), p.getGreen() - q.getGreen(),
                                 p.getBlue() - q.getBlue() })
                largest = std::max(largest, std::abs(d));
        }
    return largest;
}

bool sameImage(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}
} // namespace

TEST_F(ProgressComponentTest, MetersAndClockSegmentsMatchThePixelsTheirRulesGive)
{
    test::WidgetSnapshots snapshots;
    // Three ranges given out of order; the meter sorts them.
    const juce::String ranges = "0.6,0.85,ffffc000;0,0.6,ff00c000;0.85,1,ffff0000";
    for (const auto level : { 0.3, 0.9, -0.5 })
    {
        Progress meter({ { "style", "VumeterH" } }, 200, 12);
        meter.component.invokeMethod("color", "min:0.6;max:0.85;value:\"ffffc000\"");
        meter.component.invokeMethod("color", "min:0;max:0.6;value:ff00c000");
        meter.component.invokeMethod("color", "max:1;min:0.85;value:ffff0000");
        meter.component.setValue(level);
        snapshots.add("meter", "vumeter-" + juce::String(level) + ".png", meter.snapshot(),
                      "1 " + juce::String(level) + " ff2080ff " + ranges);
    }
    {
        Progress plain({ { "style", "VumeterV" } }, 10, 100);
        plain.component.setControlValue({}, ControlValue::normal(0.45));
        snapshots.add("meter", "vumeter-vertical.png", plain.snapshot(), "0 0.45 ff2080ff -");
    }
    for (const auto* count : { "128", "129", "0", "7" })
    {
        Progress clock({ { "style", "ClockWithoutHand" }, { "barCount", count } }, 120, 100);
        clock.component.setControlValue({}, ControlValue::normal(0.0));
        clock.component.setControlValue({}, ControlValue::logic(true)); // segments in "color-over"
        snapshots.add("clock", "clock-" + juce::String(count) + ".png", clock.snapshot(),
                      juce::String(count) + " ff40ff40");
    }
    snapshots.check();
}

TEST_F(ProgressComponentTest, BarCountIsClampedAndStyleNamesOutsideTheTableGiveTheSpinner)
{
    const std::pair<const char*, int> counts[] = { { "128", 128 }, { "129", 128 }, { "100000", 128 }, { "0", 0 } };
    for (const auto& [text, expected] : counts)
    {
        Progress clock({ { "style", "Clock" }, { "barCount", text } });
        EXPECT_EQ(clock.component.getBarCount(), expected) << text;
        clock.component.invokeMethod("barCount", text);
        EXPECT_EQ(clock.component.getBarCount(), expected) << text;
        EXPECT_EQ(clock.component.getSegmentsPath().isEmpty(), expected == 0) << text;
    }
    Progress named({ { "style", "VumeterH" } });
    EXPECT_EQ(named.component.getStyleType(), StylableProgressComponent::vumeterH);
    for (const auto* name : { "vumeterh", "Spinner", "" })
    {
        named.component.setStyleName(name);
        EXPECT_EQ(named.component.getStyleType(), StylableProgressComponent::spinner) << name;
    }
}

TEST_F(ProgressComponentTest, ABusyIndicatorDrawsANewFrameOnEverySharedTickAndAValueRepaintsOnce)
{
    Progress busy({ { "style", "Circle" } }, 40, 40, true);
    ASSERT_TRUE(busy.component.isShowing());
    auto& shared = MutualisedTimer::getInstance();
    busy.component.setValue(-1.0);
    ASSERT_TRUE(busy.component.isAnimating());
    juce::Image previous = busy.snapshot();
    for (int tick = 0; tick < 4; ++tick)
    {
        busy.milliseconds += MutualisedTimer::intervalMs;
        shared.timerCallback();
        EXPECT_TRUE(shared.isSubscribed(&busy.component)) << "tick " << tick;
        const auto frame = busy.snapshot();
        EXPECT_FALSE(sameImage(previous, frame)) << "tick " << tick;
        previous = frame;
    }

    // A known value: one repaint on the next tick, then off the shared timer until it changes.
    busy.component.setControlValue({}, ControlValue::normal(0.25));
    shared.timerCallback();
    EXPECT_FALSE(shared.isSubscribed(&busy.component));
    EXPECT_FALSE(busy.component.isAnimating());
    EXPECT_FALSE(shared.isTicking()) << "nothing animates: no tick";
    busy.component.setControlValue({}, ControlValue::normal(0.75));
    EXPECT_TRUE(shared.isSubscribed(&busy.component));
    EXPECT_TRUE(shared.isTicking());
    shared.timerCallback();
    EXPECT_FALSE(shared.isSubscribed(&busy.component));

    // The shared tick is every fifth of the relay's ticks, in their pass rather than one of its own.
    const auto before = busy.snapshot();
    busy.component.setControlValue({}, ControlValue::normal(0.5));
    constexpr int relayTicksPerTick = MutualisedTimer::intervalMs / realtime::AudioToMessageRelay::intervalMs;
    for (int tick = 1; tick < relayTicksPerTick; ++tick)
        realtime::AudioToMessageRelay::deliverPending();
    EXPECT_TRUE(shared.isSubscribed(&busy.component)) << "before the fifth relay tick";
    realtime::AudioToMessageRelay::deliverPending();
    EXPECT_FALSE(shared.isSubscribed(&busy.component)) << "ticked on the fifth relay tick";
    EXPECT_FALSE(shared.isTicking());
    EXPECT_FALSE(sameImage(before, busy.snapshot()));

    // Not showing: the value is kept without animating.
    Progress hidden({ { "style", "Circle" } });
    hidden.component.setControlValue({}, ControlValue::normal(0.5));
    EXPECT_EQ(hidden.component.getValue(), 0.5);
    EXPECT_FALSE(hidden.component.isAnimating());
}

TEST_F(ProgressComponentTest, AClockWithoutItsHandRepaintsNothingForAValueButItsListenersHearOfIt)
{
    // A pad's beat clock: its segments are drawn alike at every value, so a beat's progress
    // would repaint (and walk everything under it) for nothing.
    Progress clock({ { "style", "ClockWithoutHand" }, { "barCount", "4" } }, 40, 40, true);
    ASSERT_TRUE(clock.component.isShowing());
    ProgressRecorder recorder;
    clock.component.addListener(&recorder);
    const auto before = clock.snapshot();
    for (const double value : { 0.1, 0.3, 0.6, 0.9 })
    {
        clock.component.setControlValue({}, ControlValue::normal(value));
        EXPECT_FALSE(clock.component.isAnimating()) << value;
        EXPECT_EQ(clock.component.getValue(), value);
        EXPECT_TRUE(sameImage(before, clock.snapshot())) << value;
    }
    clock.component.setValue(0.2);
    EXPECT_FALSE(clock.component.isAnimating());
    EXPECT_EQ(recorder.calls, 5);
    // A state still repaints.
    clock.component.setControlValue({}, ControlValue::logic(true));
    EXPECT_TRUE(clock.component.isAnimating());
    clock.component.removeListener(&recorder);
}

TEST_F(ProgressComponentTest, AClockDrawsItsHandOverItsKeptFaceAsPaintingDraws)
{
    // The face (segments, the lit one) is kept per lit segment and state; the hand turns over it.
    // The last values come back to segments kept before, whose faces are drawn as they were kept.
    Progress clock({ { "style", "ClockWithInactiveHandStyle" }, { "barCount", "4" } }, 90, 80);
    clock.component.setControlValue({}, ControlValue::logic(true));
    for (const double value : { 0.05, 0.2, 0.3, 0.45, 0.9, 0.1, 0.4 })
    {
        clock.component.setControlValue({}, ControlValue::normal(value));
        clock.snapshot();
        clock.snapshot();
        const auto kept = clock.snapshot();
        PaintCache::setEnabled(false);
        const auto painted = clock.snapshot();
        PaintCache::setEnabled(true);
        EXPECT_LE(largestDifference(kept, painted), 1) << value;
    }
}

TEST_F(ProgressComponentTest, ADisplayThatSubscribesAndLeavesAtEveryTickAllocatesNothingOnceWarm)
{
    // At rest with the clock running, the beat clock's value moves a few times a second: each move
    // subscribes it, and its tick repaints it and lets it go. None of that may allocate.
    struct CountingTimer : juce::Timer
    {
        int ticks = 0;
        void timerCallback() override { ++ticks; }
    } timer;
    auto& shared = MutualisedTimer::getInstance();
    const auto cycle = [&] {
        shared.addTimer(&timer);
        constexpr int relayTicksPerTick = MutualisedTimer::intervalMs / realtime::AudioToMessageRelay::intervalMs;
        for (int tick = 0; tick < relayTicksPerTick; ++tick)
            realtime::AudioToMessageRelay::deliverPending();
        shared.removeTimer(&timer);
    };
    for (int warm = 0; warm < 4; ++warm)
        cycle();
    {
        tarvelion::test::NoAllocationScope scope;
        for (int round = 0; round < 50; ++round)
            cycle();
        EXPECT_EQ(scope.getAllocations(), 0);
        EXPECT_EQ(scope.getFrees(), 0);
    }
    EXPECT_EQ(timer.ticks, 54) << "one tick per cycle";
    EXPECT_FALSE(shared.isTicking()) << "nothing subscribed: no tick";
}

TEST_F(ProgressComponentTest, ThePeakLineFadesAndIsGoneASecondAfterTheLastPeak)
{
    Progress meter({ { "style", "VumeterH" } }, 100, 4, true);
    auto& shared = MutualisedTimer::getInstance();
    const auto peakPixel = [&meter] { return meter.snapshot().getPixelAt(80, 1); };
    meter.component.setValue(0.8);
    EXPECT_EQ(peakPixel().getAlpha(), 255);
    EXPECT_TRUE(meter.component.isPeakVisible());
    const auto fresh = peakPixel();

    meter.component.setValue(0.5);
    meter.milliseconds += 500.0;
    shared.timerCallback();
    const auto half = peakPixel(); // half faded over black
    EXPECT_NEAR(half.getBrightness(), fresh.getBrightness() * 0.5f, 0.03f);
    EXPECT_TRUE(shared.isSubscribed(&meter.component)) << "a fading peak keeps ticking";

    meter.milliseconds += 501.0;
    shared.timerCallback();
    EXPECT_EQ(peakPixel(), juce::Colours::black);
    EXPECT_FALSE(meter.component.isPeakVisible());
    shared.timerCallback();
    EXPECT_FALSE(shared.isSubscribed(&meter.component));
}

TEST_F(ProgressComponentTest, ValuesNotifyWhileAnimatingAndStringsShowOrHideTheIndicator)
{
    Progress pie({ { "style", "Pie" }, { "stringControlValue", "deck {{n}}" } }, 20, 20, true);
    ProgressRecorder recorder;
    pie.component.addListener(&recorder);
    pie.component.addListener(&recorder);
    pie.component.setControlValue({}, ControlValue::normal(1.0));
    EXPECT_EQ(recorder.calls, 1);
    pie.component.setControlValue({}, ControlValue::normal(1.0 - 2e-16)); // no change, still animating
    EXPECT_EQ(recorder.calls, 2);
    MutualisedTimer::getInstance().timerCallback();
    pie.component.setControlValue({}, ControlValue::normal(1.0 - 2e-16));
    EXPECT_EQ(recorder.calls, 2);
    EXPECT_EQ(pie.component.getValue(), 1.0);

    const auto centre = [&pie] { return pie.snapshot().getPixelAt(10, 10); };
    EXPECT_EQ(centre(), juce::Colour(0xff2080ff));
    EXPECT_TRUE(pie.component.usesTemplateArguments());
    pie.component.setControlValue({}, ControlValue::string("deck 1"));
    EXPECT_FALSE(pie.component.isShown()); // the template is not resolved yet
    EXPECT_EQ(centre(), juce::Colours::black);
    juce::StringPairArray arguments;
    arguments.set("n", "1");
    EXPECT_TRUE(pie.component.setTemplateArguments(arguments));
    EXPECT_TRUE(pie.component.isShown()); // the last string is evaluated again
    EXPECT_EQ(centre(), juce::Colour(0xff2080ff));
    pie.component.setControlValue({}, ControlValue::string("Deck 1"));
    EXPECT_FALSE(pie.component.isShown());
    pie.component.removeListener(&recorder);
}
TEST_F(ProgressComponentTest, ATickRepaintsWhatMovedAndTheScreenShowsWhatAFullPaintShows)
{
    // A screen of the display painted as a window paints it: only within what the display asks
    // to repaint. After each tick's repaint it must show what painting the display whole shows,
    // and a hand's or a level's small step must ask for a small part of it. A value may also
    // change between a tick and its repaint (then the screen may lag until the next tick).
    enum Asks
    {
        whole,
        small, // under a quarter of the display
        some   // a large step of a level: what lies between its ends
    };
    struct Step
    {
        double value;
        double msBefore;  // the clock's step before the tick
        double raceValue; // set after the tick, before its repaint (-3: none)
        Asks asks;
    };
    const double none = -3.0;
    struct Case
    {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> params;
        int width, height;
        bool ranges;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "clock",
          { { "style", "ClockWithInactiveHandStyle" }, { "barCount", "4" } },
          145,
          168,
          false,
          { { 0.02, 50, none, whole }, // the first tick knows nothing of the screen
            { 0.05, 50, none, small },
            { 0.09, 50, none, small },
            { 0.12, 50, 0.16, small },
            { 0.19, 50, none, small },
            { 0.03, 50, 0.22, some },
            { 0.05, 50, none, some },
            { 0.07, 50, none, small },
            { 0.27, 50, none, whole }, // the next segment lights
            { 0.30, 50, 0.70, small },
            { 0.33, 50, none, whole }, // a paint between showed another segment
            { 0.34, 50, 0.36, small },
            { 0.40, 50, none, small },
            { 0.97, 50, none, whole } } },
        { "meter",
          { { "style", "VumeterH" } },
          174,
          34,
          true,
          { { 0.50, 50, none, whole },
            { 0.52, 50, none, small },
            { 0.48, 50, none, small },
            { 0.66, 50, 0.72, small }, // across a range's edge
            { 0.74, 50, none, small },
            { 0.86, 50, none, small },
            { 0.20, 50, 0.30, some },
            { 0.25, 50, none, small },
            { 0.25, 1100, none, small }, // the peak line goes
            { 0.00, 50, none, some },
            { 0.02, 50, none, small },
            { 0.95, 50, none, some } } },
        { "vertical meter",
          { { "style", "VumeterV" } },
          12,
          120,
          false,
          { { 0.40, 50, none, whole },
            { 0.45, 50, 0.50, small },
            { 0.30, 50, none, some },
            { 0.30, 600, none, small },
            { 0.99, 50, none, some } } },
    };
    auto& shared = MutualisedTimer::getInstance();
    for (const auto& testCase : cases)
    {
        Progress display(testCase.params, testCase.width, testCase.height, true);
        if (testCase.ranges)
        {
            display.component.invokeMethod("color", "min:0;max:0.7;value:ff00c000");
            display.component.invokeMethod("color", "min:0.7;max:0.84;value:ffffc000");
            display.component.invokeMethod("color", "min:0.84;max:1;value:ffff0000");
        }
        display.component.setControlValue({}, ControlValue::logic(true));
        auto* recorder = new RepaintRecorder();
        display.window.setCachedComponentImage(recorder);
        juce::Image screen = display.snapshot();
        const auto bounds = display.component.getLocalBounds();
        for (size_t index = 0; index < testCase.steps.size(); ++index)
        {
            const auto& step = testCase.steps[index];
            SCOPED_TRACE(juce::String(testCase.name) + " step " + juce::String((int) index));
            recorder->areas.clear();
            recorder->whole = false;
            display.component.setControlValue({}, ControlValue::normal(step.value));
            display.milliseconds += step.msBefore;
            shared.timerCallback();
            if (step.raceValue != none)
                display.component.setControlValue({}, ControlValue::normal(step.raceValue));
            if (recorder->whole)
                recorder->areas = bounds;
            juce::RectangleList<int> asked(recorder->areas);
            asked.clipTo(bounds);
            int pixels = 0;
            for (const auto& area : asked)
                pixels += area.getWidth() * area.getHeight();
            if (step.asks == whole)
                EXPECT_EQ(pixels, bounds.getWidth() * bounds.getHeight());
            else if (step.asks == small)
                EXPECT_LT(pixels, bounds.getWidth() * bounds.getHeight() / 4);
            {
                const auto context = PaintCache::createWindowContext(screen, {}, recorder->areas);
                juce::Graphics g(*context);
                g.fillAll(juce::Colours::black);
                display.component.paintEntireComponent(g, false);
            }
            if (step.raceValue == none)
                EXPECT_EQ(largestDifference(screen, display.snapshot()), 0);
        }
    }
}
} // namespace ormolay
