// The registered preset kinds: their ids and names, what the lists offer them for, and how their
// options travel from the editors into stored parameters and back.
#include "midi/FaderPresets.h"
#include "midi/JogPresets.h"
#include "midi/tests/MidiMapsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace
{
using midi::test::MapsWorld;

/** Every editor's values, by option index. */
std::vector<mapping::PresetKeyValues> kindEditorValues(midi::MidiMappingPreset& preset)
{
    std::vector<mapping::PresetKeyValues> values;
    for (int i = 0; i < preset.getNumOptions(); ++i)
    {
        // The entry is added before the editor writes into it, so an editor with nothing to write
        // still takes its place and positions stay equal to option indices.
        values.emplace_back();
        preset.getOrCreateOptionEditor(i)->writeValues(values.back());
    }
    return values;
}

/** Another value of the same kind for each key: logic values flipped, numbers moved (by the first
    of a few moves that the editor's range and step let through). */
void kindPerturb(midi::MidiMappingPreset& preset)
{
    // The first move leaves 0.5 where it is (0.5 * 0.5 + 0.25) and the second leaves 6, so a value
    // that one of them cannot shift is shifted by the other. The third lowers every number by 2.
    const std::function<double(double)> moves[] = { [](double v) { return v * 0.5 + 0.25; },
                                                    [](double v) { return v * 0.5 + 3.0; },
                                                    [](double v) { return v - 2.0; } };
    for (int i = 0; i < preset.getNumOptions(); ++i)
    {
        auto* editor = preset.getOrCreateOptionEditor(i);
        // The values before any move; each move starts from these and is judged against them.
        mapping::PresetKeyValues shown;
        editor->writeValues(shown);
        for (const auto& move : moves)
        {
            mapping::PresetKeyValues moved;
            for (const auto& [key, text] : shown)
            {
                // Switches flip whichever move is tried, so the moves matter only to numbers.
                if (text == "on" || text == "off")
                    moved[key] = text == "on" ? "off" : "on";
                else if (text.startsWith("SetNormal"))
                    moved[key] = text == "SetNormal" ? "SetNormalTakeOver" : "SetNormal";
                else
                {
                    // A value may hold several numbers parted by spaces, such as a range, and each
                    // is moved: the first move turns "1 127" into "0.75 63.75".
                    juce::StringArray numbers;
                    for (const auto& n : juce::StringArray::fromTokens(text, " ", ""))
                        numbers.add(juce::String(move(n.getDoubleValue())));
                    moved[key] = numbers.joinIntoString(" ");
                }
            }
            editor->readValues(moved);
            // The editor is asked what it now holds, because it may round or refuse what it was
            // given. One changed key is enough to stop; otherwise the next move is tried.
            mapping::PresetKeyValues now;
            editor->writeValues(now);
            if (now != shown)
                break;
        }
    }
}

/** The parameters the kind writes, stored as a "preset" element and read back. */
mapping::PresetParameters kindStoredAndRead(midi::MidiMappingPreset& preset)
{
    mapping::PresetParameters written;
    preset.fillParameters(written);
    juce::XmlElement element("preset");
    // The parent element takes ownership of the child and frees it.
    element.addChildElement(written.createXml());
    // A second object, so it holds only what came through the XML.
    mapping::PresetParameters read;
    EXPECT_TRUE(read.readXml(element));
    // The element built here has no name attribute, so the preset is set by hand.
    read.setPreset(&preset);
    return read;
}
} // namespace

TEST(MidiPresetKinds, TheCatalogueHoldsTheFortyFourKindsWithTheirIdsAndEachNameOnce)
{
    MapsWorld world;
    auto& catalogue = tarvelion_engine::getMidiPresetCatalogue();
    // The expectations below rely on this count, so the test stops if it is wrong.
    ASSERT_EQ(catalogue.getNumPresets(), 44);
    std::set<juce::String> names;
    std::vector<uint64_t> ids;
    for (int i = 0; i < catalogue.getNumPresets(); ++i)
    {
        names.insert(catalogue.getPreset(i)->getName());
        ids.push_back(catalogue.getPreset(i)->getId().getValue());
    }
    // The set drops repeated names, so 44 entries mean that no two kinds share one.
    EXPECT_EQ(names.size(), 44u);
    std::vector<uint64_t> expected;
    // Ids 26 to 33 are left out: 52 less 8 gives the 44 kinds. The vectors are compared in order,
    // so the kinds must also be registered by rising id.
    for (uint64_t id = 1; id <= 52; ++id)
        if (id < 26 || id > 33)
            expected.push_back(id);
    EXPECT_EQ(ids, expected);
    for (const auto& [name, id] :
         { std::pair { "Trigger", 1 }, std::pair { "Touch", 16 }, std::pair { "Polar Wheel", 34 },
           std::pair { "Modifier Toggler Button (as Note)", 52 }, std::pair { "Inc.-Dec. Normal Fader/Knob", 20 },
           std::pair { "Relative Integer Fader/Knob", 41 } })
    {
        SCOPED_TRACE(name);
        ASSERT_NE(catalogue.findPresetByName(name), nullptr);
        EXPECT_EQ(catalogue.findPresetByName(name)->getId().getValue(), static_cast<uint64_t>(id));
    }
    // Checks the class behind the id, which a lookup by name and id alone would not show.
    EXPECT_NE(dynamic_cast<midi::TouchTickJogPreset*>(catalogue.findPresetById(slyde::Id(16))), nullptr);
    EXPECT_EQ(catalogue.findPresetByName("Relative Normal Fader/Knob"), nullptr);

    // Defined, though: on the relative integer graph, with its three options.
    midi::RelativeFaderKnobPreset relative(slyde::Id(99));
    EXPECT_EQ(relative.getGraphDocument(),
              catalogue.findPresetByName("Relative Integer Fader/Knob")->getGraphDocument());
    EXPECT_EQ(relative.getNumOptions(), 3);
}

TEST(MidiPresetKinds, JogKindsAreListedForTheJogCategoryOnlyAndNeverForOneEvent)
{
    MapsWorld world;
    midi::MidiPresetListModel jog(world.centre(), midi::test::mapsKey(MapsWorld::platterAddress()));
    // Listing by category needs no event; the control's address alone decides what is offered.
    jog.listPresetsForCategory();
    EXPECT_TRUE(jog.isCategoryMode());
    std::vector<juce::String> listed;
    listed.reserve(static_cast<size_t>(jog.getNumRows()));
    for (int row = 0; row < jog.getNumRows(); ++row)
        listed.push_back(tarvelion_engine::getMidiPresetCatalogue().findPresetById(jog.getPresetId(row))->getName());
    EXPECT_EQ(listed, (std::vector<juce::String> { "Basic", "Bidirectional", "Position", "Touch", "Bidirectional Touch",
                                                   "Touch Alt.", "Touch Position" }));

    // A category is accepted only when it is spelled exactly so, upper and lower case included:
    // "CdJog" passes and "Cdjog" does not.
    auto* touch = tarvelion_engine::getMidiPresetCatalogue().findPresetByName("Touch Alt.");
    for (const char* category : { "CdJog", "ComboJog", "ScratchJog" })
        EXPECT_TRUE(touch->acceptsExtraEvent(category)) << category;
    for (const char* category : { "scratchjog", "SCRATCHJOG", "Cdjog", "", "Deck" })
        EXPECT_FALSE(touch->acceptsExtraEvent(category)) << category;
    EXPECT_EQ(touch->getNumExtraEvents(), 3);
    EXPECT_EQ(touch->getExtraEventName(2), "Move alt.");
    // Three events have the indices 0 to 2. The index past the end gives an empty name.
    EXPECT_EQ(touch->getExtraEventName(3), "");

    // No control of the program's kind carries a jog category, nor any event lists them.
    midi::MidiPresetListModel pad(world.centre(), midi::test::mapsKey(MapsWorld::pad(1, 1)));
    pad.listPresetsForCategory();
    EXPECT_FALSE(pad.isCategoryMode());
    EXPECT_EQ(pad.getNumRows(), 0);
    // The same platter that lists seven kinds by category lists none when asked by event.
    midi::MidiPresetListModel scratchByEvent(world.centre(), midi::test::mapsKey(MapsWorld::platterAddress()));
    scratchByEvent.listPresetsForEvent(midi::MidiEvent(juce::MidiMessage::programChange(1, 1), 0));
    EXPECT_EQ(scratchByEvent.getNumRows(), 0);
}

TEST(MidiPresetKinds, EveryKindsEditorValuesSurviveBeingWrittenStoredAndReadBack)
{
    MapsWorld world;
    auto& catalogue = tarvelion_engine::getMidiPresetCatalogue();
    int withOptions = 0;
    for (int i = 0; i < catalogue.getNumPresets(); ++i)
    {
        auto& preset = *catalogue.getPreset(i);
        SCOPED_TRACE(preset.getName());
        EXPECT_EQ(preset.createOptionEditor(preset.getNumOptions()), nullptr);
        if (preset.getNumOptions() == 0)
            continue;
        ++withOptions;
        // The catalogue is shared, so editors left over from another test are dropped first;
        // otherwise "fresh" could hold that test's values.
        preset.deleteOptionEditors();
        const auto fresh = kindEditorValues(preset);
        // Each state is kept twice, as the editors show it and as it reads back from XML. The
        // first is the expectation, the second the input.
        const auto freshStored = kindStoredAndRead(preset);

        kindPerturb(preset);
        const auto moved = kindEditorValues(preset);
        // Without a real change the round trip below would pass even if readOptions did nothing.
        EXPECT_NE(moved, fresh);
        const auto movedStored = kindStoredAndRead(preset);

        // The editors show the moved values at this point, so reading has to bring the fresh ones
        // back. The next read goes the other way.
        preset.readOptions(freshStored);
        EXPECT_EQ(kindEditorValues(preset), fresh);
        preset.readOptions(movedStored);
        EXPECT_EQ(kindEditorValues(preset), moved);
        // Leaves no moved values behind in the shared preset.
        preset.deleteOptionEditors();
    }
    // Guards the skip above: 44 kinds less the two without options.
    EXPECT_EQ(withOptions, 42); // all but "Trigger Note" and "Trigger"
}

TEST(MidiPresetKinds, EditorsAsMadeWriteTheirStartValues)
{
    MapsWorld world;
    auto& catalogue = tarvelion_engine::getMidiPresetCatalogue();
    // Drops any editors in use, makes all of them anew and only then collects, so the result is
    // what untouched editors write.
    const auto writtenFresh = [&](const char* name) {
        auto* preset = catalogue.findPresetByName(name);
        preset->deleteOptionEditors();
        for (int i = 0; i < preset->getNumOptions(); ++i)
            preset->getOrCreateOptionEditor(i);
        mapping::PresetParameters parameters;
        preset->fillParameters(parameters);
        return parameters.getValues();
    };
    using Values = mapping::PresetObjectValues;
    EXPECT_EQ(writtenFresh("Direct Normal Button"), (Values { { "action-0", { { "normal", "0.01" } } } }));
    // Two options that write to different objects end up side by side in one result.
    EXPECT_EQ(writtenFresh("Direct Integer Button (as Note)"),
              (Values { { "action-0", { { "integer", "1" } } }, { "dispatch", { { "interpretCCasNote", "on" } } } }));
    EXPECT_EQ(
        writtenFresh("Normal Dec. Button"),
        (Values { { "metronom", { { "Repeat Acceleration", "0.1" }, { "Repeat Time", "0" }, { "Start Time", "500" } } },
                  { "sub-normal", { { "on", "on" } } },
                  { "sub-normal-action", { { "normal", "1" } } },
                  { "use-polar", { { "on", "off" } } } }));
    // The two normal ranges meet without overlapping: forward ends at 0.496063, which is 63/127 to
    // six places, and backward begins at 0.503937, which is 64/127.
    EXPECT_EQ(writtenFresh("Inc.-Dec. Integer Fader/Knob"), (Values { { "map",
                                                                        { { "backwardIntegerRange", "-1 -64" },
                                                                          { "backwardNormalRange", "0.503937 1" },
                                                                          { "forwardIntegerRange", "1 64" },
                                                                          { "forwardNormalRange", "0 0.496063" } } },
                                                                      { "step", { { "factor", "1" } } } }));
    EXPECT_EQ(writtenFresh("Relative Integer Fader/Knob"),
              (Values { { "invert", { { "on", "off" } } },
                        { "sensitivity-gate", { { "flushValue", "1" }, { "gateValue", "0" } } } }));
    // A range is one string of two numbers, start first, so the backward one runs from -1 down to
    // -127.
    EXPECT_EQ(writtenFresh("Basic"), (Values { { "jog",
                                                 { { "Backward Tick Increment Range", "-1 -127" },
                                                   { "Backward Value Range", "0 16383" },
                                                   { "Built-in Period", "0" },
                                                   { "Forward Tick Increment Range", "1 127" },
                                                   { "Forward Value Range", "0 16383" },
                                                   { "Has Null Value", "off" },
                                                   { "Move till Stop", "on" },
                                                   { "Ms Per Turn", "1800" },
                                                   { "Sensitivity", "1" },
                                                   { "Ticks Per Turn", "300" } } },
                                               { "stop timer", { { "Repeat Time", "100" } } } }));

    // "Repeat Time" 0.5 is no whole repeat: the editor reads it as switched off.
    auto* trigger = catalogue.findPresetByName("Trigger Button");
    auto* repeat = dynamic_cast<mapping::AutoRepeatOptionEditor*>(trigger->getOrCreateOptionEditor(0));
    ASSERT_NE(repeat, nullptr);
    // Switched on with a valid time first, so that the change to off can be seen.
    repeat->readValues({ { "Repeat Time", "200" } });
    ASSERT_TRUE(repeat->getToggle().getState());
    mapping::PresetParameters half;
    half.setValues({ { "metronom", { { "Repeat Time", "0.5" } } } });
    trigger->readOptions(half);
    EXPECT_FALSE(repeat->getToggle().getState());

    // "Direct Fader/Knob" stored without "action-0" reads take-over on; "CENTER-VALUES" follows "CENTER".
    auto* fader = catalogue.findPresetByName("Direct Fader/Knob");
    // Starts from new editors, as the checks below depend on "CENTER" being off at first.
    fader->deleteOptionEditors();
    auto* takeOver = dynamic_cast<mapping::TakeOverOptionEditor*>(fader->getOrCreateOptionEditor(3));
    auto* center = dynamic_cast<mapping::LogicOptionEditor*>(fader->getOrCreateOptionEditor(1));
    auto* centerValues = fader->getOrCreateOptionEditor(2);
    // Both casts must succeed before the pointers are used; a null here means that the option at
    // that index is of another class.
    ASSERT_TRUE(takeOver != nullptr && center != nullptr);
    EXPECT_FALSE(centerValues->isEnabled());
    // Plain "SetNormal" turns take-over off, so the read of parameters without "action-0" has to
    // turn it on.
    takeOver->readValues({ { "action", "SetNormal" } });
    mapping::PresetParameters stored;
    stored.setValues({ { "dispatch", { { "useCenteredCCandPW", "on" }, { "centerCCandPWvalueRange", "60 68" } } } });
    fader->readOptions(stored);
    EXPECT_TRUE(takeOver->getToggle().getState());
    // The stored "useCenteredCCandPW" is "on", and reading it enables the dependent editor without
    // any click.
    EXPECT_TRUE(centerValues->isEnabled());
    center->getToggle().setState(false);
    // The handler is called directly after the toggle is set, so the check does not depend on how
    // the toggle notifies its listeners.
    center->parameterChanged(&center->getToggle());
    EXPECT_FALSE(centerValues->isEnabled());
    // The preset belongs to the shared catalogue, so the altered editors are not left for later
    // tests.
    fader->deleteOptionEditors();
}
