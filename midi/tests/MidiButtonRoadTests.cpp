// The button and trigger presets on bytes injected at a loopback device: what each sends on press,
// release and repeat, with the options their editors write.
#include "midi/tests/MidiPresetRoadSupport.h"

#include <gtest/gtest.h>

namespace
{
using midi::test::MapsWorld;
using midi::test::roadController;
using midi::test::roadNote;
using midi::test::roadNoteOff;

/** The "parameter" elements the kind writes from its editors after they show the values given. */
juce::String buttonWritten(const char* name, const mapping::PresetObjectValues& shown = {})
{
    auto* preset = tarvelion_engine::getMidiPresetCatalogue().findPresetByName(name);
    // An EXPECT followed by a return, because the ASSERT macros need a function returning void.
    // With an unknown name the caller gets empty parameters and the test is already marked as
    // failed.
    EXPECT_NE(preset, nullptr) << name;
    if (preset == nullptr)
        return {};
    // The editors are created on demand, and they must exist before values can be shown in them or
    // written from them.
    for (int i = 0; i < preset->getNumOptions(); ++i)
        preset->getOrCreateOptionEditor(i);
    mapping::PresetParameters show;
    show.setPreset(preset);
    show.setValues(shown);
    // With no values given the editors are left as they are, and the text below then holds what
    // they write unmoved.
    if (!shown.empty())
        preset->readOptions(show);
    // A second, empty parameter set receives the result, so the text holds what the editors wrote
    // and not simply the values passed in.
    mapping::PresetParameters written;
    preset->fillParameters(written);
    // createXml hands over a raw pointer that the caller must delete, hence the unique_ptr.
    const std::unique_ptr<juce::XmlElement> element(written.createXml());
    juce::String text;
    // The child elements are joined without their parent and without an XML header, so the result
    // can be passed on as the parameters of a mapping, in the same form as the literal parameter
    // strings used further down.
    for (const auto* parameter : element->getChildIterator())
        text << parameter->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return text;
}

using ButtonRoad = midi::test::PresetRoadTest;
} // namespace

TEST_F(ButtonRoad, EachButtonAndTriggerKindAnswersPressesAndReleasesAsItsOptionsSay)
{
    const auto note = midi::test::roadNoteEvent();
    const auto cc = midi::test::roadControllerEvent();
    // One target for each kind of value: the pad takes logic commands, the shift takes modifiers,
    // the counter integers, the volume normal values, the balance polar values and the launcher
    // triggers. A preset is paired with the target whose kind its command has.
    const char* pad = "fam(PadColumn1)[0x1].State";
    const char* shift = "mod(ShiftLogic)";
    const char* counter = "fam(Counter)[0x1].Amount";
    const char* volume = "fam(Mixer)[0x1].Volume";
    const char* balance = "fam(Panner)[0x1].Balance";
    const char* fire = "fam(Launcher)[0x1].Fire";
    const auto press = roadNote(127), release = roadNoteOff(), zeroVelocity = roadNote(0);
    struct Case
    {
        const char* what;
        juce::String event;
        const char* alias;
        const char* preset;
        // Left empty, the preset runs with its own defaults, as in "direct normal, editor
        // unmoved", which sends 1.0.
        juce::String parameters;
        std::vector<juce::MidiMessage> played;
        // The texts of all commands sent, in order and joined by "; ". An empty string means that
        // nothing may be sent.
        const char* sent;
    };
    // In the "as Note" case the controller values 1, 0, 127, 127, 0, 64, 0 mean press, release,
    // press, repeated press, release, press, release. The repeated 127 is silent, so three
    // SetInteger 5 remain. The modifier holder sends its value 3 on the press and 0 on the
    // release. The step buttons set "Repeat Time" to 0, so that the press sends one command and no
    // timer adds more. Buttons answer one edge of a key, while the trigger presets answer both
    // press and release, which is why theirs send two commands.
    const Case cases[] = {
        { "holder: two presses", note, pad, "Holder Button", {}, { press, press }, "SetLogic true; SetLogic true" },
        { "holder: velocity 0 releases",
          note,
          pad,
          "Holder Button",
          {},
          { press, zeroVelocity },
          "SetLogic true; SetLogic false" },
        { "holder: a release alone", note, pad, "Holder Button", {}, { release }, "SetLogic false" },
        { "toggler inverted: a release alone",
          note,
          pad,
          "Toggler Button",
          buttonWritten("Toggler Button", { { "invert", { { "on", "on" } } } }),
          { release },
          "" },
        { "toggler inverted",
          note,
          pad,
          "Toggler Button",
          buttonWritten("Toggler Button", { { "invert", { { "on", "on" } } } }),
          { press, press, release },
          "ToggleLogic" },
        { "modifier toggler inverted: a release alone",
          note,
          shift,
          "Modifier Toggler Button",
          buttonWritten("Modifier Toggler Button", { { "invert", { { "on", "on" } } } }),
          { release },
          "" },
        { "modifier toggler",
          note,
          shift,
          "Modifier Toggler Button",
          buttonWritten("Modifier Toggler Button",
                        { { "invert", { { "on", "off" } } }, { "action-0", { { "modifier", "2" } } } }),
          { press, release, press },
          "ToggleModifier 2; ToggleModifier 2" },
        { "modifier holder",
          note,
          shift,
          "Modifier Holder Button",
          buttonWritten("Modifier Holder Button",
                        { { "invert", { { "on", "off" } } }, { "modifier-value", { { "incoming", "3" } } } }),
          { press, release },
          "SetModifier 3; SetModifier 0" },
        { "direct integer as note: 1, 127 and 64 press, 0 releases",
          cc,
          counter,
          "Direct Integer Button (as Note)",
          buttonWritten("Direct Integer Button (as Note)", { { "action-0", { { "integer", "5" } } } }),
          { roadController(1), roadController(0), roadController(127), roadController(127), roadController(0),
            roadController(64), roadController(0) },
          "SetInteger 5; SetInteger 5; SetInteger 5" },
        { "direct integer ignores controllers",
          cc,
          counter,
          "Direct Integer Button",
          buttonWritten("Direct Integer Button", { { "action-0", { { "integer", "5" } } } }),
          { roadController(1), roadController(0), roadController(127) },
          "" },
        { "direct integer",
          note,
          counter,
          "Direct Integer Button",
          buttonWritten("Direct Integer Button", { { "action-0", { { "integer", "-7" } } } }),
          { press, press, release },
          "SetInteger -7" },
        { "direct normal, editor unmoved", note, volume, "Direct Normal Button", {}, { press }, "SetNormal 1.000000" },
        { "direct modifier",
          note,
          shift,
          "Direct Modifier Button",
          buttonWritten("Direct Modifier Button", { { "action-0", { { "modifier", "4" } } } }),
          { press, release },
          "SetModifier 4" },
        { "normal dec.",
          note,
          volume,
          "Normal Dec. Button",
          buttonWritten("Normal Dec. Button", { { "sub-normal-action", { { "normal", "0.25" } } },
                                                { "metronom", { { "Repeat Time", "0" } } } }),
          { press, release },
          "SubNormal 0.250000" },
        { "polar inc.-dec.",
          note,
          balance,
          "Polar Inc.-Dec. Button",
          buttonWritten("Polar Inc.-Dec. Button",
                        { { "polar-action", { { "polar", "-0.5" } } }, { "metronom", { { "Repeat Time", "0" } } } }),
          { press, release },
          "AddPolar -0.500000" },
        { "trigger button", note, fire, "Trigger Button", {}, { press, press, release }, "Trigger" },
        // Trigger presets: every note message, none for a controller, and only program changes for "Trigger".
        { "direct integer trigger",
          note,
          counter,
          "Direct Integer Trigger",
          {},
          { press, release },
          "SetInteger 1; SetInteger 1" },
        { "inc.-dec. integer trigger",
          note,
          counter,
          "Inc.-Dec. Integer Trigger",
          buttonWritten("Inc.-Dec. Integer Trigger", { { "action-0", { { "integer", "3" } } } }),
          { press, release },
          "AddInteger 3; AddInteger 3" },
        { "normal inc. trigger",
          note,
          volume,
          "Normal Inc. Trigger",
          buttonWritten("Normal Inc. Trigger", { { "add-normal-action", { { "normal", "0.5" } } } }),
          { press, release },
          "AddNormal 0.500000; AddNormal 0.500000" },
        { "normal dec. trigger",
          note,
          volume,
          "Normal Dec. Trigger",
          buttonWritten("Normal Dec. Trigger", { { "sub-normal-action", { { "normal", "0.5" } } } }),
          { press, release },
          "SubNormal 0.500000; SubNormal 0.500000" },
        { "polar inc.-dec. trigger",
          note,
          balance,
          "Polar Inc.-Dec. Trigger",
          buttonWritten("Polar Inc.-Dec. Trigger", { { "polar-action", { { "polar", "0.25" } } } }),
          { press, release },
          "AddPolar 0.250000; AddPolar 0.250000" },
        { "trigger note", note, fire, "Trigger Note", {}, { press, press, zeroVelocity }, "Trigger; Trigger; Trigger" },
        { "trigger note ignores controllers",
          cc,
          fire,
          "Trigger Note",
          {},
          { roadController(127), roadController(0) },
          "" },
        { "direct integer trigger ignores controllers",
          cc,
          counter,
          "Direct Integer Trigger",
          {},
          { roadController(127), roadController(0) },
          "" },
        { "trigger",
          R"(<midi type="PG" parameter="0x38" channel="0x1" value="%"/>)",
          fire,
          "Trigger",
          {},
          { midi::test::roadProgram(), midi::test::roadProgram() },
          "Trigger; Trigger" },
        { "trigger ignores notes", note, fire, "Trigger", {}, { press, release }, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case maps anew on the same fixture. A mapping that cannot be made ends the test
        // here, since playing into it would say nothing about the preset.
        ASSERT_TRUE(map(c.event, c.alias, c.preset, c.parameters));
        // A wrong text is reported and the loop goes on, so one run shows every failing case under
        // its trace name.
        EXPECT_EQ(midi::test::roadText(play(c.played)), c.sent);
    }
}

TEST_F(ButtonRoad, ADecrementAtZeroLeavesTheNormalValueAtZero)
{
    // A step of 0.3 with no repeat time, so the two presses below give exactly two decrements.
    ASSERT_TRUE(map(midi::test::roadNoteEvent(), "fam(Mixer)[0x1].Volume", "Normal Dec. Button",
                    buttonWritten("Normal Dec. Button", { { "sub-normal-action", { { "normal", "0.3" } } },
                                                          { "metronom", { { "Repeat Time", "0" } } } })));
    auto value = control::ControlValue::normal(0.0);
    const auto sent = play({ roadNote(127), roadNoteOff(), roadNote(127), roadNoteOff() });
    // Must hold before the value is checked: with no commands at all the value would stay at 0.0
    // and the last expectation would pass for the wrong reason.
    ASSERT_EQ(sent.size(), 2u);
    // The commands carry a relative step, and the limit shows when they are applied. Two steps of
    // 0.3 from 0.0 would reach -0.6 without it. Because the value is held at the limit, the exact
    // comparison with 0.0 is sound.
    for (const auto& command : sent)
        command.action.applyTo(value);
    EXPECT_EQ(value.getNormal(), 0.0);
}

TEST_F(ButtonRoad, RepeatsComeAtTheIntervalsTheMetronomeArmsAndEndWithTheRelease)
{
    // The parameters for the last case come from the editor itself rather than from literals, so
    // the intervals expected there also check what the editor writes when it is switched on.
    mapping::AutoRepeatOptionEditor switchedOn;
    switchedOn.getToggle().setState(true);
    // The change is reported by hand, so the editor has taken in the new toggle state before its
    // values are read.
    switchedOn.parameterChanged(&switchedOn.getToggle());
    mapping::PresetKeyValues repeat;
    switchedOn.writeValues(repeat);
    // Turns the editor's key and value pairs into parameter elements for the object "metronom",
    // the name under which the chip is looked up below.
    juce::String repeatParameters;
    for (const auto& [key, value] : repeat)
        repeatParameters << "<parameter object=\"metronom\" key=\"" << key << "\" value=\"" << value << "\"/>";

    struct Case
    {
        const char* what;
        const char* alias;
        const char* preset;
        juce::String parameters;
        // The first entry is the delay armed by the press, and each further one is armed by a
        // tick. For the trigger button the press arms 1000, and four ticks then arm 10, 5, 2 and
        // 1.
        std::vector<double> intervals;
        const char* sent; // by the press and each of the repeats
    };
    // The shrinking lists follow from their own previous entry. Halving gives 50, 25, 12, 6, 3, 2,
    // 1, where 12.5 goes to 12 and 1.5 to 2. With auto-repeat on, each entry is the one before
    // divided by 1.1 and rounded: 100, 91, 83, 75 and so on down to 5, where it stays, as 5 / 1.1
    // is about 4.5 and rounds to 5 again. The integer and modifier buttons keep a steady 12.
    // Presets without a given step still send their command, with an amount of 0.
    const Case cases[] = {
        { "trigger button", "fam(Launcher)[0x1].Fire", "Trigger Button", {}, { 1000, 10, 5, 2, 1 }, "Trigger" },
        { "step",
          "fam(Mixer)[0x1].Volume",
          "Normal Inc. Button",
          {},
          { 50, 50, 25, 12, 6, 3, 2, 1 },
          "AddNormal 0.000000" },
        { "integer repeat", "fam(Counter)[0x1].Amount", "Inc.-Dec. Button", {}, { 1000, 12, 12, 12 }, "AddInteger 0" },
        { "modifier repeat",
          "mod(ShiftLogic)",
          "Inc.-Dec. Modifier Button",
          R"(<parameter object="action-0" key="modifier" value="-3"/>)",
          { 1000, 12, 12 },
          "SetModifier -3" },
        { "auto-repeat switched on",
          "fam(Launcher)[0x1].Fire",
          "Trigger Button",
          repeatParameters,
          { 500, 100, 91, 83, 75, 68, 62, 56, 51, 46, 42, 38, 35, 32, 29, 26, 24,
            22,  20,  18, 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  5,  5 },
          "Trigger" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(map(midi::test::roadNoteEvent(), c.alias, c.preset, c.parameters));
        control::ControlAddress address;
        // The chip is looked up by address, so the alias has to be resolved first.
        ASSERT_TRUE(world.aliases().translate(c.alias, address));
        auto* metronom = chipOf<mapping::Metronom>(address, "metronom");
        ASSERT_NE(metronom, nullptr);
        // Attached after the mapping exists and before the press, so that it records the first
        // delay too. From here the repeats come from tick and not from elapsed time, which keeps
        // the list of intervals exact. It goes out of scope with the iteration, before the next
        // case maps again.
        midi::test::HandDrivenMetronom hand(*metronom);

        EXPECT_EQ(midi::test::roadText(play({ roadNote(127) })), c.sent);
        // One less than the intervals, because the first was armed by the press. The 34 entries of
        // the auto-repeat case therefore need 33 ticks.
        const auto repeats = static_cast<int>(c.intervals.size()) - 1;
        hand.tick(repeats);
        EXPECT_EQ(hand.intervals, c.intervals);
        // The ticks run outside play, so their commands are read from the receiver directly. The
        // size check below also proves that the command of the press is no longer among them.
        std::vector<control::ControlCommand> repeated(out.commands);
        ASSERT_EQ(repeated.size(), static_cast<size_t>(repeats));
        for (const auto& command : repeated)
            EXPECT_EQ(midi::test::roadCommandText(command), c.sent);

        // The release stops the repeats.
        EXPECT_EQ(midi::test::roadText(play({ roadNoteOff() })), "");
        // Silence on release is not enough, as a timer still running would send again later.
        EXPECT_FALSE(metronom->isTimerRunning());
    }
}

TEST_F(ButtonRoad, WithoutRepeatTimeAPressStartsNoRepeatAndAReleaseInTheFirstDelayStopsIt)
{
    // The editor as made (switched off) writes "Repeat Time" 0.
    ASSERT_TRUE(map(midi::test::roadNoteEvent(), "fam(Launcher)[0x1].Fire", "Trigger Button",
                    R"(<parameter object="metronom" key="Repeat Time" value="0"/>)"
                    R"(<parameter object="metronom" key="Start Time" value="500"/>)"));
    {
        // The inner scope ends the hand-driven helper before the second call of map puts another
        // mapping in place.
        auto* metronom = chipOf<mapping::Metronom>(MapsWorld::launcherAddress(), "metronom");
        ASSERT_NE(metronom, nullptr);
        midi::test::HandDrivenMetronom hand(*metronom);
        EXPECT_EQ(midi::test::roadText(play({ roadNote(127) })), "Trigger");
        // With a repeat time of 0 the press still triggers once but arms nothing, not even the
        // start time of 500.
        EXPECT_TRUE(hand.intervals.empty());
        EXPECT_FALSE(metronom->isTimerRunning());
    }

    // Mapped again without parameters, which brings back the default first delay of 1000.
    ASSERT_TRUE(map(midi::test::roadNoteEvent(), "fam(Launcher)[0x1].Fire", "Trigger Button"));
    auto* metronom = chipOf<mapping::Metronom>(MapsWorld::launcherAddress(), "metronom");
    ASSERT_NE(metronom, nullptr);
    midi::test::HandDrivenMetronom early(*metronom);
    // Press and release are played with no tick between them, so the one Trigger comes from the
    // press.
    EXPECT_EQ(midi::test::roadText(play({ roadNote(127), roadNoteOff() })), "Trigger");
    EXPECT_EQ(early.intervals, std::vector<double> { 1000 }); // armed, then stopped in the first delay
    EXPECT_FALSE(metronom->isTimerRunning());
}
