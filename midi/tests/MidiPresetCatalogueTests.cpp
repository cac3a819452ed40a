/*
 * Checks how presets are looked up by id and name, and which of them a list model offers for a
 * control and an event. The first tests fill catalogues of their own, so their registrations stay
 * apart from the program's; the last two go through a MapsWorld and the program's catalogue. There
 * a preset is one shared object that keeps its option editors between calls. Values are therefore
 * written through the model or the preset and then read back from the same preset with
 * fillParameters.
 */
#include "mapping/tests/PresetTestSupport.h"
#include "midi/tests/MidiMapsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using midi::MidiMappingPreset;
using midi::test::MapsStandInPreset;
using midi::test::MapsWorld;

MidiMappingPreset* catalogueStandIn(const char* name, uint64_t id) { return new MapsStandInPreset(name, id, {}, 1, 2); }
} // namespace

TEST(MidiPresetCatalogue, FindsByIdAndNameAndTheFirstRegistrationKeepsEachKey)
{
    midi::MidiPresetCatalogue catalogue;
    auto* first = catalogueStandIn("Holder Button", 3);
    auto* sameName = catalogueStandIn("Holder Button", 7);
    auto* sameId = catalogueStandIn("Other", 3);
    auto* unnamed = catalogueStandIn("", 0);
    // addPreset returns the index the preset got in the list, and a preset with a clashing key
    // gets one too.
    EXPECT_EQ(catalogue.addPreset(first), 0);
    EXPECT_EQ(catalogue.addPreset(sameName), 1);
    EXPECT_EQ(catalogue.addPreset(sameId), 2);
    EXPECT_EQ(catalogue.addPreset(unnamed), 3);

    EXPECT_EQ(catalogue.getNumPresets(), 4); // the list takes duplicates
    EXPECT_EQ(catalogue.findPresetByName("Holder Button"), first);
    EXPECT_EQ(catalogue.findPresetById(slyde::Id(3)), first);
    EXPECT_EQ(catalogue.findPresetById(slyde::Id(7)), sameName);
    EXPECT_EQ(catalogue.findPresetByName("Other"), sameId);
    EXPECT_EQ(catalogue.findPresetByName(""), nullptr);
    EXPECT_EQ(catalogue.findPresetById(slyde::Id()), nullptr);
    EXPECT_EQ(catalogue.findPresetByName("Relative Normal Fader/Knob"), nullptr);
    // With four presets the valid indices are 0 to 3. One below and one past the end both give
    // null.
    EXPECT_EQ(catalogue.getPreset(-1), nullptr);
    EXPECT_EQ(catalogue.getPreset(4), nullptr);
    EXPECT_EQ(catalogue.getPreset(3), unnamed);
}

TEST(MidiPresetCatalogue, HolderAndTogglerButtonsAreRegisteredWithTheirIdsAndOneInvertOption)
{
    // Declared before the catalogue because locals are destroyed in reverse order: JUCE stays
    // initialised until the catalogue is gone.
    juce::ScopedJuceInitialiser_GUI gui;
    midi::MidiPresetCatalogue catalogue;
    midi::registerMidiPresets(catalogue);
    for (const auto& [name, id] : { std::pair { "Holder Button", 3u }, std::pair { "Toggler Button", 4u } })
    {
        SCOPED_TRACE(name);
        auto* preset = catalogue.findPresetByName(name);
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(preset->getId().getValue(), id);
        EXPECT_EQ(catalogue.findPresetById(slyde::Id(id)), preset);
        EXPECT_EQ(preset->getInputKind(), MidiMappingPreset::noteInput);
        EXPECT_EQ(preset->getActionKind(), 2);
        EXPECT_EQ(preset->getNumOptions(), 1);
        // An index equal to the number of options is already out of range and gives null, not an
        // editor.
        EXPECT_EQ(preset->createOptionEditor(1), nullptr);

        // The editor writes the switch "invert"; reading parameters puts their value back.
        auto* editor = preset->getOrCreateOptionEditor(0);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getTitle(), "INVERT");
        mapping::PresetParameters parameters;
        preset->fillParameters(parameters);
        // The outer key is the object, the inner "on" is the name of its parameter and "off" is
        // the value, so this reads as not inverted.
        EXPECT_EQ(parameters.getValues(), (mapping::PresetObjectValues { { "invert", { { "on", "off" } } } }));
        mapping::PresetParameters inverted;
        inverted.setValues({ { "invert", { { "on", "on" } } } });
        preset->readOptions(inverted);
        // The parameters still hold "off" from the first fill, so this also shows that a second
        // fill replaces the earlier value.
        preset->fillParameters(parameters);
        EXPECT_EQ(parameters.getObjectValues("invert").at("on"), "on");

        // The two graphs are also found by their resource names.
        int size = -1;
        // The length comes back through size and is used for the conversion below, so the text
        // need not end in a zero byte.
        const auto* document = midi::getPresetGraphResource(id == 3 ? "HolderButton.xml" : "TogglerButton.xml", size);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(juce::String::fromUTF8(document, size), preset->getGraphDocument());
    }
    // Starting at -1 proves that the 0 checked below was written by the failed lookup.
    int size = -1;
    EXPECT_EQ(midi::getPresetGraphResource("Missing.xml", size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST(MidiPresetCatalogue, AutoMidiOutFollowsTheSupportedFlagAndItsDefault)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // A preset outside any catalogue, so the flags set here cannot reach other tests.
    midi::HolderButtonPreset holder(slyde::Id(3));
    EXPECT_FALSE(holder.supportsAutoMidiOut());

    // The first argument says whether the control supports Auto MIDI OUT, the second is the value
    // the editor starts from.
    holder.setAutoMidiOutState(true, true);
    EXPECT_TRUE(holder.supportsAutoMidiOut());
    auto* editor = holder.getAutoMidiOutOptionEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getTitle(), "Auto MIDI OUT");
    mapping::PresetParameters parameters;
    // Applying writes two things: that the flag has been set at all, and its value.
    holder.applyAutoMidiOut(parameters);
    EXPECT_TRUE(parameters.isAutoMidiOutSet());
    EXPECT_TRUE(parameters.getAutoMidiOut());

    holder.setAutoMidiOutState(true, false); // the editor shows the new default at once
    holder.applyAutoMidiOut(parameters);
    EXPECT_FALSE(parameters.getAutoMidiOut());

    // Not supported (the control is no output): the parameters are left alone.
    holder.setAutoMidiOutState(false, true);
    // A new object is needed here, as the one above already counts as set and could not show that
    // nothing was written.
    mapping::PresetParameters untouched;
    holder.applyAutoMidiOut(untouched);
    EXPECT_FALSE(untouched.isAutoMidiOutSet());
}

TEST(MidiPresetCatalogue, ListsThePresetsThatSuitTheControlAndTheEvent)
{
    MapsWorld world;
    // One row of the table: a label for failures, the control, the event, and the names expected
    // in list order. An empty list means that no preset suits the pair.
    struct Case
    {
        const char* what;
        control::ControlAddress address;
        midi::MidiEvent event;
        std::vector<juce::String> listed;
    };
    // Control and event decide together. The same pad gets button presets for a note and fader
    // presets for a controller, while a controller on the fader gets a different pair.
    const Case cases[] = {
        { "note on a logic pad",
          MapsWorld::pad(1, 1),
          midi::test::mapsNote(0x38, 127),
          { "Holder Button", "Toggler Button" } },
        { "note off counts as a note",
          MapsWorld::pad(1, 1),
          midi::test::mapsNote(0x38, 0),
          { "Holder Button", "Toggler Button" } },
        { "controller on a logic pad",
          MapsWorld::pad(1, 1),
          midi::test::mapsController(7, 10),
          { "Logic Fader/Knob", "Holder Fader/Knob", "Toggler Fader/Knob" } },
        { "controller on a fader",
          MapsWorld::faderAddress(),
          midi::test::mapsController(7, 10),
          { "Direct Fader/Knob", "Inc.-Dec. Normal Fader/Knob" } },
        { "note on an integer control",
          control::ControlAddress(control::test::SessionStandIn::sessionFamily, 1, 1),
          midi::test::mapsNote(1, 1),
          { "Inc.-Dec. Button", "Direct Integer Button", "Inc.-Dec. Integer Trigger", "Direct Integer Trigger" } },
        { "program change on a trigger control",
          control::ControlAddress(control::Channel<control::App>(control::test::SessionStandIn::preferencesCommand)),
          midi::MidiEvent(juce::MidiMessage::programChange(1, 5), midi::MidiEvent::single),
          { "Trigger" } },
        { "note on a logic modifier",
          MapsWorld::shiftAddress(),
          midi::test::mapsNote(1, 1),
          { "Holder Button", "Toggler Button" } },
        { "note on a real control", control::ControlAddress(41, 1, 1), midi::test::mapsNote(1, 1), {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case has its own model, so no rows or selection carry over from the case before.
        midi::MidiPresetListModel model(world.centre(), midi::test::mapsKey(c.address));
        model.listPresetsForEvent(c.event);
        std::vector<juce::String> listed;
        // The model gives only ids by row; the names come from the program's catalogue.
        for (int row = 0; row < model.getNumRows(); ++row)
            listed.push_back(
                tarvelion_engine::getMidiPresetCatalogue().findPresetById(model.getPresetId(row))->getName());
        EXPECT_EQ(listed, c.listed);
        // Listing also selects a preset at once, unless the list came out empty.
        EXPECT_EQ(model.getSelectedPreset() != nullptr, !c.listed.empty());
    }
}

TEST(MidiPresetCatalogue, SetMappingShowsTheMappingsOptionsAndOffersAutoMidiOutOnlyForAnOutputControl)
{
    MapsWorld world;
    auto* holder = tarvelion_engine::getMidiPresetCatalogue().findPresetByName("Holder Button");
    holder->getOrCreateOptionEditor(0); // as the options panel made it
    // The shared preset goes through both passes, first for a control without output and then for
    // one with it, so the second pass has to turn the support on again.
    for (const bool output : { false, true })
    {
        SCOPED_TRACE(output);
        auto record = midi::test::mapsRecord(midi::test::mapsNote(0x38, 127),
                                             output ? MapsWorld::pad(1, 1) : MapsWorld::inputOnlyAddress());
        // Turned off so that the value read at the end can be told from a default of "on".
        record.setFeedback(false);
        midi::MidiPresetListModel model(world.centre(), record);
        EXPECT_EQ(model.isControlOutput(), output);
        auto parameters = MapsWorld::preset("Holder Button", { { "invert", "on", "on" } });
        mapping::test::PresetNotificationCounter heard;
        // Added after the model is built, so only notifications from setMapping onwards are
        // counted.
        model.addListener(&heard);
        model.setMapping(record, parameters);
        EXPECT_EQ(model.getSelectedPreset(), holder);
        EXPECT_GE(heard.changes, 1); // announced even when the selection stays
        EXPECT_EQ(holder->supportsAutoMidiOut(), output);
        // Starts empty, so the "on" below can only have come from the editor and not from the
        // parameters passed in.
        mapping::PresetParameters written;
        holder->fillParameters(written);
        EXPECT_EQ(written.getObjectValues("invert").at("on"), "on"); // read into the shared editor
        // Called for its effect, so that the editor is there before applyAutoMidiOut; the result
        // is not needed.
        holder->getAutoMidiOutOptionEditor();
        holder->applyAutoMidiOut(written);
        EXPECT_EQ(written.isAutoMidiOutSet(), output);
        EXPECT_FALSE(written.getAutoMidiOut()); // the mapping's own flag, not the default "on"
        // The counter is declared after the model and so destroyed before it; left registered, the
        // model would hold a dangling listener.
        model.removeListener(&heard);
    }
}
