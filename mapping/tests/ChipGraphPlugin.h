#pragma once

// A stand-in for the mapped plug-in: its engine creates the chips of the mapping core by class name,
// connects output pins to input pins and sets port values on input pins. It records the calls that
// change the graph, and can be told to make inputs exclusive or to let objects take children.

#include "mapping/core/Chip.h"
#include "mapping/core/GraphPlugin.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mapping::test
{
class ChipGraphEngine : public graph_plugin::GraphEngine
{
public:
    explicit ChipGraphEngine(graph_plugin::GraphPlugin* plugin) : GraphEngine(plugin) {}

    bool createObject(const char* className, const slyde::Id& id) override;
    void removeObject(const slyde::Id& id) override;
    const char* getObjectClassName(const slyde::Id& id) override;
    void* getEngineObject(const slyde::Id& id) override;
    void showObjectViewer(const slyde::Id&) override {}
    void describePorts(const slyde::Id& id, graph_plugin::PortDescriptionList* list) override;
    bool setPortValue(const slyde::Id& id, const char* port, const char* value, bool propagate) override;
    const char* getPortValue(const slyde::Id& id, const char* port) override;
    bool hasExclusiveInputs() override { return exclusiveInputs; }
    bool connect(const slyde::Id& source, const char* sourcePort, const slyde::Id& destination,
                 const char* destinationPort) override;
    bool disconnect(const slyde::Id& source, const char* sourcePort, const slyde::Id& destination,
                    const char* destinationPort) override;

    bool canBeChild(const slyde::Id& id) override { return hierarchy || GraphEngine::canBeChild(id); }
    bool canHaveChildren(const slyde::Id& id, int32_t* limit = nullptr) override;
    int32_t getNumChildren(const slyde::Id& id) override;
    bool insertChild(const slyde::Id& parent, const slyde::Id& child, int32_t position) override;
    void removeChild(const slyde::Id& parent, int32_t position) override;

    /** The engine's own chip under the id, or null. */
    Chip* chip(uint64_t id) const;

    /** Where the calls that change the graph are written ("connect 1.output 3.input"), when set. */
    std::vector<std::string>* calls = nullptr;
    bool exclusiveInputs = false;
    /** Every object takes up to maxChildren children (-1: any number) and can be a child. */
    bool hierarchy = false;
    int32_t maxChildren = -1;

private:
    struct Object
    {
        core::Ref<Chip> chip;
        juce::String className;
    };

    void record(const std::string& call);
    ChipPin* pin(const slyde::Id& id, const char* port, bool output) const;

    std::map<uint64_t, Object> objects;
    std::map<uint64_t, std::vector<uint64_t>> children;
    juce::String portValue; // the text of the last getPortValue
};

class ChipGraphPlugin : public graph_plugin::GraphPlugin
{
public:
    const char* getName() const override { return "mapped"; }
    int32_t getNumObjectClasses() const override;
    void fillObjectClassNames(graph_plugin::ClassNameList* list) override;
    graph_plugin::GraphEngine* createEngine() override { return new ChipGraphEngine(this); }
    void destroyEngine(graph_plugin::GraphEngine* engine) override;

    /** A new chip of the class, or null for a name the plug-in does not know. */
    static Chip* createChip(const juce::String& className);

    int destroyedEngines = 0;
};
} // namespace mapping::test
