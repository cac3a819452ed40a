/*
 * Drives the mapped plug-in through its engine, document reader and holder, and compares what
 * comes back with plain strings and vectors. The helpers at the top copy the plug-in's lists and
 * nullable texts into such values, so an expectation is one comparison and a failure prints
 * readable text. One plug-in serves the whole suite, while a new engine is made for each test, so
 * ids can be used again from one test to the next. The holder's own test stays outside the fixture
 * because it deletes and remakes the singleton that the fixture relies on.
 */
#include "mapping/MappedEngine.h"
#include "mapping/PluginHolder.h"
#include "mapping/core/GraphXmlReader.h"
#include "mapping/core/ValueTransforms.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using graph_plugin::PortDescription;

// Keeps the order of the plug-in's list, since callers use the position: object ids are derived
// from it, and one test checks that it is sorted.
std::vector<std::string> mappedClassNames(graph_plugin::GraphPlugin& plugin)
{
    std::vector<std::string> names;
    const auto* list = plugin.getObjectClassNames();
    for (int i = 0; i < graph_plugin::getNumClassNames(list); ++i)
        names.emplace_back(graph_plugin::getClassNameAt(list, i));
    return names;
}

/** "in Command enum[Note,Note OFF]", "out output logic": one line per port description, in order. */
std::vector<std::string> mappedDescribedPorts(graph_plugin::GraphEngine& engine, const slyde::Id& id)
{
    // Indexed by port->kind below, so the order has to follow the numeric values of
    // PortDescription's kinds. A kind inserted among them there would shift the labels here.
    static const char* const kinds[] = { "trigger", "logic", "enum", "value", "custom" };
    std::vector<std::string> lines;
    // For an id without an object the count is zero and the result is an empty vector, as the
    // check with id 9 expects.
    const auto* list = engine.getPortDescriptions(id);
    for (int i = 0; i < graph_plugin::getNumPortDescriptions(list); ++i)
    {
        const auto* port = graph_plugin::getPortDescription(list, i);
        std::string line = std::string(port->direction == PortDescription::input ? "in " : "out ")
                           + port->name.toStdString() + " " + kinds[port->kind];
        if (port->kind == PortDescription::enumeration)
            line += "[" + port->items.joinIntoString(",").toStdString() + "]";
        lines.push_back(line);
    }
    return lines;
}

/** What describePorts must say of a pin, from its class. */
std::string mappedExpectedPortKind(mapping::ChipPin* pin)
{
    // Works out the kind from the pin's C++ class, independently of the engine, so that
    // describePorts is not compared with its own answer. A dynamic_cast also accepts derived
    // classes, so a subclass of TriggerPin counts as a trigger.
    if (dynamic_cast<mapping::TriggerPin*>(pin) != nullptr)
        return "trigger";
    if (dynamic_cast<mapping::LogicPin*>(pin) != nullptr)
        return "logic";
    if (const auto* enumeration = dynamic_cast<mapping::EnumPin*>(pin))
    {
        juce::StringArray items;
        for (int i = 0; i < enumeration->getNumItems(); ++i)
            items.add(enumeration->getItem(i));
        return "enum[" + items.joinIntoString(",").toStdString() + "]";
    }
    // Pins of other classes count as values. MidiEventFilter's "incoming", which carries MIDI
    // events and not a number, is expected as "value" too, and "custom" is never expected.
    return "value";
}

// Gives null for an id without an object, so callers that dereference the result first assert that
// the object was created. The cast is unchecked and relies on the engine handing out a
// mapping::Chip.
mapping::Chip* mappedEngineChip(graph_plugin::GraphEngine& engine, uint64_t id)
{
    return static_cast<mapping::Chip*>(engine.getEngineObject(slyde::Id(id)));
}

// Turns a null answer into "<null>", which keeps an unknown port apart from a port with empty
// text. Building a std::string from a null pointer would be undefined behaviour.
std::string mappedPortValue(graph_plugin::GraphEngine& engine, uint64_t id, const char* port)
{
    const char* text = engine.getPortValue(slyde::Id(id), port);
    return text != nullptr ? text : "<null>";
}

// The engine's start-up step, for as long as the tests stand in for it: the plug-in comes from the
// holder with the program's folder, and the holder goes at the end.
class MappedPlugin : public ::testing::Test
{
protected:
    // Runs once, before the first test. The tests share this plug-in, so a class registered in it
    // by one of them would upset the count of 72 in another; the test that needs a marker class
    // gets its plug-in from a holder of its own.
    static void SetUpTestSuite()
    {
        plugin = mapped::PluginHolder::getInstance()->getPlugin(
            juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory());
    }
    static void TearDownTestSuite()
    {
        // By now the last fixture object is gone and its engine with it, so no engine outlives the
        // plug-in that made it.
        mapped::PluginHolder::deleteInstance();
        plugin = nullptr;
    }

    void SetUp() override { engine.reset(static_cast<mapped::Engine*>(plugin->createEngine())); }

    bool create(const char* className, uint64_t id) { return engine->createObject(className, slyde::Id(id)); }

    // Declared before engine, so it is destroyed after it: members go in reverse order, and the
    // engine is torn down while JUCE is still initialised.
    juce::ScopedJuceInitialiser_GUI gui;
    static inline mapped::Plugin* plugin = nullptr;
    std::unique_ptr<mapped::Engine> engine;
};

// Reads the expected names out of the registration source itself, so a class added there without
// updating the count fails here.
TEST_F(MappedPlugin, ListsTheRegisteredNamesInCodePointOrder)
{
    const auto names = mappedClassNames(*plugin);
    // The names of the registration table, sorted by python3 (code-point order).
    const std::string source =
        juce::File(TARVELION_SOURCE_DIR).getChildFile("mapping/MappedPlugin.cpp").getFullPathName().toStdString();
    // The script finds calls of the form registerWrapper<X>("Y") and takes Y. A registration laid
    // out differently, with a space after the bracket for example, would not match and the count
    // would be short. The raw strings need the py delimiter because the pattern itself contains a
    // bracket followed by a quote.
    const std::string sorted = tarvelion::test::runAndRead(
        R"py(python3 -c 'import re, sys; print("\n".join(sorted(re.findall(r"registerWrapper<\w+>\(\"(\w+)\"\)", )py"
        R"py(open(sys.argv[1]).read()))))' ')py"
        + source + "'");
    // Python's print ends with a newline; trimming it keeps the end of the output from counting as
    // one more name.
    juce::StringArray expected;
    expected.addLines(juce::String(sorted).trimEnd());
    // The sizes are asserted, not just expected, because the loop below indexes both lists up to
    // 71.
    ASSERT_EQ(expected.size(), 72);
    ASSERT_EQ(static_cast<int>(names.size()), 72);
    EXPECT_EQ(plugin->getNumObjectClasses(), 72);
    for (int i = 0; i < 72; ++i)
        EXPECT_EQ(names[static_cast<size_t>(i)], expected[i].toStdString()) << i;
    // Three names spelled out by hand, which hold without the script's result.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string> { "ActionTrigger", "CommandSink", "CommandSource" }));
    EXPECT_STREQ(plugin->getName(), "mapped");
    EXPECT_FALSE(plugin->isExtension());
}

TEST_F(MappedPlugin, AnUnknownClassIsRefusedAndADocumentLoadsWithoutIt)
{
    // A refused class leaves the id unused: id 1 still answers null and can then be given to a
    // LogicInvert.
    EXPECT_FALSE(create("JogHandlerSpeed", 1));
    EXPECT_EQ(engine->getEngineObject(slyde::Id(1)), nullptr);
    ASSERT_TRUE(create("LogicInvert", 1));
    EXPECT_NE(dynamic_cast<mapping::LogicInvert*>(mappedEngineChip(*engine, 1)), nullptr);

    graph::SingleGraphPluginFactory factory(plugin);
    graph::GraphXmlReader reader(&factory);
    // Object 1 has the unknown class and connection 3 starts from it. Reading still succeeds, but
    // leaves out the object, its port value and the connection, so only object 2 remains.
    ASSERT_TRUE(reader.read(juce::String(
        "<graph plugin='mapped' name='g'><objects>"
        "<object id='1' name='jog' classname='JogHandlerSpeed'><port name='Sensitivity' value='2'/></object>"
        "<object id='2' name='invert' classname='LogicInvert'><port name='on' value='on'/></object>"
        "</objects><flow-connections><connection id='3' source-object-id='1' source-name='Velocity' "
        "destination-object-id='2' destination-name='input'/></flow-connections></graph>")));
    const auto graph = reader.getGraph();
    // Asserted because object 0 is fetched next. The index counts loaded objects and is not the
    // id: the object with id 2 is at index 0.
    ASSERT_EQ(graph->getNumObjects(), 1);
    EXPECT_EQ(graph->getObject(0)->getName(), "invert");
    EXPECT_EQ(graph->getNumFlowConnections(), 0);
    juce::String on;
    EXPECT_TRUE(graph->getObject(0)->getPortValue("on", on));
    EXPECT_EQ(on, "on");
}

// A round trip: texts taken from new objects go into a document, the document is read into a
// second engine, and the texts and port descriptions there are compared with the first ones.
TEST_F(MappedPlugin, EveryClassReadsFromADocumentWithItsDefaultTexts)
{
    // The document: one object per class, each input port written with the text it holds when new.
    const auto names = mappedClassNames(*plugin);
    juce::XmlElement root("graph");
    root.setAttribute("plugin", "mapped");
    root.setAttribute("name", "Every class");
    auto* objects = root.createNewChildElement("objects");
    // Entry i belongs to names[i] and is filled in the same loop that writes the document, so the
    // two cannot drift apart.
    std::vector<std::vector<std::pair<std::string, std::string>>> defaults;
    for (size_t i = 0; i < names.size(); ++i)
    {
        // The name at index i gets id i + 1, in the fixture's engine, in the document and again in
        // the loaded graph. The later loop repeats this sum to find the object.
        const uint64_t id = i + 1;
        ASSERT_TRUE(create(names[i].c_str(), id)) << names[i];
        auto* object = objects->createNewChildElement("object");
        object->setAttribute("id", juce::String(id));
        object->setAttribute("name", "object " + juce::String(id));
        object->setAttribute("classname", juce::String(names[i]));
        defaults.emplace_back();
        const mapping::Chip& chip = *mappedEngineChip(*engine, id);
        for (auto pin = chip.inputPinsBegin(); pin != chip.inputPinsEnd(); ++pin)
        {
            const std::string text = mappedPortValue(*engine, id, pin->first.toRawUTF8());
            defaults.back().emplace_back(pin->first.toStdString(), text);
            auto* port = object->createNewChildElement("port");
            port->setAttribute("name", pin->first);
            port->setAttribute("value", juce::String(text));
        }
    }
    // The process id in the name keeps test runs that overlap on one machine from writing the same
    // file.
    const auto document = juce::File::getSpecialLocation(juce::File::tempDirectory)
                              .getChildFile("mapped-classes-" + juce::String(::getpid()) + ".xml");
    ASSERT_TRUE(root.writeTo(document));
    juce::ChildProcess xmllint;
    ASSERT_TRUE(xmllint.start(juce::StringArray { "xmllint", "--noout", document.getFullPathName() }));
    // Reading all the output waits until xmllint has ended, so the exit code asked for next is the
    // final one. The output also serves as the failure message.
    const juce::String complaints = xmllint.readAllProcessOutput();
    EXPECT_EQ(xmllint.getExitCode(), 0u) << complaints;

    graph::SingleGraphPluginFactory factory(plugin);
    graph::GraphXmlReader reader(&factory);
    ASSERT_TRUE(reader.read(document));
    document.deleteFile();
    const auto graph = reader.getGraph();
    ASSERT_EQ(graph->getNumObjects(), static_cast<int>(names.size()));
    // The loaded graph has its own engine. The fixture's engine holds objects under the same ids,
    // so the checks below must use this one to see what was read.
    auto& read = *graph->getEngine();
    for (size_t i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE(names[i]);
        const uint64_t id = i + 1;
        EXPECT_EQ(graph->getObject(static_cast<int>(i))->getClassName().toStdString(), names[i]);
        for (const auto& [port, text] : defaults[i])
            EXPECT_EQ(mappedPortValue(read, id, port.c_str()), text) << port;

        // The inputs by name, then the outputs by name, each with the kind its pin class gives.
        std::vector<std::string> expected;
        const mapping::Chip& chip = *mappedEngineChip(read, id);
        for (auto pin = chip.inputPinsBegin(); pin != chip.inputPinsEnd(); ++pin)
            expected.push_back("in " + pin->first.toStdString() + " " + mappedExpectedPortKind(pin->second));
        for (auto pin = chip.outputPinsBegin(); pin != chip.outputPinsEnd(); ++pin)
            expected.push_back("out " + pin->first.toStdString() + " " + mappedExpectedPortKind(pin->second));
        EXPECT_EQ(mappedDescribedPorts(read, slyde::Id(id)), expected);
    }
}

TEST_F(MappedPlugin, DescribedPortsOfSomeClasses)
{
    ASSERT_TRUE(create("MidiEventFilter", 1));
    // Code-point order puts capitals first, so "Command", "Id" and "Value" come before "ignore
    // Id". The enumeration's items keep the pin's own order and are not sorted.
    EXPECT_EQ(mappedDescribedPorts(*engine, slyde::Id(1)),
              (std::vector<std::string> { "in Command enum[Note,Note OFF,Note ON,CC]", "in Id value", "in Value value",
                                          "in ignore Id logic", "in ignore Value logic", "in incoming value",
                                          "out outgoing value" }));
    ASSERT_TRUE(create("GateLogicValue", 2));
    EXPECT_EQ(mappedDescribedPorts(*engine, slyde::Id(2)),
              (std::vector<std::string> { "in clone trigger", "in forward logic", "in forwardNoTraverse logic",
                                          "in incoming logic", "out outgoing logic" }));
    ASSERT_TRUE(create("LogicInvert", 3));
    // Pins added later to a chip are described by name too: "A" before "b" and "input".
    auto* chip = mappedEngineChip(*engine, 3);
    // Added after the object was created and in reverse order, so a list fixed at creation or kept
    // in order of insertion would fail.
    mapping::addInput<mapping::NormalPin>(*chip, "b");
    mapping::addInput<mapping::TriggerPin>(*chip, "A");
    EXPECT_EQ(mappedDescribedPorts(*engine, slyde::Id(3)),
              (std::vector<std::string> { "in A trigger", "in b value", "in input logic", "in on logic",
                                          "out output logic" }));
    EXPECT_TRUE(mappedDescribedPorts(*engine, slyde::Id(9)).empty());
}

TEST_F(MappedPlugin, ObjectsOfOneClassNeverShareAChip)
{
    const auto names = mappedClassNames(*plugin);
    for (size_t i = 0; i < names.size(); ++i)
    {
        // Gives two ids per class without overlap: 1 and 2 for the first, 3 and 4 for the second,
        // up to 143 and 144 for the 72nd. Ids 1000 and 1001 below stay clear of them.
        ASSERT_TRUE(create(names[i].c_str(), 2 * i + 1));
        ASSERT_TRUE(create(names[i].c_str(), 2 * i + 2));
        EXPECT_NE(mappedEngineChip(*engine, 2 * i + 1), mappedEngineChip(*engine, 2 * i + 2)) << names[i];
    }
    ASSERT_TRUE(create("LogicInvert", 1000));
    ASSERT_TRUE(create("LogicInvert", 1001));
    // "on" is the starting text of this pin, so object 1001 would show "off" only if it shared the
    // chip of object 1000.
    ASSERT_TRUE(engine->setPortValue(slyde::Id(1000), "on", "off", false));
    EXPECT_EQ(mappedPortValue(*engine, 1001, "on"), "on");

    // A clone of an object whose pin was changed and connected is new: default values, no connections.
    const std::unique_ptr<mapped::Chip> original(plugin->getFactory().createInstance("LogicInvert"));
    ASSERT_NE(original, nullptr);
    original->getChip()->getInputPin("on")->setValueFromString("off", false);
    ASSERT_TRUE(
        original->getChip()->getOutputPin("output")->connect(mappedEngineChip(*engine, 1000)->getInputPin("input")));
    const std::unique_ptr<mapped::Chip> copy(original->clone());
    EXPECT_NE(copy->getChip(), original->getChip());
    juce::String text;
    copy->getChip()->getInputPin("on")->getValueAsString(text);
    EXPECT_EQ(text, "on");
    // Connecting a pair that is already connected answers false, so true shows that the clone did
    // not take over the original's connection.
    EXPECT_TRUE(copy->getChip()->getOutputPin("output")->connect(mappedEngineChip(*engine, 1000)->getInputPin("input")))
        << "the clone's output was not connected yet";
    // Compares addresses, not text: original and clone refer to one string object for their class
    // name.
    EXPECT_EQ(&copy->getClassName(), &original->getClassName());
    // The engine's chip outlives both wrappers, so the connections are removed while the chips at
    // both ends still exist.
    original->getChip()->getOutputPin("output")->disconnect(mappedEngineChip(*engine, 1000)->getInputPin("input"));
    copy->getChip()->getOutputPin("output")->disconnect(mappedEngineChip(*engine, 1000)->getInputPin("input"));

    // The base's own clone shares the chip, and an unregistered wrapper says so.
    const std::unique_ptr<mapped::Chip> bare(new mapped::Chip(new mapping::LogicInvert()));
    // The qualified call runs the base version without virtual dispatch. Both wrappers then refer
    // to one chip, so a change through one shows through the other.
    const std::unique_ptr<mapped::Chip> second(bare->mapped::Chip::clone());
    EXPECT_EQ(second->getChip(), bare->getChip());
    EXPECT_EQ(bare->getClassName(), "Unregistered Class");
}

TEST_F(MappedPlugin, ClassNamesAnswered)
{
    // The name a class is registered and created under need not be the one its objects answer; the
    // first three cases differ.
    struct Case
    {
        const char* registered;
        const char* answered;
    };
    for (const Case& c : { Case { "ActionTrigger", "NullaryActionTrigger" }, Case { "MappingTest", "MappingTestChip" },
                           Case { "MappedTest", "MappedTestChip" }, Case { "LogicInvert", "LogicInvert" },
                           Case { "CommandViewer", "CommandViewer" }, Case { "NormalHistory", "NormalHistory" } })
    {
        // Ids 1 and 2 are used again in each round. Creating an id anew makes it refer to the new
        // object, so the answers belong to the current class.
        ASSERT_TRUE(create(c.registered, 1));
        ASSERT_TRUE(create(c.registered, 2));
        // Text is compared here, while the next expectation compares two char pointers and so
        // demands the same address.
        EXPECT_STREQ(engine->getObjectClassName(slyde::Id(1)), c.answered);
        // One string for every object of the class.
        EXPECT_EQ(engine->getObjectClassName(slyde::Id(1)), engine->getObjectClassName(slyde::Id(2))) << c.registered;
    }
    EXPECT_EQ(engine->getObjectClassName(slyde::Id(3)), nullptr);
}

TEST_F(MappedPlugin, PortsAndConnections)
{
    ASSERT_TRUE(create("LogicInvert", 1));
    ASSERT_TRUE(create("LogicInvert", 2));
    ASSERT_TRUE(create("NormalInvert", 3));
    const slyde::Id one(1), two(2), three(3), missing(9);

    EXPECT_FALSE(engine->setPortValue(one, "output", "on", false)) << "outputs are not set";
    EXPECT_FALSE(engine->setPortValue(one, "on", "maybe", false));
    EXPECT_FALSE(engine->setPortValue(missing, "on", "on", false));
    EXPECT_EQ(mappedPortValue(*engine, 1, "nothing"), "<null>");

    EXPECT_FALSE(engine->connect(one, "input", two, "input")) << "an input is no source";
    EXPECT_FALSE(engine->connect(one, "output", three, "input")) << "logic to normal";
    EXPECT_FALSE(engine->connect(one, "output", missing, "input"));
    EXPECT_TRUE(engine->connect(one, "output", two, "input"));
    EXPECT_FALSE(engine->connect(one, "output", two, "input")) << "the same connection twice";
    // Both ports exist, but this pair was never connected, so there is nothing to undo and the
    // answer is false.
    EXPECT_FALSE(engine->disconnect(one, "output", two, "on"));

    // Set without propagation, nothing downstream hears; with it, the value travels.
    ASSERT_TRUE(engine->setPortValue(one, "input", "on", false));
    EXPECT_EQ(mappedPortValue(*engine, 1, "output"), "off");
    // The call above left the input on, so "off" is a change. Object 1 inverts it to on, that
    // reaches the input of object 2, and object 2 inverts it to off.
    ASSERT_TRUE(engine->setPortValue(one, "input", "off", true));
    EXPECT_EQ(mappedPortValue(*engine, 1, "output"), "on");
    EXPECT_EQ(mappedPortValue(*engine, 2, "output"), "off");
    EXPECT_TRUE(engine->disconnect(one, "output", two, "input"));

    // A name used by an input and an output answers the input's value.
    mapping::addOutput<mapping::LogicPin>(*mappedEngineChip(*engine, 2), "on")->setValueNoTraverse(false);
    // The new output was set to false while the input of that name still holds "on", so the answer
    // can only come from the input.
    EXPECT_EQ(mappedPortValue(*engine, 2, "on"), "on");

    // An id created again refers to the new object; the earlier one lives on, unreachable.
    mapping::Chip* first = mappedEngineChip(*engine, 3);
    ASSERT_TRUE(create("LogicOn", 3));
    EXPECT_NE(mappedEngineChip(*engine, 3), first);
    // Removing an unknown id, like showing its viewer below, has to pass without effect; neither
    // call reports anything.
    engine->removeObject(missing);
    engine->removeObject(three);
    EXPECT_EQ(engine->getEngineObject(three), nullptr);
    engine->showObjectViewer(missing);

    EXPECT_EQ(engine->getNumCommands(), 1);
    EXPECT_STREQ(engine->getCommandName(0), "Save Graph");
    // An index past the last command gives an empty string, not null.
    EXPECT_STREQ(engine->getCommandName(1), "");
    EXPECT_FALSE(engine->hasExclusiveInputs());
    EXPECT_FALSE(engine->canHaveChildren(one));
}

TEST(MappedPluginHolder, OneLocationKeepsOnePlugin)
{
    // Also clears a holder left by an earlier test, so the result does not depend on the order in
    // which tests run.
    mapped::PluginHolder::deleteInstance(); // none: nothing happens
    auto* holder = mapped::PluginHolder::getInstance();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(mapped::PluginHolder::getInstance(), holder);
    const juce::File here("/tmp/mapped-here"), there("/tmp/mapped-there");

    // A class registered on the side shows whether the plug-in was made again.
    mapped::Plugin* plugin = holder->getPlugin(here);
    // Makes 73 classes out of 72. The address compared next would not be proof enough, since a
    // plug-in made anew could land at the same one; the extra class would be lost.
    plugin->getFactory().registerPrototype(new mapped::Chip(new mapping::LogicInvert()), "Marker");
    EXPECT_EQ(holder->getPlugin(here), plugin);
    EXPECT_EQ(plugin->getNumObjectClasses(), 73) << "a second plug-in was constructed";
    // Another location answers with a plug-in that lacks the marker. The earlier pointer is not
    // used from here on.
    EXPECT_EQ(holder->getPlugin(there)->getNumObjectClasses(), 72);

    mapped::PluginHolder::deleteInstance();
    holder = mapped::PluginHolder::getInstance();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getPlugin(juce::File())->getNumObjectClasses(), 72);
    // Leaves no holder behind for tests that run later in the same process.
    mapped::PluginHolder::deleteInstance();
}
} // namespace
