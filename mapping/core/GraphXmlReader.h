#pragma once

#include "foundation/core/RefCounted.h"
#include "mapping/core/GraphModel.h"
#include "mapping/core/GraphPluginFactory.h"

#include <juce_core/juce_core.h>

namespace graph
{
/** Rewrites object and port names while a graph document is read. */
class GraphNameProcessor
{
public:
    virtual ~GraphNameProcessor() = default;
    virtual void processObjectName(juce::String& name) = 0;
    virtual void processPortName(const juce::String& objectClassName, juce::String& portName) = 0;
};

/** Leaves every name as it is. */
class InvariantNameProcessor : public GraphNameProcessor
{
public:
    void processObjectName(juce::String&) override {}
    void processPortName(const juce::String&, juce::String&) override {}
};

/** Reads a graph document (XML) into a new graph model bound to a fresh engine of the plug-in the
    document names. Below the header it is forgiving: what the engine refuses (an unknown class, a
    port, a connection) is left out, silently. Message thread. */
class GraphXmlReader
{
public:
    /** Uses an invariant name processor of its own. */
    explicit GraphXmlReader(GraphPluginFactory* factory);
    /** Uses the given processor without owning it. */
    GraphXmlReader(GraphPluginFactory* factory, GraphNameProcessor* nameProcessor);
    ~GraphXmlReader();

    /** Finds the plug-in named by the root's "plugin" and creates the graph; false when there is no
        plug-in or no engine (the previous graph is kept). */
    bool readHeader(const juce::XmlElement& root);
    /** Adds the objects with their port values, then the flow and child connections; always true. */
    bool readBody(const juce::XmlElement& root);
    bool read(const juce::XmlElement& root);
    /** Parses the document text first; false when it is not XML. */
    bool read(const juce::String& documentText);
    bool read(const juce::File& document);
    bool readHeader(const juce::File& document);
    bool readBody(const juce::File& document);

    /** The graph of the last successful header read, or null. */
    core::Ref<GraphModel> getGraph() const { return graph; }

private:
    void readObject(const juce::XmlElement& element);
    void readFlowConnection(const juce::XmlElement& element);
    void readChildConnection(const juce::XmlElement& element);

    core::Ref<GraphModel> graph;
    GraphPluginFactory* const factory; // not owned
    GraphNameProcessor* const nameProcessor;
    const bool ownsNameProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GraphXmlReader)
};
} // namespace graph
