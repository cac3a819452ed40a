/*
 * Checks when the metronome and the countdown chips arm, fire, re-arm and stop. Most tests replace
 * the chip's clock with a variable and call the timer callback themselves, so waits are exact and
 * no real time passes. Pin logs record what leaves the chips, and the timer's interval shows what
 * they have armed. The last test instead uses the real clock and message loop, because there the
 * framework decides when callbacks come.
 */
#include "mapping/core/TimingChips.h"
#include "mapping/tests/ChipTestSupport.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using mapping::test::PinLog;
using mapping::test::send;

namespace
{
// Keeps JUCE initialised during a test, since its timers need the message manager.
class TimingChips : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

/** A metronome on a hand-driven clock, with logs of its fires and of "Current Repeat Time". */
struct DrivenMetronom
{
    DrivenMetronom()
    {
        // The lambda reads now through this, so a DrivenMetronom must stay where it was built and
        // not be copied or moved.
        chip.setClock([this] { return now; });
        fires.listenTo(chip.getOutputPin("Trigger"));
        intervals.listenTo(chip.getOutputPin("Current Repeat Time"));
    }

    /** Moves the clock by the armed interval and delivers the timer's callback. */
    void tick()
    {
        // The interval is read before the callback, which may arm a different one. The clock moves
        // first, so the chip finds its wait fully elapsed.
        now += chip.getTimerInterval();
        chip.timerCallback();
    }

    double now = 5000.0;
    mapping::Metronom chip;
    PinLog fires;
    PinLog intervals;
};
} // namespace

TEST_F(TimingChips, MetronomIntervalsShrinkByTheAcceleration)
{
    struct Case
    {
        const char* startTime;
        const char* repeatTime;
        const char* acceleration;
        int ticks;
        std::vector<std::string> intervals;
    };
    // The intervals hold one entry more than the ticks, because "Start" logs the first wait and
    // each tick logs the next. In the first case the start wait of 1000 is followed by 10, and
    // acceleration 1 then halves it: 5, 2, 1, staying at 1 instead of reaching 0. With start time
    // 0 the first wait is the repeat time.
    const Case cases[] = {
        { "1000", "10", "1", 5, { "1000", "10", "5", "2", "1", "1" } },
        { "0", "100", "0", 3, { "100", "100", "100", "100" } },
        { "0", "100", "-1", 2, { "100", "100", "100" } }, // no division by zero: the interval is kept
        { "0", "100", "-3", 2, { "100", "100", "100" } },
        { "0", "0.3", "0", 0, {} },             // the first delay rounds to 0: it stays stopped
        { "1000", "0", "1", 0, {} },            // "Repeat Time" 0 disables "Start"
        { "2.5", "3.5", "0", 1, { "2", "4" } }, // halves round to even
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("start ") + c.startTime + ", repeat " + c.repeatTime + ", acceleration "
                     + c.acceleration);
        // A new chip per case keeps parameters and logs from leaking into the next one.
        DrivenMetronom metronom;
        send(metronom.chip, "Start Time", c.startTime);
        send(metronom.chip, "Repeat Time", c.repeatTime);
        send(metronom.chip, "Repeat Acceleration", c.acceleration);
        send(metronom.chip, "Start", "");
        for (int i = 0; i < c.ticks; ++i)
        {
            // Ticking a stopped chip would deliver a callback that its timer would not have sent,
            // so the case ends here instead.
            ASSERT_TRUE(metronom.chip.isTimerRunning());
            metronom.tick();
        }
        EXPECT_EQ(metronom.intervals.values, c.intervals);
        // The end of the start wait fires too, so the fires equal the ticks.
        EXPECT_EQ(static_cast<int>(metronom.fires.values.size()), c.ticks);
        // Once started, the metronome keeps running until something stops it; an empty list marks
        // a case that never started.
        EXPECT_EQ(metronom.chip.isTimerRunning(), !c.intervals.empty());
        if (!c.intervals.empty())
            EXPECT_EQ(std::to_string(metronom.chip.getTimerInterval()), c.intervals.back());
    }
}

TEST_F(TimingChips, MetronomWiredToItsOwnStopFiresOncePerStart)
{
    DrivenMetronom metronom;
    // The stop arrives while the chip is still handling its own timer callback, so the chip must
    // not re-arm itself after sending the trigger.
    ASSERT_TRUE(metronom.chip.getOutputPin("Trigger")->connect(metronom.chip.getInputPin("Stop")));
    send(metronom.chip, "Repeat Time", "100");
    send(metronom.chip, "Start Time", "250");
    for (int start = 1; start <= 2; ++start)
    {
        send(metronom.chip, "Start", "");
        // After 40 of 250 ms a second start arms the full 250 again, not the remaining 210.
        metronom.now += 40.0;
        send(metronom.chip, "Start", ""); // a new event restarts the wait
        EXPECT_EQ(metronom.chip.getTimerInterval(), 250);
        metronom.tick();
        // The log is shared by both rounds, so the total equals the round number.
        EXPECT_EQ(static_cast<int>(metronom.fires.values.size()), start);
        EXPECT_FALSE(metronom.chip.isTimerRunning());
    }
}

TEST_F(TimingChips, AnEarlyMetronomCallbackReArmsForTheRest)
{
    DrivenMetronom metronom;
    send(metronom.chip, "Repeat Time", "100");
    send(metronom.chip, "Start", "");

    // The wait began at 5000 and is due at 5100. At 5093.6 there are 6.4 ms left, so the chip arms
    // 6, fires nothing and logs no new interval.
    metronom.now += 93.6;
    metronom.chip.timerCallback();
    EXPECT_TRUE(metronom.fires.values.empty());
    EXPECT_EQ(metronom.chip.getTimerInterval(), 6) << "the rest, truncated to whole milliseconds";
    EXPECT_EQ(metronom.intervals.values, (std::vector<std::string> { "100" }));

    metronom.now += 5.6; // 0.8 ms early: on time
    metronom.chip.timerCallback();
    EXPECT_EQ(metronom.fires.values.size(), 1u);
    // After the fire the chip arms a whole repeat time, not the shortened rest.
    EXPECT_EQ(metronom.chip.getTimerInterval(), 100);
}

TEST_F(TimingChips, MetronomRepeatTimeIsEchoedAtOnce)
{
    DrivenMetronom metronom;
    PinLog echo(metronom.chip.getOutputPin("Repeat Time Out"));
    send(metronom.chip, "Repeat Time", "100");
    send(metronom.chip, "Start", "");
    // Sent while a wait of 100 is running: the echo comes out immediately, but 40 is only armed
    // after the next tick.
    send(metronom.chip, "Repeat Time", "40");
    EXPECT_EQ(echo.values, (std::vector<std::string> { "100", "40" }));
    EXPECT_EQ(metronom.chip.getTimerInterval(), 100) << "the running interval is kept";
    metronom.tick();
    EXPECT_EQ(metronom.chip.getTimerInterval(), 40);
    send(metronom.chip, "Stop", "");
    EXPECT_FALSE(metronom.chip.isTimerRunning());
}

TEST_F(TimingChips, CountdownStartsOnlyWithAPositiveTimeOut)
{
    for (const char* timeOut : { "0", "-5" })
    {
        mapping::Countdown countdown;
        send(countdown, "TimeOut", timeOut);
        send(countdown, "Start", "");
        EXPECT_FALSE(countdown.isTimerRunning()) << timeOut;
    }
    mapping::Countdown countdown;
    double now = 5000.0;
    countdown.setClock([&now] { return now; });
    PinLog fires(countdown.getOutputPin("Trigger"));
    // No "TimeOut" was sent to this chip, so the 2000 below is its default.
    send(countdown, "Start", "");
    EXPECT_EQ(countdown.getTimerInterval(), 2000);
    now += 2000.0;
    countdown.timerCallback();
    EXPECT_EQ(fires.values.size(), 1u);
    EXPECT_FALSE(countdown.isTimerRunning()) << "one fire per start";
}

TEST_F(TimingChips, AnEarlyCountdownCallbackReArmsForTheRest)
{
    mapping::Countdown countdown;
    double now = 5000.0;
    countdown.setClock([&now] { return now; });
    PinLog fires(countdown.getOutputPin("Trigger"));
    send(countdown, "TimeOut", "200");
    send(countdown, "Start", "");
    // The restart comes at 5150 and the callback at 5210. Only 60 of the 200 ms have passed since
    // the restart, so 140 remain, and the wait is due at 5350.
    now += 150.0;
    send(countdown, "Start", ""); // the wait begins again here

    // The framework's timer thread counts a re-armed wait from its own last cycle, so the callback may
    // come well before the full wait since the restart.
    now += 60.0;
    countdown.timerCallback();
    EXPECT_TRUE(fires.values.empty());
    EXPECT_EQ(countdown.getTimerInterval(), 140) << "the rest since the restart";

    now += 139.2; // 0.8 ms early: on time
    countdown.timerCallback();
    EXPECT_EQ(fires.values.size(), 1u);
    EXPECT_FALSE(countdown.isTimerRunning()) << "one fire per start";
}

TEST_F(TimingChips, ARestartedTimingChipFiresOnceAndNeverEarlyOnTheMessageLoop)
{
    constexpr int wait = 200;
    struct FireClock : mapping::ChipPinListener
    {
        void pinTraversed(const mapping::ChipPin*) override
        {
            // The restart below is stamped with the same millisecond counter, so the two can be
            // subtracted.
            times.push_back(juce::Time::getMillisecondCounterHiRes());
        }
        std::vector<double> times;
    };
    // Both makers return a configured but stopped chip, so the loop below can treat the two kinds
    // alike.
    const auto countdown = [] {
        auto* chip = new mapping::Countdown();
        send(*chip, "TimeOut", juce::String(wait));
        return core::Ref<mapping::Chip>(chip);
    };
    const auto oneShotMetronom = [] { // wired to its own "Stop"
        auto* chip = new mapping::Metronom();
        // A metronome would go on repeating; stopping itself makes it fire once, as the check for
        // a single fire requires.
        chip->getOutputPin("Trigger")->connect(chip->getInputPin("Stop"));
        send(*chip, "Repeat Time", juce::String(wait));
        return core::Ref<mapping::Chip>(chip);
    };
    const std::pair<const char*, std::function<core::Ref<mapping::Chip>()>> chips[] = {
        { "Countdown", countdown },
        { "Metronom", oneShotMetronom },
    };
    for (const auto& [name, make] : chips)
    {
        SCOPED_TRACE(name);
        const auto chip = make();
        FireClock fireClock;
        chip->getOutputPin("Trigger")->addListener(&fireClock);

        send(*chip, "Start", "");
        // Restarting after 150 of 200 ms moves the due time to about 350. A chip that ignored the
        // restart would fire only about 50 ms after it.
        tarvelion::test::pump(wait * 3 / 4);
        const double restart = juce::Time::getMillisecondCounterHiRes();
        send(*chip, "Start", "");
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !fireClock.times.empty(); }, 5000));
        // Another half wait gives a stray second fire time to appear before the fires are counted.
        tarvelion::test::pump(wait / 2);

        ASSERT_EQ(fireClock.times.size(), 1u);
        // Without the restart it would fire a quarter of the wait after it; the framework's timer may
        // call back early, the chip waits out the rest (to within 1 ms).
        EXPECT_GE(fireClock.times.front() - restart, wait - 1.0) << "the wait began again at the restart";
        // fireClock is declared after chip and is destroyed first, so the pin must not keep its
        // address.
        chip->getOutputPin("Trigger")->removeListener(&fireClock);
    }
}
