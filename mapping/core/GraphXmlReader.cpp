/*
 * Builds a graph model from parsed XML. The header read asks the factory for the plug-in, has it
 * create an engine and binds a new model to that engine; the body read adds to whatever model the
 * reader then holds, so it has no effect before a successful header read. Object and port names
 * pass through the name processor on their way into the model. The text and file overloads parse
 * the document and then hand its root to the element overloads.
 */
#include "mapping/core/GraphXmlReader.h"

#include "foundation/core/DocumentReader.h"
#include "mapping/core/PinNumbers.h"

#include <functional>

namespace graph
{
namespace
{
// Element tags are matched without regard to case. juce::XmlElement's own lookup does the same but
// asserts on a case difference, so the children are compared here.
const juce::XmlElement* graphDocumentChild(const juce::XmlElement& parent, const char* tag)
{
    // Direct children only, and the first match wins: a second "objects" element in the same
    // parent would be ignored.
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(tag))
            return child;
    return nullptr;
}

void forEachGraphDocumentChild(const juce::XmlElement& parent, const char* tag,
                               const std::function<void(const juce::XmlElement&)>& read)
{
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase(tag))
            read(*child);
}

/** A decimal attribute read as a signed 32-bit number and widened with its sign; absent gives 0. */
slyde::Id graphDocumentId(const juce::XmlElement& element, const char* attribute)
{
    // The signed step in between is what extends the sign: "-1" becomes the id 0xFFFFFFFFFFFFFFFF.
    const int64_t value = mapping::readInteger(element.getStringAttribute(attribute));
    return slyde::Id(static_cast<uint64_t>(value));
}
} // namespace

GraphXmlReader::GraphXmlReader(GraphPluginFactory* pluginFactory)
    : factory(pluginFactory), nameProcessor(new InvariantNameProcessor()), ownsNameProcessor(true)
{
}

// The reader keeps just the pointer, so the processor has to outlive it.
GraphXmlReader::GraphXmlReader(GraphPluginFactory* pluginFactory, GraphNameProcessor* processor)
    : factory(pluginFactory), nameProcessor(processor), ownsNameProcessor(false)
{
}

GraphXmlReader::~GraphXmlReader()
{
    if (ownsNameProcessor)
        delete nameProcessor;
}

bool GraphXmlReader::readHeader(const juce::XmlElement& root)
{
    auto* plugin = factory->getPlugin(root.getStringAttribute("plugin"));
    if (plugin == nullptr)
        return false;
    auto* engine = plugin->createEngine();
    if (engine == nullptr)
        return false;
    graph = new GraphModel(engine);
    graph->setName(root.getStringAttribute("name"));
    return true;
}

bool GraphXmlReader::readBody(const juce::XmlElement& root)
{
    // Objects first, wherever the elements stand, so that the connections find their ends.
    const auto* objects = graphDocumentChild(root, "objects");
    // Without an "objects" element the connections are skipped as well, even if an earlier body
    // read has already added objects to the graph.
    if (objects == nullptr || graph == nullptr)
        return true;
    forEachGraphDocumentChild(*objects, "object", [this](const auto& e) { readObject(e); });
    if (const auto* flows = graphDocumentChild(root, "flow-connections"))
        forEachGraphDocumentChild(*flows, "connection", [this](const auto& e) { readFlowConnection(e); });
    if (const auto* children = graphDocumentChild(root, "child-connections"))
        forEachGraphDocumentChild(*children, "connection", [this](const auto& e) { readChildConnection(e); });
    return true;
}

// The short circuit matters: after a failed header the previous graph is still held, and this
// document's objects must not be added to it.
bool GraphXmlReader::read(const juce::XmlElement& root) { return readHeader(root) && readBody(root); }

bool GraphXmlReader::read(const juce::String& documentText)
{
    const auto root = core::readXml(documentText);
    return root != nullptr && read(*root);
}

bool GraphXmlReader::read(const juce::File& document)
{
    const auto root = core::readXmlFile(document);
    return root != nullptr && read(*root);
}

// A header read followed by a body read parses the file twice, since neither keeps the parsed
// document. In between, the caller can already get at the empty graph through getGraph.
bool GraphXmlReader::readHeader(const juce::File& document)
{
    const auto root = core::readXmlFile(document);
    return root != nullptr && readHeader(*root);
}

bool GraphXmlReader::readBody(const juce::File& document)
{
    const auto root = core::readXmlFile(document);
    return root != nullptr && readBody(*root);
}

void GraphXmlReader::readObject(const juce::XmlElement& element)
{
    juce::String name = element.getStringAttribute("name");
    nameProcessor->processObjectName(name);
    const juce::String className = element.getStringAttribute("classname");
    // The local reference keeps the object alive while its ports are set, and lets go of it if the
    // graph refuses it.
    const core::Ref<GraphObjectModel> object(
        new GraphObjectModel(graph->getEngine(), className, name, graphDocumentId(element, "id")));
    // A refused object's port values are skipped with it. Connections that name its id are dropped
    // later too, unless another object in the graph has that id.
    if (!graph->addObject(object.get()))
        return;
    // Without propagation: nothing travels along connections while the graph is being built.
    forEachGraphDocumentChild(element, "port", [&](const juce::XmlElement& port) {
        juce::String portName = port.getStringAttribute("name");
        // The class name is passed on as the document gives it, so a processor can rename a port
        // for one class and leave the same name alone in another.
        nameProcessor->processPortName(className, portName);
        object->setPortValue(portName, port.getStringAttribute("value"), false);
    });
}

void GraphXmlReader::readFlowConnection(const juce::XmlElement& element)
{
    const auto source = graph->getObjectById(graphDocumentId(element, "source-object-id"));
    const auto destination = graph->getObjectById(graphDocumentId(element, "destination-object-id"));
    if (source == nullptr || destination == nullptr)
        return;
    juce::String sourcePort = element.getStringAttribute("source-name");
    juce::String destinationPort = element.getStringAttribute("destination-name");
    // The port names at both ends get the same treatment as those in readObject; otherwise a
    // renamed port would be set under its new name but connected under its old one.
    nameProcessor->processPortName(source->getClassName(), sourcePort);
    nameProcessor->processPortName(destination->getClassName(), destinationPort);
    const core::Ref<GraphFlowConnectionModel> connection(new GraphFlowConnectionModel(
        graphDocumentId(element, "id"), source->getId(), sourcePort, destination->getId(), destinationPort));
    graph->addFlowConnection(connection.get());
}

void GraphXmlReader::readChildConnection(const juce::XmlElement& element)
{
    const auto parent = graph->getObjectById(graphDocumentId(element, "parent-object-id"));
    const auto child = graph->getObjectById(graphDocumentId(element, "child-object-id"));
    // The null tests come first because the two questions after them are put to the objects
    // themselves.
    if (parent == nullptr || child == nullptr || !parent->canHaveChildren() || !child->canBeChild())
        return;
    // The position is the parent's present number of children, so children are appended in
    // document order: with two already there, the next one goes to position 2.
    const core::Ref<GraphHierarchicalConnectionModel> connection(new GraphHierarchicalConnectionModel(
        graphDocumentId(element, "id"), parent->getId(), child->getId(), parent->getNumChildren()));
    graph->addChildConnection(connection.get());
}
} // namespace graph
