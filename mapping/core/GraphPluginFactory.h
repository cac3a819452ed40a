#pragma once

#include "mapping/core/GraphPlugin.h"

#include <juce_core/juce_core.h>

namespace graph
{
/** Finds a graph plug-in by name for the document reader; the caller does not own the plug-in. */
class GraphPluginFactory
{
public:
    virtual ~GraphPluginFactory() = default;
    /** Null when the factory has no plug-in of that name. */
    virtual graph_plugin::GraphPlugin* getPlugin(const juce::String& name) = 0;
};

/** Serves its one plug-in for every name. */
class SingleGraphPluginFactory : public GraphPluginFactory
{
public:
    explicit SingleGraphPluginFactory(graph_plugin::GraphPlugin* onlyPlugin) : plugin(onlyPlugin) {}

    graph_plugin::GraphPlugin* getPlugin(const juce::String&) override { return plugin; }

private:
    graph_plugin::GraphPlugin* const plugin; // not owned
};
} // namespace graph
