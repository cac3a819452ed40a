// The jog handler chips on their own: touch, movement by ticks and by wrapping positions, the time
// base and the pitch bend's end.
#include "midi/chips/JogHandlers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** A handler with its commits counted and its outputs read back. */
template <typename Handler>
struct JogProbe : mapping::ChipPinListener
{
    JogProbe() { handler->getOutputPin("Commit")->addListener(this); }
    ~JogProbe() override { handler->getOutputPin("Commit")->removeListener(this); }
    void pinTraversed(const mapping::ChipPin*) override { ++commits; }

    double number(const char* output) const
    {
        return static_cast<mapping::DoublePin*>(handler->getOutputPin(output))->getValue();
    }
    bool logic(const char* output) const
    {
        return static_cast<mapping::LogicPin*>(handler->getOutputPin(output))->getValue();
    }
    void set(const char* input, const juce::String& text)
    {
        handler->getInputPin(input)->setValueFromString(text, false);
    }
    /** A controller value at the time (s) into the movement pin. */
    void turn(int value, double seconds, const char* pin = "Midi", int fourteenBitsKind = midi::MidiEvent::single)
    {
        auto message = juce::MidiMessage::controllerEvent(1, 0x10, value & 0x7f);
        if (fourteenBitsKind == midi::MidiEvent::pair)
        {
            const midi::MidiEvent msb(juce::MidiMessage::controllerEvent(1, 0x10, (value >> 7) & 0x7f));
            message = juce::MidiMessage::controllerEvent(1, 0x30, value & 0x7f);
            message.setTimeStamp(seconds);
            static_cast<midi::MidiEventPin*>(handler->getInputPin(pin))->pushEvent(midi::MidiEvent(message, msb));
            return;
        }
        message.setTimeStamp(seconds);
        static_cast<midi::MidiEventPin*>(handler->getInputPin(pin))
            ->pushEvent(midi::MidiEvent(message, fourteenBitsKind));
    }
    void touchOn(double ms)
    {
        static_cast<mapping::DoublePin*>(handler->getInputPin("Touch On TimeStamp"))->setValue(ms);
    }
    void trigger(const char* input) { static_cast<mapping::TriggerPin*>(handler->getInputPin(input))->trigger(); }

    core::Ref<Handler> handler { new Handler() };
    int commits = 0;
};
} // namespace

TEST(MidiJogHandler, TicksMoveByTheirRangesAndTheTurnsLength)
{
    struct Case
    {
        int value;
        double moved;
    };
    // "Ms Per Turn" 1800, "Ticks Per Turn" 128: one tick is 14.0625 ms.
    const Case cases[] = { { 65, 14.0625 }, { 127, 63 * 14.0625 }, { 0, -900.0 }, { 63, -14.0625 }, { 64, 0.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        JogProbe<midi::JogHandlerTick> jog;
        jog.set("Ms Per Turn", "1800");
        jog.touchOn(500.0);
        ASSERT_EQ(jog.commits, 1);
        EXPECT_TRUE(jog.logic("Touch"));
        jog.turn(c.value, 0.52);
        EXPECT_EQ(jog.commits, 2); // a value in no range still commits
        EXPECT_DOUBLE_EQ(jog.number("Position"), c.moved);
        EXPECT_DOUBLE_EQ(jog.number("Velocity"), c.moved / 20.0); // 20 ms since the touch
        EXPECT_TRUE(jog.logic("Move"));
        EXPECT_TRUE(jog.logic("Use Position"));
        EXPECT_DOUBLE_EQ(jog.number("TimeStamp"), 520.0);
    }

    // Forward and backward inputs use their range without asking which one holds the value; the
    // null value moves nothing.
    JogProbe<midi::JogHandlerTick> jog;
    jog.touchOn(1.0);
    jog.turn(65, 0.0, "Midi Backward"); // -64 + 63 x 65 / 63 on the backward ranges: +1 tick
    EXPECT_DOUBLE_EQ(jog.number("Position"), 10.0 / 128.0);
    jog.set("Has Null Value", "on");
    const double before = jog.number("Position");
    jog.turn(64, 0.1);
    EXPECT_DOUBLE_EQ(jog.number("Position"), before);
}

TEST(MidiJogHandler, ATicksPerTurnOfZeroOrLessMovesByTheDefaultsInstead)
{
    for (const char* ticks : { "0", "-5" })
    {
        SCOPED_TRACE(ticks);
        JogProbe<midi::JogHandlerTick> jog;
        jog.set("Ticks Per Turn", ticks);
        jog.set("Ms Per Turn", "0");
        jog.touchOn(1.0);
        jog.turn(65, 0.5);
        EXPECT_TRUE(std::isfinite(jog.number("Position")));
        EXPECT_DOUBLE_EQ(jog.number("Position"), 10.0 / 128.0);
    }
    JogProbe<midi::JogHandlerPosition> position;
    position.set("Ms Per Tick", "0");
    position.touchOn(1.0);
    position.turn(5, 0.5);
    EXPECT_DOUBLE_EQ(position.number("Position"), 5.0);
}

TEST(MidiJogHandler, PositionsMoveByTheirDifferenceAndAReversalByALargeJumpWraps)
{
    struct Case
    {
        const char* name;
        std::vector<int> values;
        int kind;
        double lastMove;
    };
    const Case cases[] = {
        { "forward wrap", { 120, 125, 2 }, midi::MidiEvent::single, 5 },
        { "small reversal", { 60, 65, 62 }, midi::MidiEvent::single, -3 },
        { "jump onward", { 60, 65, 120 }, midi::MidiEvent::single, 55 },
        { "first from 0", { 100 }, midi::MidiEvent::single, 100 },
        { "14-bit backward wrap", { 200, 100, 16300 }, midi::MidiEvent::pair, -184 },
        { "14-bit jump onward", { 100, 200, 16300 }, midi::MidiEvent::pair, 16100 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        JogProbe<midi::JogHandlerPosition> jog;
        jog.touchOn(1.0);
        double before = 0.0;
        for (size_t i = 0; i < c.values.size(); ++i)
        {
            before = jog.number("Position");
            jog.turn(c.values[i], 0.01 * static_cast<double>(i + 1), "Midi", c.kind);
        }
        EXPECT_DOUBLE_EQ(jog.number("Position") - before, c.lastMove);
    }

    // The most-significant half alone is no movement; forward and backward inputs move nothing.
    JogProbe<midi::JogHandlerPosition> jog;
    jog.touchOn(1.0);
    jog.turn(20, 0.01, "Midi", midi::MidiEvent::mostSignificantOnly);
    EXPECT_EQ(jog.commits, 1);
    jog.turn(20, 0.02, "Midi Forward");
    EXPECT_EQ(jog.commits, 2);
    EXPECT_DOUBLE_EQ(jog.number("Position"), 0.0);
    jog.turn(20, 0.03);
    EXPECT_DOUBLE_EQ(jog.number("Position"), 20.0);
}

TEST(MidiJogHandler, TouchReleaseAndStopEachCommitOnceAndOnlyWhenTheyChangeSomething)
{
    JogProbe<midi::JogHandlerTick> jog;
    jog.touchOn(0.0);         // no time
    jog.trigger("Touch Off"); // not touched
    jog.turn(65, 0.1);        // untouched and resting: nothing
    EXPECT_EQ(jog.commits, 0);

    jog.touchOn(100.0);
    jog.touchOn(150.0); // already touched
    EXPECT_EQ(jog.commits, 1);
    jog.turn(65, 0.1); // the same time as the touch: the period
    EXPECT_DOUBLE_EQ(jog.number("Velocity"), (10.0 / 128.0) / 10.0);
    jog.set("Move till Stop", "on");
    jog.trigger("Touch Off");
    EXPECT_EQ(jog.commits, 3);
    EXPECT_FALSE(jog.logic("Touch"));
    EXPECT_TRUE(jog.logic("Move")); // free spin: moving until "Stop"
    jog.turn(65, 0.2);              // still moving: this moves, untouched
    EXPECT_EQ(jog.commits, 4);
    EXPECT_FALSE(jog.logic("Touch"));
    jog.trigger("Stop");
    EXPECT_EQ(jog.commits, 5);
    EXPECT_FALSE(jog.logic("Move"));

    // A touch-on while resting starts from 0; "Sensitivity" 0 or below counts as 1.
    jog.set("Sensitivity", "-2");
    jog.touchOn(300.0);
    EXPECT_DOUBLE_EQ(jog.number("Position"), 0.0);
    jog.turn(66, 0.31);
    EXPECT_DOUBLE_EQ(jog.number("Position"), 2 * 10.0 / 128.0);
    jog.set("Sensitivity", "2");
    jog.turn(66, 0.32);
    EXPECT_DOUBLE_EQ(jog.number("Position"), 6 * 10.0 / 128.0);
}

TEST(MidiJogHandler, AnUntouchedTurnBendsThePitchUntilTheTimerEndsIt)
{
    juce::ScopedJuceInitialiser_GUI gui; // the timer's message thread
    JogProbe<midi::JogHandlerTick> jog;
    jog.set("Pitch Bend when No Touch", "on");
    jog.turn(65, 1.0);
    jog.turn(66, 1.005);
    EXPECT_EQ(jog.commits, 2);
    EXPECT_TRUE(jog.logic("Should PitchBend"));
    EXPECT_TRUE(jog.logic("Touch"));
    EXPECT_TRUE(jog.handler->isTimerRunning());

    jog.handler->timerCallback(); // 20 ms after the last event
    EXPECT_EQ(jog.commits, 3);
    EXPECT_FALSE(jog.logic("Should PitchBend"));
    EXPECT_FALSE(jog.logic("Touch"));
    jog.handler->timerCallback();
    EXPECT_EQ(jog.commits, 3);

    // Touched, the movement scratches instead.
    jog.touchOn(2000.0);
    jog.turn(65, 2.01);
    EXPECT_FALSE(jog.logic("Should PitchBend"));
    EXPECT_TRUE(jog.logic("Touch"));
}
