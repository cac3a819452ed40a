/*
 * Follows the options of a preset from stored values to a running graph. PresetParameters holds
 * texts by object and key and goes to and from XML, a preset's option editors fill and read it,
 * and PresetCircuit builds a graph from the preset's document and puts the texts into the ports of
 * the named objects. The circuit tests need a plug-in registered before a circuit is built, and
 * that registration is shared by all circuits. The XML test calls xmllint, so the output is judged
 * by a parser other than JUCE's.
 */
#include "mapping/core/OptionEditors.h"
#include "mapping/core/PresetParameters.h"
#include "mapping/tests/ChipGraphPlugin.h"
#include "mapping/tests/PresetTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using mapping::PresetCircuit;
using mapping::PresetKeyValues;
using mapping::PresetObjectValues;
using mapping::PresetParameters;
using mapping::test::TestPreset;

namespace
{
// The objects, and the keys of "dispatch", are listed out of alphabetical order, so sorted output
// cannot come from the order of insertion.
const PresetObjectValues exampleValues {
    { "invert", { { "on", "off" } } },
    { "dispatch", { { "useCenteredCCandPW", "on" }, { "centerCCandPWvalueRange", "64 64" } } },
    { "action-0", { { "action", "SetNormal" } } },
};

/** xmllint's answers to XPath expressions over the file, one line each. */
std::vector<std::string> presetXpath(const juce::File& file, const std::vector<std::string>& expressions)
{
    std::vector<std::string> answers;
    for (const auto& expression : expressions)
    {
        juce::ChildProcess xmllint;
        // If the tool cannot start, a single marker text is returned. It differs from the expected
        // list, so the comparison fails and prints the reason.
        if (!xmllint.start(juce::StringArray { "xmllint", "--xpath", expression.c_str(), file.getFullPathName() }))
            return { "<xmllint did not start>" };
        answers.push_back(xmllint.readAllProcessOutput().trim().toStdString());
    }
    return answers;
}

std::unique_ptr<juce::XmlElement> parsePresetXml(const char* text) { return juce::parseXML(juce::String(text)); }
} // namespace

TEST(PresetParameters, WritesOneParameterPerPairInObjectThenKeyOrder)
{
    TestPreset preset("Toggler Button", 7, {});
    PresetParameters parameters;
    parameters.setPreset(&preset);
    parameters.setValues(exampleValues);
    // An object may be held without any keys. It has no pair to write, so it gets lost on the way
    // through XML.
    parameters.setObjectValues("empty", {});

    const std::unique_ptr<juce::XmlElement> xml(parameters.createXml());
    // The process id keeps test runs that happen at the same time from writing to one file.
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("tarvelion-preset-parameters-" + juce::String(::getpid()) + ".xml");
    ASSERT_TRUE(xml->writeTo(file));
    std::vector<std::string> expressions;
    // XPath counts positions from 1.
    for (int i = 1; i <= 4; ++i)
    {
        const std::string p = "/parameters/parameter[" + std::to_string(i) + "]";
        expressions.push_back("concat(" + p + "/@object, '/', " + p + "/@key, '=', " + p + "/@value)");
    }
    expressions.push_back("concat(name(//parameter[1]/@*[1]), ' ', name(//parameter[1]/@*[2]), ' ', "
                          "name(//parameter[1]/@*[3]))");
    // Adds two counts to check both at once: four parameters, and no text or child elements inside
    // them. A fifth parameter or any content would raise the sum above 4.
    expressions.push_back("count(/parameters/*) + count(//parameter/node())");
    const std::vector<std::string> expected {
        "action-0/action=SetNormal",
        "dispatch/centerCCandPWvalueRange=64 64",
        "dispatch/useCenteredCCandPW=on",
        "invert/on=off",
        "object key value",
        "4",
    };
    EXPECT_EQ(presetXpath(file, expressions), expected) << "the object with no keys writes nothing";
    file.deleteFile();

    // readXml looks for the parameters as a child of the element it is given, so they are wrapped
    // first. The parent takes over the element from createXml, which is why no smart pointer holds
    // it here.
    juce::XmlElement preset1("preset");
    preset1.addChildElement(parameters.createXml());
    PresetParameters read;
    ASSERT_TRUE(read.readXml(preset1));
    // The preset is not part of the XML and has to be set separately after reading.
    read.setPreset(&preset);
    // Three, since the object without keys was not written.
    EXPECT_EQ(read.getNumObjects(), 3);
    EXPECT_EQ(read.getValues(), exampleValues);
    const std::unique_ptr<juce::XmlElement> empty(PresetParameters().createXml());
    EXPECT_EQ(empty->toString(juce::XmlElement::TextFormat().withoutHeader().singleLine()), "<parameters/>");
}

TEST(PresetParameters, ReadingAddsValuesAndKeepsTheLaterOfARepeatedPair)
{
    // Element names are matched without regard to case, and an element with another name is
    // skipped even if it carries the right attributes. A missing attribute is read as an empty
    // text instead of dropping the pair. "invert/on" appears twice, and its second value, "off",
    // is kept.
    const auto document = parsePresetXml(R"(<preset name="x"><other/><PARAMETERS>
        <parameter object="invert" key="on" value="on"/>
        <comment object="invert" key="skipped" value="1"/>
        <parameter object="invert" key="on" value="off"/>
        <Parameter object="dispatch" key="range"/>
        <parameter value="lonely"/>
      </PARAMETERS><parameters><parameter object="second" key="k" value="v"/></parameters></preset>)");
    PresetParameters parameters;
    parameters.setObjectValues("kept", { { "a", "b" } });
    ASSERT_TRUE(parameters.readXml(*document));
    const PresetObjectValues expected {
        { "", { { "", "lonely" } } },
        { "dispatch", { { "range", "" } } },
        { "invert", { { "on", "off" } } },
        { "kept", { { "a", "b" } } },
    };
    EXPECT_EQ(parameters.getValues(), expected) << "the first \"parameters\" child only, added to what was held";

    // A parameter directly below the preset does not count. Without the enclosing element, reading
    // returns false and the values held so far stay.
    const auto without = parsePresetXml(R"(<preset><parameter object="a" key="b" value="c"/></preset>)");
    EXPECT_FALSE(parameters.readXml(*without));
    EXPECT_EQ(parameters.getValues(), expected);
    // An enclosing element without content still counts as read.
    EXPECT_TRUE(parameters.readXml(*parsePresetXml("<preset><parameters/></preset>")));
}

TEST(PresetParameters, AnObjectKeepsItsFirstEntry)
{
    PresetParameters parameters;
    parameters.setObjectValues("invert", { { "on", "on" } });
    // The second call for the same object is ignored. This is the opposite of reading XML, where
    // the later value of a repeated pair wins.
    parameters.setObjectValues("invert", { { "on", "off" } });
    EXPECT_EQ(parameters.getObjectValues("invert"), (PresetKeyValues { { "on", "on" } }));
    EXPECT_TRUE(parameters.hasObjectValues("invert"));
    EXPECT_FALSE(parameters.hasObjectValues("dispatch"));
    // Asking for an unknown object gives an empty result and must not add an entry, as the count
    // after it shows.
    EXPECT_TRUE(parameters.getObjectValues("dispatch").empty());
    EXPECT_EQ(parameters.getNumObjects(), 1);

    // Feeds the object its own values, which must not be lost or doubled on the way.
    parameters.setValues(parameters.getValues());
    EXPECT_EQ(parameters.getNumObjects(), 1);
    EXPECT_FALSE(parameters.isAutoMidiOutSet());
    // Whether the flag was set is kept apart from its value, so setting it to false still counts
    // as set.
    parameters.setAutoMidiOut(false);
    EXPECT_TRUE(parameters.isAutoMidiOutSet());
    EXPECT_FALSE(parameters.getAutoMidiOut());
}

TEST(PresetParameters, EqualityComparesThePresetsTextsAndTheValuesButNotTheFlags)
{
    // The other presets each differ from this one in a single respect. The twin differs in the
    // fourth argument, which equality has to ignore. The last one differs by a blank inside its
    // document, so the texts are compared as written, not by their meaning as XML.
    TestPreset a("Toggler Button", 7, {}, false, "<graph/>");
    TestPreset twin("Toggler Button", 7, {}, true, "<graph/>");
    TestPreset otherName("Toggler button", 7, {}, false, "<graph/>");
    TestPreset otherId("Toggler Button", 8, {}, false, "<graph/>");
    TestPreset otherDocument("Toggler Button", 7, {}, false, "<graph />");

    // The flag is touched only on request, so the sets being compared can differ both in its value
    // and in whether it was set at all.
    const auto set = [](mapping::MappingPreset* preset, const PresetObjectValues& values, bool autoMidiOut) {
        PresetParameters parameters;
        parameters.setPreset(preset);
        parameters.setValues(values);
        if (autoMidiOut)
            parameters.setAutoMidiOut(true);
        return parameters;
    };
    const auto reference = set(&a, exampleValues, false);
    PresetObjectValues otherValue = exampleValues;
    otherValue["invert"]["on"] = "on";
    PresetObjectValues moreKeys = exampleValues;
    // The added key has an empty value, so a missing key and an empty one must not be treated as
    // equal.
    moreKeys["invert"]["extra"] = "";

    struct Case
    {
        const char* what;
        PresetParameters other;
        bool equal;
    };
    const Case cases[] {
        { "a distinct preset object with the same texts", set(&twin, exampleValues, true), true },
        { "only the Auto MIDI OUT flags differ", set(&a, exampleValues, true), true },
        { "preset name", set(&otherName, exampleValues, false), false },
        { "preset id", set(&otherId, exampleValues, false), false },
        { "graph document", set(&otherDocument, exampleValues, false), false },
        { "one value", set(&a, otherValue, false), false },
        { "one key more", set(&a, moreKeys, false), false },
        { "no values", set(&a, {}, false), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(reference == c.other, c.equal) << c.what;
}

TEST(MappingPreset, TheEditorListGrowsOnDemandAndOptionsAreWrittenOnceEditorsExist)
{
    // Has to come before the preset, so that the editors the preset creates are destroyed while
    // JUCE is still running.
    juce::ScopedJuceInitialiser_GUI gui;
    TestPreset preset("Toggler Button", 7,
                      { mapping::test::option<mapping::InvertOptionEditor>("invert"),
                        mapping::test::option<mapping::TakeOverOptionEditor>("action-0"),
                        mapping::test::option<mapping::InvertOptionEditor>("other") });

    PresetParameters parameters;
    // An entry from earlier use. Filling must remove it, which the count of 0 below confirms.
    parameters.setObjectValues("stale", { { "a", "b" } });
    preset.fillParameters(parameters);
    EXPECT_EQ(parameters.getPreset(), &preset);
    EXPECT_EQ(parameters.getNumObjects(), 0) << "options never shown write nothing";

    for (int i = 0; i < 3; ++i)
        ASSERT_NE(preset.getOrCreateOptionEditor(i), nullptr);
    EXPECT_EQ(preset.getOrCreateOptionEditor(1), preset.getOptionEditor(1)) << "created once";
    // Plain getOptionEditor answers null for an index outside the list and does not enlarge it.
    EXPECT_EQ(preset.getOptionEditor(5), nullptr);
    EXPECT_EQ(preset.getOptionEditor(-1), nullptr);
    EXPECT_EQ(preset.getOrCreateOptionEditor(-1), nullptr);
    EXPECT_EQ(preset.getNumOptionEditors(), 3);
    // Asking for index 5 enlarges the list from 3 to 6 places although no editor comes of it.
    // Places 3 to 5 stay null, and the next fill has to pass over them.
    EXPECT_EQ(preset.getOrCreateOptionEditor(5), nullptr) << "an index the preset does not know";
    EXPECT_EQ(preset.getNumOptionEditors(), 6);
    EXPECT_EQ(preset.getOptionEditor(3), nullptr);
    EXPECT_EQ(preset.getOptionEditor(4), nullptr);

    preset.fillParameters(parameters);
    const PresetObjectValues expected {
        { "action-0", { { "action", "SetNormalTakeOver" } } },
        { "invert", { { "on", "off" } } },
        { "other", { { "on", "off" } } },
    };
    EXPECT_EQ(parameters.getValues(), expected);

    PresetParameters stored;
    // There is no entry for "other", so its editor keeps the value it had.
    stored.setValues({ { "invert", { { "on", "on" } } }, { "action-0", { { "action", "SetNormal" } } } });
    preset.readOptions(stored);
    // The parameters still hold the earlier texts, and setting an object twice keeps the first
    // entry. The new texts can therefore show up only if filling starts from an empty set.
    preset.fillParameters(parameters);
    EXPECT_EQ(parameters.getObjectValues("invert").at("on"), "on");
    EXPECT_EQ(parameters.getObjectValues("action-0").at("action"), "SetNormal");
    EXPECT_EQ(parameters.getObjectValues("other").at("on"), "off");

    // The list shrinks back to length 0 instead of keeping null places.
    preset.deleteOptionEditors();
    EXPECT_EQ(preset.getNumOptionEditors(), 0);
    EXPECT_EQ(preset.getOptionEditor(0), nullptr);
}

namespace
{
// Two objects share the name "invert", so a lookup by name has a choice to make. The output of the
// first one leads to the input of "sink", which is where a value sent through the graph would
// arrive.
const char* const circuitDocument = R"(<graph plugin="mapped" name="circuit"><objects>
    <object id="1" name="invert" classname="LogicInvert"/>
    <object id="2" name="sink" classname="LogicFilter"/>
    <object id="3" name="invert" classname="LogicFilter"/>
  </objects><flow-connections>
    <connection id="1" source-object-id="1" source-name="output" destination-object-id="2" destination-name="input"/>
  </flow-connections></graph>)";

// The plug-in is registered for the whole process, not per circuit. Clearing it after each test
// keeps later tests from using a pointer to a destroyed plug-in.
class PresetCircuitTest : public testing::Test
{
protected:
    void SetUp() override { PresetCircuit::setGraphPlugin(&plugin); }
    void TearDown() override { PresetCircuit::setGraphPlugin(nullptr); }

    // Expects a circuit with a graph and the name of an object in it, because neither step of the
    // lookup is checked for null.
    static juce::String port(const PresetCircuit& circuit, const char* object, const char* name)
    {
        juce::String value;
        circuit.getGraph()->getObjectByName(object)->getPortValue(name, value);
        return value;
    }

    mapping::test::ChipGraphPlugin plugin;
    TestPreset preset { "Holder Button", 3, {}, false, circuitDocument };
};
} // namespace

TEST_F(PresetCircuitTest, BuildsTheGraphAndPutsTheValuesIntoThePortsWithoutSendingThemOn)
{
    PresetParameters parameters;
    parameters.setPreset(&preset);
    parameters.setAutoMidiOut(true);
    // Includes a port and an object that do not exist. They are passed over, and the entries after
    // them still take effect.
    parameters.setValues({ { "invert", { { "on", "off" }, { "input", "on" }, { "no such port", "on" } } },
                           { "ghost", { { "on", "off" } } },
                           { "sink", { { "on", "off" } } } });
    PresetCircuit circuit(parameters);
    ASSERT_NE(circuit.getGraph(), nullptr);
    EXPECT_EQ(circuit.getPreset(), &preset);
    EXPECT_TRUE(circuit.getParameters() == parameters);
    EXPECT_TRUE(circuit.getAutoMidiOut());
    EXPECT_EQ(circuit.getName(), "");
    EXPECT_EQ(circuit.getGraph()->getNumObjects(), 3);

    EXPECT_EQ(port(circuit, "invert", "on"), "off") << "the first object of that name";
    EXPECT_EQ(port(circuit, "invert", "input"), "on");
    EXPECT_EQ(port(circuit, "sink", "on"), "off");
    EXPECT_EQ(port(circuit, "sink", "input"), "off") << "the new inputs did not travel through the graph";
    juce::String second;
    // Reached by index, since a lookup by name stops at the first object called "invert".
    circuit.getGraph()->getObject(2)->getPortValue("on", second);
    EXPECT_EQ(second, "on") << "the second object named \"invert\" keeps its default";

    // Works on the graph that is already there. The values held by the circuit are replaced, not
    // merged, so "invert" and "ghost" are gone from them afterwards.
    circuit.applyParameters({ { "sink", { { "on", "on" } } } });
    EXPECT_EQ(port(circuit, "sink", "on"), "on");
    EXPECT_EQ(circuit.getValues(), (PresetObjectValues { { "sink", { { "on", "on" } } } }));
}

TEST_F(PresetCircuitTest, ACopyHasItsOwnGraphAndNoName)
{
    PresetParameters parameters;
    parameters.setPreset(&preset);
    parameters.setValues({ { "invert", { { "on", "off" } } } });
    PresetCircuit original(parameters);
    original.setName("key A");
    ASSERT_NE(original.getGraph(), nullptr);

    // A copy builds a graph of its own from the same preset and values, so this step needs the
    // plug-in as well.
    const PresetCircuit copy(original);
    ASSERT_NE(copy.getGraph(), nullptr);
    EXPECT_NE(copy.getGraph(), original.getGraph());
    // Comparing the graphs alone would not be enough: two graph objects could still lead to the
    // same engine object behind them.
    EXPECT_NE(copy.getGraph()->getObject(0)->getEngineObject(), original.getGraph()->getObject(0)->getEngineObject());
    // A count of 1 means that nothing else holds on to the copy's graph.
    EXPECT_EQ(copy.getGraph()->getReferenceCount(), 1);
    EXPECT_EQ(copy.getName(), "");
    EXPECT_EQ(copy.getValues(), parameters.getValues());
    EXPECT_EQ(port(copy, "invert", "on"), "off");

    // The original changes after the copy was made, and the copy's port has to keep the old value.
    original.applyParameters({ { "invert", { { "on", "on" } } } });
    EXPECT_EQ(port(copy, "invert", "on"), "off");
}

TEST_F(PresetCircuitTest, AnUnreadableDocumentLeavesNoGraphAndNoPreset)
{
    TestPreset notXml("Broken", 4, {}, false, R"(<graph plugin="mapped"><objects></graph>)");
    TestPreset notAGraph("Broken", 5, {}, false, "plain text");
    struct Case
    {
        const char* what;
        mapping::MappingPreset* preset;
        bool withPlugin;
    };
    // The first two cases fail because of their document. The third uses the readable one, so the
    // missing plug-in is the sole reason for its failure.
    const Case cases[] {
        { "not XML", &notXml, true },
        { "not a document", &notAGraph, true },
        { "no plug-in registered", &preset, false },
    };
    for (const auto& c : cases)
    {
        // Set anew in each round, because the registration would otherwise carry over from one
        // case to the next.
        PresetCircuit::setGraphPlugin(c.withPlugin ? &plugin : nullptr);
        PresetParameters parameters;
        parameters.setPreset(c.preset);
        parameters.setValues({ { "invert", { { "on", "off" } } } });
        parameters.setAutoMidiOut(true);
        const PresetCircuit circuit(parameters);
        EXPECT_EQ(circuit.getGraph(), nullptr) << c.what;
        EXPECT_EQ(circuit.getPreset(), nullptr) << c.what;
        // The parameters passed in had one object and the flag set. If no graph can be built, the
        // circuit drops these along with the preset instead of keeping half of its state.
        EXPECT_EQ(circuit.getNumObjects(), 0) << c.what;
        EXPECT_FALSE(circuit.isAutoMidiOutSet()) << c.what;
    }
}
