#pragma once

#include "foundation/core/Notifier.h"
#include "foundation/core/RefCounted.h"
#include "foundation/slyde/Id.h"
#include "mapping/core/GraphPlugin.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

// The engine-neutral description of one mapping graph: objects, flow connections (an output port
// feeding an input port) and child connections. Every change is offered to the graph's engine first
// and recorded only when the engine accepts it; port values live in the engine alone. Message thread
// only; no locks.
namespace graph
{
class GraphModel;
class GraphObjectModel;

class GraphConnectionModel : public core::RefCounted
{
public:
    explicit GraphConnectionModel(const slyde::Id& connectionId) : id(connectionId) {}
    ~GraphConnectionModel() override = default;

    /** The connection class's type number (GraphFlowConnectionModel::type, ...). */
    virtual int32_t getConnectionType() const = 0;
    const slyde::Id& getId() const noexcept { return id; }

private:
    slyde::Id id;

    JUCE_DECLARE_NON_COPYABLE(GraphConnectionModel)
};

/** An output port of one object feeding an input port of another. */
class GraphFlowConnectionModel : public GraphConnectionModel
{
public:
    static constexpr int32_t type = 1;

    GraphFlowConnectionModel(const slyde::Id& id, const slyde::Id& sourceObject, const juce::String& sourcePort,
                             const slyde::Id& destinationObject, const juce::String& destinationPort);

    int32_t getConnectionType() const override { return type; }
    const slyde::Id& getSourceObjectId() const noexcept { return sourceObjectId; }
    const juce::String& getSourcePortName() const noexcept { return sourcePortName; }
    const slyde::Id& getDestinationObjectId() const noexcept { return destinationObjectId; }
    const juce::String& getDestinationPortName() const noexcept { return destinationPortName; }

private:
    slyde::Id sourceObjectId;
    juce::String sourcePortName;
    slyde::Id destinationObjectId;
    juce::String destinationPortName;
};

/** A child placed at a position (from 0) among a parent's children. */
class GraphHierarchicalConnectionModel : public GraphConnectionModel
{
public:
    static constexpr int32_t type = 2;

    GraphHierarchicalConnectionModel(const slyde::Id& id, const slyde::Id& parentObject, const slyde::Id& childObject,
                                     int32_t childPosition);

    int32_t getConnectionType() const override { return type; }
    const slyde::Id& getParentObjectId() const noexcept { return parentObjectId; }
    const slyde::Id& getChildObjectId() const noexcept { return childObjectId; }
    int32_t getPosition() const noexcept { return position; }
    void incrementPosition() noexcept { ++position; }
    void decrementPosition() noexcept { --position; }

private:
    slyde::Id parentObjectId;
    slyde::Id childObjectId;
    int32_t position;
};

class GraphModelListener
{
public:
    virtual ~GraphModelListener() = default;
    virtual void graphObjectAdded(const GraphModel*, const GraphObjectModel*) {}
    virtual void graphObjectRenamed(const GraphModel*, const GraphObjectModel*) {}
    virtual void graphObjectRemoved(const GraphModel*, const GraphObjectModel*) {}
    virtual void graphConnectionAdded(const GraphModel*, const GraphConnectionModel*) {}
    virtual void graphConnectionRemoved(const GraphModel*, const GraphConnectionModel*) {}
};

class GraphObjectModelListener
{
public:
    virtual ~GraphObjectModelListener() = default;
    virtual void objectRenamed(const GraphObjectModel*) {}
    virtual void objectConnectionAdded(const GraphObjectModel*, const GraphConnectionModel*) {}
    virtual void objectConnectionRemoved(const GraphObjectModel*, const GraphConnectionModel*) {}
};

/** One node of a graph: an instance of an engine class under an id. Its ports exist only in the engine
    object the engine created for that id. */
class GraphObjectModel : public core::RefCounted
{
public:
    /** Calls nothing in the engine: the engine object is created when the object is added to a graph. */
    GraphObjectModel(graph_plugin::GraphEngine* engine, const juce::String& className, const juce::String& name,
                     const slyde::Id& id);
    ~GraphObjectModel() override;

    const slyde::Id& getId() const noexcept { return id; }
    const juce::String& getName() const noexcept { return name; }
    const juce::String& getClassName() const noexcept { return className; }
    /** Stores a different name and tells the object's listeners; a graph's object is renamed through
        GraphModel::renameObject. */
    void setName(const juce::String& newName);

    void addListener(GraphObjectModelListener* listener) { listeners.addListener(listener); }
    void removeListener(GraphObjectModelListener* listener) { listeners.removeListener(listener); }

    /** The engine's object under this id (for the mapped engine a mapping::Chip), or null. */
    void* getEngineObject() const;
    void showViewer() const;
    /** The engine's answer, valid until the next port query of that engine. */
    const graph_plugin::PortDescriptionList* getPortDescriptions() const;
    bool setPortValue(const juce::String& port, const juce::String& value, bool propagate) const;
    /** False when the engine gives no text. */
    bool getPortValue(const juce::String& port, juce::String& value) const;
    bool canBeChild() const;
    bool canHaveChildren() const;
    /** The engine's limit of children, -1 for none. */
    int32_t getMaxChildren() const;
    int32_t getNumChildren() const;

private:
    friend class GraphModel;
    void notifyConnectionAdded(const GraphConnectionModel* connection);
    void notifyConnectionRemoved(const GraphConnectionModel* connection);

    core::Notifier<GraphObjectModel, GraphObjectModelListener> listeners;
    graph_plugin::GraphEngine* const engine; // the graph's, not owned
    const slyde::Id id;
    juce::String name;
    const juce::String className;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GraphObjectModel)
};

/** Elements in order of addition, also found by id (a later element under a taken id hides the
    earlier one in the index; both stay in the sequence). */
template <typename Element>
class GraphElementCollection
{
public:
    void append(Element* element)
    {
        sequence.emplace_back(element);
        byId.insert_or_assign(element->getId(), element);
        positionHints.insert_or_assign(element, sequence.size() - 1);
    }

    /** Takes the element out, keeping the others' order. */
    void remove(Element* element)
    {
        // A hint is exact while nothing was removed since it was taken.
        size_t position = 0;
        if (auto hint = positionHints.find(element); hint != positionHints.end())
            position = hint->second;
        else
            while (position < sequence.size() && sequence[position].get() != element)
                ++position;
        positionHints.clear();
        if (position >= sequence.size())
            return;
        if (auto indexed = byId.find(element->getId()); indexed != byId.end() && indexed->second == element)
            byId.erase(indexed);
        sequence.erase(sequence.begin() + static_cast<std::ptrdiff_t>(position));
    }

    void clear()
    {
        positionHints.clear();
        byId.clear();
        sequence.clear();
    }

    int size() const noexcept { return static_cast<int>(sequence.size()); }
    /** Null outside 0 to size() - 1. */
    Element* at(int position) const
    {
        return position >= 0 && position < size() ? sequence[static_cast<size_t>(position)].get() : nullptr;
    }
    Element* findById(const slyde::Id& id) const
    {
        auto found = byId.find(id);
        return found != byId.end() ? found->second : nullptr;
    }
    /** A copy, to walk while elements are removed. */
    std::vector<core::Ref<Element>> snapshot() const { return { sequence.begin(), sequence.end() }; }
    const std::deque<core::Ref<Element>>& elements() const noexcept { return sequence; }

private:
    struct IdOrder
    {
        bool operator()(const slyde::Id& a, const slyde::Id& b) const noexcept { return a.getValue() < b.getValue(); }
    };

    std::deque<core::Ref<Element>> sequence;
    std::map<slyde::Id, Element*, IdOrder> byId;
    std::map<const Element*, size_t> positionHints;
};

/** A mapping graph bound to one engine, which it owns and hands back to the engine's plug-in when it
    is destroyed. */
class GraphModel : public core::RefCounted
{
public:
    using FlowConnections = std::vector<core::Ref<GraphFlowConnectionModel>>;
    using ChildConnections = std::vector<core::Ref<GraphHierarchicalConnectionModel>>;

    explicit GraphModel(graph_plugin::GraphEngine* engine);
    ~GraphModel() override;

    const juce::String& getName() const noexcept { return name; }
    void setName(const juce::String& newName) { name = newName; }
    graph_plugin::GraphEngine* getEngine() const noexcept { return engine; }
    graph_plugin::GraphPlugin* getPlugin() const;

    void addListener(GraphModelListener* listener) { listeners.addListener(listener); }
    void removeListener(GraphModelListener* listener) { listeners.removeListener(listener); }

    /** Has the engine create the object's engine object; false (nothing recorded) when it refuses. */
    bool addObject(GraphObjectModel* object);
    /** False for an unknown id, the object's own name or a name another object is registered under. */
    bool renameObject(const slyde::Id& id, const juce::String& newName);
    /** Removes the object's flow and child connections, then the object (the engine first each time). */
    void removeObject(GraphObjectModel* object);
    void removeConnectionsOf(GraphObjectModel* object);
    /** Null for the null id and an id no object has. */
    core::Ref<GraphObjectModel> getObjectById(const slyde::Id& id) const;
    /** The first object in order with exactly that name. */
    core::Ref<GraphObjectModel> getObjectByName(const juce::String& objectName) const;
    int getNumObjects() const noexcept { return objects.size(); }
    core::Ref<GraphObjectModel> getObject(int position) const { return objects.at(position); }

    /** With exclusive inputs, an older connection into the same input is removed first (and stays
        removed when the engine then refuses the new one). */
    bool addFlowConnection(GraphFlowConnectionModel* connection);
    void removeFlowConnection(GraphFlowConnectionModel* connection);
    core::Ref<GraphFlowConnectionModel> findFlowConnectionTo(const slyde::Id& destination,
                                                             const juce::String& port) const;
    void disconnectInput(const slyde::Id& destination, const juce::String& port);
    FlowConnections getFlowConnectionsFrom(const slyde::Id& source) const;
    FlowConnections getFlowConnectionsTo(const slyde::Id& destination) const;
    int getNumFlowConnections() const noexcept { return flowConnections.size(); }
    core::Ref<GraphFlowConnectionModel> getFlowConnection(int position) const { return flowConnections.at(position); }

    /** Inserts the child at the connection's position; later siblings move up by one. */
    bool addChildConnection(GraphHierarchicalConnectionModel* connection);
    void removeChildConnection(GraphHierarchicalConnectionModel* connection);
    core::Ref<GraphHierarchicalConnectionModel> findChildConnection(const slyde::Id& parent, int32_t position) const;
    void removeChildAt(const slyde::Id& parent, int32_t position);
    /** The n-th (from 0) connection in order whose child is that object. */
    core::Ref<GraphHierarchicalConnectionModel> findParentConnection(const slyde::Id& child, int n) const;
    /** Sorted by position; equal positions keep their order. */
    ChildConnections getChildConnectionsOf(const slyde::Id& parent) const;
    int getNumChildConnections() const noexcept { return childConnections.size(); }
    core::Ref<GraphHierarchicalConnectionModel> getChildConnection(int position) const
    {
        return childConnections.at(position);
    }

    /** A fresh id for an element the caller is about to add (the highest seen, plus one). */
    slyde::Id nextObjectId();
    slyde::Id nextConnectionId();

private:
    void raiseHighestConnectionId(const slyde::Id& id);
    void notifyEnds(const slyde::Id& first, const slyde::Id& second, const GraphConnectionModel* connection,
                    bool added) const;

    juce::String name { "Untitled" };
    graph_plugin::GraphEngine* engine; // owned; handed back to its plug-in
    core::Notifier<GraphModel, GraphModelListener> listeners;
    GraphElementCollection<GraphObjectModel> objects;
    std::map<juce::String, GraphObjectModel*> objectsByName;
    GraphElementCollection<GraphFlowConnectionModel> flowConnections;
    GraphElementCollection<GraphHierarchicalConnectionModel> childConnections;
    slyde::Id highestObjectId;
    slyde::Id highestConnectionId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GraphModel)
};
} // namespace graph
