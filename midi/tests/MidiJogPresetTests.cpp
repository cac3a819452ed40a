// The jog presets on bytes injected at a loopback device: a platter's touch and movement into
// SetScratch commands, and the stop timer that ends a gesture.
#include "midi/tests/MidiPresetRoadSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using midi::test::MapsWorld;

const char* const jogAlias = "fam(Turntable)[0x1].Platter";
const juce::String jogTouchEvent = R"(<midi type="Note" parameter="0x30" channel="0x1" value="%"/>)";
const juce::String jogMoveEvent = R"(<midi type="CC" parameter="0x31" channel="0x1" value="%"/>)";

// Status 0x90 or 0x80 with a low nibble of 0 is channel 1, and the number is 0x30, so the bytes
// match jogTouchEvent. A release is a real note-off with velocity 0.
juce::MidiMessage jogTouch(bool on, double seconds)
{
    return midi::makeRawMidiMessage(3, on ? 0x90 : 0x80, 0x30, on ? 0x7f : 0, seconds);
}

// Controller 0x31 on channel 1, the one jogMoveEvent names; the value must be 0 to 127 to be a
// MIDI data byte.
juce::MidiMessage jogMove(int value, double seconds)
{
    return midi::makeRawMidiMessage(3, 0xb0, 0x31, (uint8_t) value, seconds);
}

/** "touch move position" of each SetScratch command: "T M +14.0625", "- - +0". */
juce::String jogText(const std::vector<control::ControlCommand>& commands)
{
    juce::StringArray texts;
    for (const auto& c : commands)
    {
        if (c.action.getKind() != control::ControlAction::setScratchKind)
        {
            // A command of another kind has no scratch record to read. The "?" keeps its place in
            // the text, so an unexpected command fails the comparison instead of vanishing.
            texts.add("?");
            continue;
        }
        const auto record = c.action.getParameterRef().getScratch();
        // A negative number brings its own sign; the others get a "+", so 0 reads "+0".
        texts.add(juce::String(record.touch ? "T" : "-") + (record.move ? " M " : " - ")
                  + (record.position >= 0 ? "+" : "") + juce::String(record.position));
    }
    return texts.joinIntoString("; ");
}

/** The "parameter" elements the kind writes with its editors showing the values. */
juce::String jogWritten(const char* name, const mapping::PresetObjectValues& shown = {})
{
    // Sends the shown values through the kind's option editors and back, so the result holds what
    // the kind itself would store. The preset comes from the shared catalogue: its editors are
    // deleted before and after, or values from one call would show up in the next.
    auto* preset = tarvelion_engine::getMidiPresetCatalogue().findPresetByName(name);
    preset->deleteOptionEditors();
    mapping::PresetParameters show;
    show.setValues(shown);
    preset->readOptions(show);
    mapping::PresetParameters written;
    preset->fillParameters(written);
    const std::unique_ptr<juce::XmlElement> element(written.createXml());
    juce::String text;
    // Joins the children only, without the root element, as map takes bare "parameter" elements.
    for (const auto* parameter : element->getChildIterator())
        text << parameter->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
    preset->deleteOptionEditors();
    return text;
}

using JogRoad = midi::test::PresetRoadTest;
} // namespace

TEST_F(JogRoad, ATouchedPlatterScratchesAndItsReleaseEndsTheMovement)
{
    // No stored jog values: the document's 1800 ms a turn of 128 ticks, forward on 65 to 127.
    ASSERT_TRUE(map(jogTouchEvent + jogMoveEvent, jogAlias, "Touch"));
    // One tick is 1800 / 128 = 14.0625 ms. The touch alone sends position 0. Positions add up over
    // the gesture: 1 tick forward and then 63 back make -62 x 14.0625 = -871.875.
    EXPECT_EQ(jogText(play({ jogTouch(true, 10.0), jogMove(65, 10.01) })), "T - +0; T M +14.0625");
    // 0 to 63 go backward: -64 + 63 x 1 / 63 = -63 ticks.
    EXPECT_EQ(jogText(play({ jogMove(1, 10.02) })), "T M -871.875");
    // The release clears both flags in one command and keeps the position reached.
    EXPECT_EQ(jogText(play({ jogTouch(false, 10.03) })), "- - -871.875");
    EXPECT_EQ(jogText(play({ jogMove(65, 10.04) })), ""); // untouched and resting

    // With "FREE SPIN?" the release leaves it moving until the stop timer, 100 ms after the last move.
    ASSERT_TRUE(map(jogTouchEvent + jogMoveEvent, jogAlias, "Touch",
                    jogWritten("Touch", { { "jog",
                                            { { "Move till Stop", "on" },
                                              { "Forward Value Range", "65 127" },
                                              { "Backward Value Range", "0 63" },
                                              { "Ticks Per Turn", "128" } } } })));
    auto* stopTimer = chipOf<mapping::Metronom>(MapsWorld::platterAddress(), "stop timer");
    ASSERT_NE(stopTimer, nullptr);
    // Ticks come from hand.tick(), so the test neither waits 100 ms nor depends on the clock. The
    // intervals record how the timer was started.
    midi::test::HandDrivenMetronom hand(*stopTimer);
    EXPECT_EQ(jogText(play({ jogTouch(true, 20.0), jogMove(65, 20.01), jogTouch(false, 20.02) })),
              "T - +0; T M +14.0625; - M +14.0625");
    EXPECT_EQ(hand.intervals, std::vector<double> { 100 });
    hand.tick();
    // out.commands now holds just what the tick sent: the movement ends where it stood, and the
    // touch was already off.
    EXPECT_EQ(jogText(out.commands), "- - +14.0625");
}

TEST_F(JogRoad, ATimerJogTouchesOnTheFirstMoveAndTheStopTimerEndsTheGesture)
{
    ASSERT_TRUE(map(jogMoveEvent, jogAlias, "Basic",
                    jogWritten("Basic", { { "jog",
                                            { { "Forward Value Range", "65 127" },
                                              { "Backward Value Range", "0 63" },
                                              { "Ticks Per Turn", "128" } } } })));
    auto* stopTimer = chipOf<mapping::Metronom>(MapsWorld::platterAddress(), "stop timer");
    ASSERT_NE(stopTimer, nullptr);
    // No touch event is mapped here, so two moves make three commands: the first one also sends a
    // touch at position 0. One tick forward and one back return to 0.
    midi::test::HandDrivenMetronom hand(*stopTimer);
    // Written ranges: 65 moves one tick forward, 0 one tick backward.
    EXPECT_EQ(jogText(play({ jogMove(65, 30.0), jogMove(0, 30.01) })), "T - +0; T M +14.0625; T M +0");
    hand.tick();
    EXPECT_EQ(jogText(out.commands), "T - +0; - - +0"); // "Stop" ends the movement, "Touch Off" the touch
}

TEST_F(JogRoad, ADocumentsTurnOfZeroTicksIsReadAsOneAndMovesByFinitePositions)
{
    // Zero ticks would mean dividing the turn's length by 0, and a "nan" would spread into each
    // product. The values are replaced as the document is read, so the table checked below already
    // holds usable ones.
    ASSERT_TRUE(map(jogTouchEvent + jogMoveEvent, jogAlias, "Touch",
                    R"(<parameter object="jog" key="Ticks Per Turn" value="0"/>)"
                    R"(<parameter object="stop timer" key="Repeat Time" value="-4"/>)"
                    R"(<parameter object="jog" key="Sensitivity" value="nan"/>)"));
    const auto stored = set.getTable().getParameters(midi::test::mapsKey(MapsWorld::platterAddress()), 0);
    EXPECT_EQ(stored.getObjectValues("jog").at("Ticks Per Turn"), "1");
    EXPECT_EQ(stored.getObjectValues("jog").at("Sensitivity"), "0.1");
    EXPECT_EQ(stored.getObjectValues("stop timer").at("Repeat Time"), "1");
    const auto sent = play({ jogTouch(true, 40.0), jogMove(65, 40.01) });
    ASSERT_EQ(sent.size(), 2u);
    const auto record = sent[1].action.getParameterRef().getScratch();
    EXPECT_TRUE(std::isfinite(record.position));
    EXPECT_TRUE(std::isfinite(record.speed));
    // One tick a turn makes a tick the full 1800 ms; value 65 is one tick forward, and the
    // sensitivity of 0.1 scales it to 180.
    EXPECT_DOUBLE_EQ(record.position, 0.1 * 1800.0);
}
