#pragma once

#include "mapping/MappedChip.h"
#include "mapping/core/GraphPlugin.h"

#include <map>
#include <vector>

namespace mapped
{
class Plugin;

/** Runs one graph: one chip per graph object, flow connections joined from output pins to input
    pins, port values read and written as the pins' texts. Message thread. */
class Engine : public graph_plugin::GraphEngine
{
public:
    explicit Engine(Plugin* plugin);
    /** Releases the objects in the order they were created. */
    ~Engine() override;

    bool createObject(const char* className, const slyde::Id& id) override;
    void removeObject(const slyde::Id& id) override;
    const char* getObjectClassName(const slyde::Id& id) override;
    void* getEngineObject(const slyde::Id& id) override;
    void showObjectViewer(const slyde::Id& id) override;
    /** The inputs in ascending name order, then the outputs. */
    void describePorts(const slyde::Id& id, graph_plugin::PortDescriptionList* list) override;
    /** Input pins only. */
    bool setPortValue(const slyde::Id& id, const char* port, const char* value, bool propagate) override;
    /** The input pin of that name, else the output pin. The text lives in one buffer shared by every
        mapped engine, valid until the next call of any of them. */
    const char* getPortValue(const slyde::Id& id, const char* port) override;

    int32_t getNumCommands() override { return 1; }
    const char* getCommandName(int32_t index) override { return index == 0 ? "Save Graph" : ""; }
    void performCommand() override {}

    bool hasExclusiveInputs() override { return false; }
    bool connect(const slyde::Id& source, const char* sourcePort, const slyde::Id& destination,
                 const char* destinationPort) override;
    bool disconnect(const slyde::Id& source, const char* sourcePort, const slyde::Id& destination,
                    const char* destinationPort) override;

private:
    struct IdOrder
    {
        bool operator()(const slyde::Id& a, const slyde::Id& b) const noexcept { return a.getValue() < b.getValue(); }
    };

    Chip* find(const slyde::Id& id) const;
    mapping::ChipPin* findPin(const slyde::Id& id, const char* port, mapping::ChipPin::Direction direction) const;

    Plugin* const plugin;
    std::vector<core::Ref<Chip>> objects; // in creation order
    std::map<slyde::Id, Chip*, IdOrder> byId;
    std::map<const Chip*, slyde::Id> idOf;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Engine)
};
} // namespace mapped
