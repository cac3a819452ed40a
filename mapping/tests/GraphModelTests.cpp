#include "mapping/core/Gates.h"
#include "mapping/core/GraphModel.h"
#include "mapping/core/GraphPluginFactory.h"
#include "mapping/tests/GraphTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using mapping::test::ChipGraphEngine;
using mapping::test::ChipGraphPlugin;
using mapping::test::GraphLog;

namespace
{
class GraphModelTest : public ::testing::Test
{
protected:
    GraphModelTest() : graph(new graph::GraphModel(plugin.createEngine())), log(notes)
    {
        engine().calls = &notes;
        graph->addListener(&log);
    }
    ~GraphModelTest() override
    {
        graph->removeListener(&log);
        for (int i = 0; i < graph->getNumObjects(); ++i)
            graph->getObject(i)->removeListener(&log);
    }

    ChipGraphEngine& engine() { return *static_cast<ChipGraphEngine*>(graph->getEngine()); }

    core::Ref<graph::GraphObjectModel> add(uint64_t id, const char* className, const char* name = "")
    {
        core::Ref<graph::GraphObjectModel> object(
            new graph::GraphObjectModel(graph->getEngine(), className, name, slyde::Id(id)));
        if (!graph->addObject(object.get()))
            return nullptr;
        object->addListener(&log);
        return object;
    }

    bool flow(uint64_t id, uint64_t source, const char* sourcePort, uint64_t destination, const char* destinationPort)
    {
        core::Ref<graph::GraphFlowConnectionModel> connection(new graph::GraphFlowConnectionModel(
            slyde::Id(id), slyde::Id(source), sourcePort, slyde::Id(destination), destinationPort));
        return graph->addFlowConnection(connection.get());
    }

    bool child(uint64_t id, uint64_t parent, uint64_t childId, int32_t position)
    {
        core::Ref<graph::GraphHierarchicalConnectionModel> connection(new graph::GraphHierarchicalConnectionModel(
            slyde::Id(id), slyde::Id(parent), slyde::Id(childId), position));
        return graph->addChildConnection(connection.get());
    }

    std::vector<std::string> positionsUnder(uint64_t parent) const
    {
        std::vector<std::string> found;
        for (const auto& c : graph->getChildConnectionsOf(slyde::Id(parent)))
            found.push_back(std::to_string(c->getChildObjectId().getValue()) + "@" + std::to_string(c->getPosition()));
        return found;
    }

    ChipGraphPlugin plugin;
    core::Ref<graph::GraphModel> graph;
    std::vector<std::string> notes;
    GraphLog log;
};
} // namespace

TEST_F(GraphModelTest, ObjectsAreAddedOnlyWhenTheEngineCreatesThem)
{
    EXPECT_EQ(graph->getName(), "Untitled");
    EXPECT_EQ(graph->getNumObjects(), 0);
    EXPECT_EQ(add(4, "NoSuchChip"), nullptr);
    EXPECT_TRUE(notes.empty()) << "a refused object notifies nobody";

    const auto zero = add(0, "LogicOn");
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(graph->getObjectById(slyde::Id()), nullptr) << "the null id finds nothing";
    EXPECT_EQ(graph->getObject(0), zero);
    EXPECT_EQ(graph->getObject(1), nullptr);
    EXPECT_EQ(graph->getObject(-1), nullptr);
    EXPECT_EQ(graph->getFlowConnection(0), nullptr);
    EXPECT_EQ(graph->getChildConnection(-1), nullptr);
    EXPECT_EQ(notes, (std::vector<std::string> { "engine: create 0 LogicOn", "graph: added 0" }));
    EXPECT_NE(dynamic_cast<mapping::LogicOn*>(static_cast<mapping::Chip*>(zero->getEngineObject())), nullptr);
}

TEST_F(GraphModelTest, RenamingRefusesTakenNames)
{
    const auto first = add(1, "LogicOn", "twin");
    const auto second = add(2, "LogicOff", "twin");
    const auto third = add(3, "LogicOff", "third");
    EXPECT_EQ(graph->getObjectByName("twin"), first);
    EXPECT_EQ(graph->getObjectByName("Twin"), nullptr);
    notes.clear();

    EXPECT_FALSE(graph->renameObject(slyde::Id(3), "twin"));
    EXPECT_FALSE(graph->renameObject(slyde::Id(3), "third"));
    EXPECT_FALSE(graph->renameObject(slyde::Id(9), "new"));
    EXPECT_TRUE(notes.empty());

    EXPECT_TRUE(graph->renameObject(slyde::Id(3), "renamed"));
    EXPECT_EQ(notes, (std::vector<std::string> { "object 3: renamed", "graph: renamed 3 renamed" }));
    EXPECT_EQ(graph->getObjectByName("renamed"), third);
    EXPECT_TRUE(graph->renameObject(slyde::Id(1), "third")) << "the old name is free again";
}

TEST_F(GraphModelTest, RemovingAnObjectRemovesItsConnectionsFirst)
{
    engine().hierarchy = true;
    add(1, "LogicInvert");
    add(2, "LogicOn");
    add(3, "LogicFilter");
    ASSERT_TRUE(flow(10, 1, "output", 2, "input"));
    ASSERT_TRUE(flow(11, 3, "output", 1, "input"));
    ASSERT_TRUE(child(12, 1, 3, 0));
    notes.clear();

    graph->removeObject(graph->getObjectById(slyde::Id(1)).get());
    EXPECT_EQ(notes, (std::vector<std::string> {
                         "engine: disconnect 1.output 2.input",
                         "graph: connection removed 10",
                         "object 1: connection removed 10",
                         "object 2: connection removed 10",
                         "engine: disconnect 3.output 1.input",
                         "graph: connection removed 11",
                         "object 3: connection removed 11",
                         "object 1: connection removed 11",
                         "engine: remove child 0 of 1",
                         "graph: connection removed 12",
                         "object 1: connection removed 12",
                         "object 3: connection removed 12",
                         "engine: remove 1",
                         "graph: removed 1",
                     }));
    EXPECT_EQ(graph->getNumObjects(), 2);
    EXPECT_EQ(graph->getNumFlowConnections(), 0);
    EXPECT_EQ(graph->getNumChildConnections(), 0);
}

TEST_F(GraphModelTest, ExclusiveInputsReplaceTheOlderConnection)
{
    for (bool exclusive : { false, true })
    {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        graph = new graph::GraphModel(plugin.createEngine());
        graph->addListener(&log);
        engine().exclusiveInputs = exclusive;
        add(1, "LogicInvert");
        add(2, "LogicInvert");
        add(3, "LogicOn");
        ASSERT_TRUE(flow(1, 1, "output", 3, "input"));
        engine().calls = &notes;
        notes.clear();
        ASSERT_TRUE(flow(2, 2, "output", 3, "input"));
        const std::vector<std::string> adding { "engine: connect 2.output 3.input", "object 2: connection added 2",
                                                "object 3: connection added 2", "graph: connection added 2" };
        std::vector<std::string> expected = adding;
        if (exclusive)
            expected.insert(expected.begin(), { "engine: disconnect 1.output 3.input", "graph: connection removed 1",
                                                "object 1: connection removed 1", "object 3: connection removed 1" });
        EXPECT_EQ(notes, expected);
        EXPECT_EQ(graph->getNumFlowConnections(), exclusive ? 1 : 2);
        EXPECT_EQ(graph->getFlowConnectionsTo(slyde::Id(3)).size(), exclusive ? 1u : 2u);
        EXPECT_EQ(graph->findFlowConnectionTo(slyde::Id(3), "input")->getId(), slyde::Id(exclusive ? 2 : 1));
        for (int i = 0; i < graph->getNumObjects(); ++i)
            graph->getObject(i)->removeListener(&log);
        graph->removeListener(&log);
    }
    EXPECT_EQ(plugin.destroyedEngines, 2) << "each replaced model handed its engine back";
}

TEST_F(GraphModelTest, FreshIdsFollowTheHighestSeen)
{
    engine().hierarchy = true;
    for (uint64_t id : { 3, 7, 5 })
        add(id, "LogicOn");
    EXPECT_EQ(graph->nextObjectId(), slyde::Id(8));
    ASSERT_TRUE(flow(20, 3, "output", 7, "input") == false) << "a trigger output cannot feed a logic input";
    ASSERT_TRUE(child(6, 3, 5, 0));
    add(9, "LogicInvert");
    ASSERT_TRUE(flow(4, 9, "output", 7, "input"));
    EXPECT_EQ(graph->nextConnectionId(), slyde::Id(7)) << "flow and child connections share one sequence";
}

TEST_F(GraphModelTest, ChildPositionsShiftOnInsertAndRemove)
{
    engine().hierarchy = true;
    for (uint64_t id : { 1, 2, 3, 4 })
        add(id, "LogicOn");
    ASSERT_TRUE(child(10, 1, 2, 0));
    ASSERT_TRUE(child(11, 1, 3, 1));
    ASSERT_TRUE(child(12, 1, 4, 0));
    EXPECT_EQ(positionsUnder(1), (std::vector<std::string> { "4@0", "2@1", "3@2" }));
    EXPECT_FALSE(child(13, 4, 2, 0)) << "a child has one parent";

    graph->removeChildAt(slyde::Id(1), 1);
    EXPECT_EQ(positionsUnder(1), (std::vector<std::string> { "4@0", "3@1" }));
    EXPECT_EQ(graph->findParentConnection(slyde::Id(3), 0)->getId(), slyde::Id(11));
    EXPECT_EQ(graph->findParentConnection(slyde::Id(3), 1), nullptr);

    engine().maxChildren = 2;
    EXPECT_FALSE(child(14, 1, 2, 2)) << "the parent's limit is reached";
}

TEST(GraphPlugin, ListsAndDefaultsOfTheFramework)
{
    ChipGraphPlugin plugin;
    auto* names = plugin.getObjectClassNames();
    const int count = graph_plugin::getNumClassNames(names);
    EXPECT_EQ(plugin.getObjectClassNames(), names) << "the same list, refilled";
    EXPECT_EQ(graph_plugin::getNumClassNames(names), count);
    EXPECT_EQ(count, plugin.getNumObjectClasses());

    graph::SingleGraphPluginFactory factory(&plugin);
    EXPECT_EQ(factory.getPlugin("anything"), &plugin);

    ChipGraphEngine engine(&plugin);
    std::vector<std::string> calls;
    engine.calls = &calls;
    ASSERT_TRUE(engine.createObject("LogicFilter", slyde::Id(1)));
    const auto* ports = engine.getPortDescriptions(slyde::Id(1));
    ASSERT_EQ(graph_plugin::getNumPortDescriptions(ports), 3);
    EXPECT_STREQ(graph_plugin::getPortName(ports, 0), "input");
    EXPECT_EQ(graph_plugin::getPortKind(ports, 0), graph_plugin::PortDescription::logic);
    EXPECT_EQ(graph_plugin::getPortDirection(ports, 2), graph_plugin::PortDescription::output);
    EXPECT_EQ(graph_plugin::getNumPortDescriptions(engine.getPortDescriptions(slyde::Id(2))), 0);

    // The hierarchy defaults: no children anywhere, and no limit written.
    int32_t limit = 42;
    EXPECT_FALSE(engine.canHaveChildren(slyde::Id(1), &limit));
    EXPECT_EQ(limit, 42);
    EXPECT_FALSE(engine.appendChild(slyde::Id(1), slyde::Id(2)));
    calls.clear();
    engine.removeAllChildren(slyde::Id(1));
    EXPECT_TRUE(calls.empty());
}
