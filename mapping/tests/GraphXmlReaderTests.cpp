#include "mapping/core/Gates.h"
#include "mapping/core/GraphXmlReader.h"
#include "mapping/core/Pins.h"
#include "mapping/tests/ChipGraphPlugin.h"
#include "mapping/tests/ChipTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using mapping::test::ChipGraphEngine;
using mapping::test::ChipGraphPlugin;

namespace
{
juce::File graphFixture(const char* name)
{
    return juce::File(TARVELION_SOURCE_DIR).getChildFile("mapping/tests/graphs").getChildFile(name);
}

/** The objects in order with their port values as the engine holds them, then the connections. */
std::vector<std::string> describeGraph(const graph::GraphModel& graph)
{
    std::vector<std::string> lines { "graph " + graph.getName().toStdString() };
    for (int i = 0; i < graph.getNumObjects(); ++i)
    {
        const auto object = graph.getObject(i);
        std::string line = std::to_string(object->getId().getValue()) + " " + object->getName().toStdString() + " "
                           + object->getClassName().toStdString();
        const auto* ports = object->getPortDescriptions();
        std::vector<juce::String> names;
        for (int p = 0; p < graph_plugin::getNumPortDescriptions(ports); ++p)
            if (graph_plugin::getPortDirection(ports, p) == graph_plugin::PortDescription::input)
                names.push_back(juce::String::fromUTF8(graph_plugin::getPortName(ports, p)));
        for (const auto& port : names)
        {
            juce::String value;
            object->getPortValue(port, value);
            line += " [" + port.toStdString() + "=" + value.toStdString() + "]";
        }
        lines.push_back(line);
    }
    for (int i = 0; i < graph.getNumFlowConnections(); ++i)
    {
        const auto c = graph.getFlowConnection(i);
        lines.push_back("flow " + std::to_string(c->getId().getValue()) + ": "
                        + std::to_string(c->getSourceObjectId().getValue()) + "." + c->getSourcePortName().toStdString()
                        + " -> " + std::to_string(c->getDestinationObjectId().getValue()) + "."
                        + c->getDestinationPortName().toStdString());
    }
    lines.push_back("children " + std::to_string(graph.getNumChildConnections()));
    return lines;
}

/** Knows its one plug-in by name only. */
struct NamedPluginFactory : graph::GraphPluginFactory
{
    graph_plugin::GraphPlugin* getPlugin(const juce::String& name) override
    {
        return name == plugin.getName() ? &plugin : nullptr;
    }
    ChipGraphPlugin plugin;
};

class GraphDocuments : public ::testing::Test
{
protected:
    ChipGraphPlugin plugin;
    graph::SingleGraphPluginFactory factory { &plugin };
    graph::GraphXmlReader reader { &factory };
};

const std::vector<std::string> presetGraph {
    "graph Untitled",
    "1 event-0 NormalFactor [factor=2] [input=0]",
    "3 dispatch NormalInRange [input=0] [range begin=0.25] [range end=0.75]",
    "4 action-0 LogicOn [input=off]",
    "7 stop timer Metronom [Repeat Acceleration=1] [Repeat Time=100] [Start=] [Start Time=0.1] [Stop=]",
    "8 command GateLogicValue [clone=] [forward=on] [forwardNoTraverse=off] [incoming=off]",
    "flow 1: 1.output -> 3.input",
    "flow 2: 3.output -> 4.input",
    "flow 5: 4.output -> 7.Stop",
    "flow 6: 3.output -> 8.incoming",
    "children 0",
};
} // namespace

TEST(GraphDocumentFiles, FixturesAreWellFormedXml)
{
    juce::StringArray command { "xmllint", "--noout" };
    for (const auto& file : graphFixture("").findChildFiles(juce::File::findFiles, false, "*.xml"))
        command.add(file.getFullPathName());
    ASSERT_GT(command.size(), 2);
    juce::ChildProcess xmllint;
    ASSERT_TRUE(xmllint.start(command)) << "xmllint is not installed";
    const juce::String output = xmllint.readAllProcessOutput();
    EXPECT_EQ(xmllint.getExitCode(), 0u) << output;
}

TEST_F(GraphDocuments, APresetDocumentGivesItsObjectsValuesAndConnections)
{
    ASSERT_TRUE(reader.read(graphFixture("preset.xml").loadFileAsString()));
    const auto graph = reader.getGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(describeGraph(*graph), presetGraph);

    const auto action = graph->getObjectByName("action-0");
    ASSERT_NE(action, nullptr);
    EXPECT_NE(dynamic_cast<mapping::LogicOn*>(static_cast<mapping::Chip*>(action->getEngineObject())), nullptr);

    // Port values were set without sending: the open gate has sent nothing yet. Now the graph runs.
    auto* gate = static_cast<mapping::Chip*>(graph->getObjectByName("command")->getEngineObject());
    mapping::test::PinLog commands(gate->getOutputPin("outgoing"));
    auto* entry = static_cast<mapping::Chip*>(graph->getObjectByName("event-0")->getEngineObject());
    mapping::test::send(*entry, "input", "0.25");
    EXPECT_EQ(commands.values, (std::vector<std::string> { "on" }));
}

TEST_F(GraphDocuments, ConnectionsBeforeObjectsReadTheSame)
{
    ASSERT_TRUE(reader.read(graphFixture("connections-first.xml")));
    EXPECT_EQ(describeGraph(*reader.getGraph()), presetGraph);
}

TEST_F(GraphDocuments, WhatTheEngineRefusesIsLeftOut)
{
    ASSERT_TRUE(reader.read(graphFixture("forgiving.xml").loadFileAsString()));
    EXPECT_EQ(describeGraph(*reader.getGraph()), (std::vector<std::string> {
                                                     "graph Forgiving",
                                                     "2 invert LogicInvert [input=off] [on=off]",
                                                     "0 anonymous LogicOn [input=off]",
                                                     "4 sign IntegerSign [input=0]",
                                                     "flow 3: 4.output -> 2.input",
                                                     "children 0",
                                                 }));
}

TEST_F(GraphDocuments, HeaderCases)
{
    EXPECT_FALSE(reader.read(juce::String("not a document")));
    EXPECT_EQ(reader.getGraph(), nullptr);

    ASSERT_TRUE(
        reader.read(juce::String("<graph plugin='mapped' name='Bare'><flow-connections><connection id='1' "
                                 "source-object-id='1' destination-object-id='2'/></flow-connections></graph>")));
    EXPECT_EQ(describeGraph(*reader.getGraph()), (std::vector<std::string> { "graph Bare", "children 0" }));

    ASSERT_TRUE(reader.read(juce::String("<other plugin='x'/>")));
    EXPECT_EQ(reader.getGraph()->getName(), "") << "a missing name is empty, not Untitled";

    NamedPluginFactory named;
    graph::GraphXmlReader strict(&named);
    EXPECT_FALSE(strict.read(juce::String("<graph plugin='unknown' name='x'/>")));
    EXPECT_EQ(strict.getGraph(), nullptr);
    EXPECT_TRUE(strict.read(juce::String("<graph plugin='mapped' name='x'/>")));
}
