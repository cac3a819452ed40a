/*
 * Keeps a graph's records of objects and connections in step with the engine behind them. An add
 * asks the engine first, then stores the record, then notifies, so a listener can already look up
 * what it is told about. A removal goes the same way and holds a reference to the record until the
 * last listener has been told. Connections name their ends by id, and the connection queries scan
 * the records in order of addition. Objects have to be added before the connections that name
 * them, and removing an object takes its connections away first.
 */
#include "mapping/core/GraphModel.h"

#include <algorithm>

namespace graph
{
namespace
{
using GraphObjectAddedNote = core::UnaryNotification<GraphModel, GraphModelListener, const GraphObjectModel*,
                                                     &GraphModelListener::graphObjectAdded>;
using GraphObjectRenamedNote = core::UnaryNotification<GraphModel, GraphModelListener, const GraphObjectModel*,
                                                       &GraphModelListener::graphObjectRenamed>;
using GraphObjectRemovedNote = core::UnaryNotification<GraphModel, GraphModelListener, const GraphObjectModel*,
                                                       &GraphModelListener::graphObjectRemoved>;
using GraphConnectionAddedNote = core::UnaryNotification<GraphModel, GraphModelListener, const GraphConnectionModel*,
                                                         &GraphModelListener::graphConnectionAdded>;
using GraphConnectionRemovedNote = core::UnaryNotification<GraphModel, GraphModelListener, const GraphConnectionModel*,
                                                           &GraphModelListener::graphConnectionRemoved>;
using GraphRenamedNote =
    core::NullaryNotification<GraphObjectModel, GraphObjectModelListener, &GraphObjectModelListener::objectRenamed>;
using GraphObjectConnectionAddedNote =
    core::UnaryNotification<GraphObjectModel, GraphObjectModelListener, const GraphConnectionModel*,
                            &GraphObjectModelListener::objectConnectionAdded>;
using GraphObjectConnectionRemovedNote =
    core::UnaryNotification<GraphObjectModel, GraphObjectModelListener, const GraphConnectionModel*,
                            &GraphObjectModelListener::objectConnectionRemoved>;

bool graphIdAbove(const slyde::Id& id, const slyde::Id& highest) { return id.getValue() > highest.getValue(); }

// The pointer leads into the string's own storage, so it is good only while that string lives
// unchanged; the callers here use it within a single engine call.
const char* graphUtf8(const juce::String& text) { return text.toRawUTF8(); }
} // namespace

// Both ends are kept as ids, not pointers, so a connection does not keep its objects alive.
GraphFlowConnectionModel::GraphFlowConnectionModel(const slyde::Id& connectionId, const slyde::Id& sourceObject,
                                                   const juce::String& sourcePort, const slyde::Id& destinationObject,
                                                   const juce::String& destinationPort)
    : GraphConnectionModel(connectionId), sourceObjectId(sourceObject), sourcePortName(sourcePort),
      destinationObjectId(destinationObject), destinationPortName(destinationPort)
{
}

// The position is only the starting one: GraphModel shifts it as siblings are inserted before this
// child or removed from before it.
GraphHierarchicalConnectionModel::GraphHierarchicalConnectionModel(const slyde::Id& connectionId,
                                                                   const slyde::Id& parentObject,
                                                                   const slyde::Id& childObject, int32_t childPosition)
    : GraphConnectionModel(connectionId), parentObjectId(parentObject), childObjectId(childObject),
      position(childPosition)
{
}

GraphObjectModel::GraphObjectModel(graph_plugin::GraphEngine* graphEngine, const juce::String& objectClassName,
                                   const juce::String& objectName, const slyde::Id& objectId)
    : engine(graphEngine), id(objectId), name(objectName), className(objectClassName)
{
}

GraphObjectModel::~GraphObjectModel() = default;

void GraphObjectModel::setName(const juce::String& newName)
{
    if (newName == name)
        return;
    // Stored before the notification, so that a listener reading getName() gets the new name. The
    // graph's name index is not touched here, which is why renameObject updates it around this
    // call.
    name = newName;
    listeners.notify(this, GraphRenamedNote());
}

void* GraphObjectModel::getEngineObject() const { return engine->getEngineObject(id); }

void GraphObjectModel::showViewer() const { engine->showObjectViewer(id); }

const graph_plugin::PortDescriptionList* GraphObjectModel::getPortDescriptions() const
{
    return engine->getPortDescriptions(id);
}

bool GraphObjectModel::setPortValue(const juce::String& port, const juce::String& value, bool propagate) const
{
    return engine->setPortValue(id, graphUtf8(port), graphUtf8(value), propagate);
}

bool GraphObjectModel::getPortValue(const juce::String& port, juce::String& value) const
{
    const char* text = engine->getPortValue(id, graphUtf8(port));
    // Null is the only failure: an empty text still counts as a value and returns true. On failure
    // the caller's string keeps what it held.
    if (text == nullptr)
        return false;
    // Copies the text, so the result does not depend on how long the engine keeps its buffer.
    value = juce::String::fromUTF8(text);
    return true;
}

bool GraphObjectModel::canBeChild() const { return engine->canBeChild(id); }

bool GraphObjectModel::canHaveChildren() const { return engine->canHaveChildren(id); }

int32_t GraphObjectModel::getMaxChildren() const
{
    // Preset to -1, so that "no limit" is the answer when the engine writes nothing here.
    int32_t limit = -1;
    engine->canHaveChildren(id, &limit);
    return limit;
}

int32_t GraphObjectModel::getNumChildren() const { return engine->getNumChildren(id); }

void GraphObjectModel::notifyConnectionAdded(const GraphConnectionModel* connection)
{
    listeners.notify(this, GraphObjectConnectionAddedNote(connection));
}

void GraphObjectModel::notifyConnectionRemoved(const GraphConnectionModel* connection)
{
    listeners.notify(this, GraphObjectConnectionRemovedNote(connection));
}

GraphModel::GraphModel(graph_plugin::GraphEngine* graphEngine) : engine(graphEngine) {}

GraphModel::~GraphModel()
{
    // The engine goes back first and releases its objects; the records follow without notifications.
    if (engine != nullptr)
        engine->getPlugin()->destroyEngine(engine);
    // The name index holds plain pointers, so it is emptied before the collection that holds the
    // references to the objects.
    childConnections.clear();
    flowConnections.clear();
    objectsByName.clear();
    objects.clear();
}

// Copes with a graph that has no engine, as the destructor does; the methods that add or remove
// elements need one.
graph_plugin::GraphPlugin* GraphModel::getPlugin() const { return engine != nullptr ? engine->getPlugin() : nullptr; }

bool GraphModel::addObject(GraphObjectModel* object)
{
    if (!engine->createObject(graphUtf8(object->getClassName()), object->getId()))
        return false;
    objects.append(object);
    // A second object with the same name takes over the index entry, while both stay in the
    // collection.
    objectsByName.insert_or_assign(object->getName(), object);
    // Objects may arrive with ids of their own, so the counter follows the highest: after ids 4
    // and 9 it stands at 9, a later 6 leaves it there, and nextObjectId() gives 10.
    if (graphIdAbove(object->getId(), highestObjectId))
        highestObjectId = object->getId();
    listeners.notify(this, GraphObjectAddedNote(object));
    return true;
}

bool GraphModel::renameObject(const slyde::Id& id, const juce::String& newName)
{
    GraphObjectModel* object = objects.findById(id);
    if (object == nullptr || newName == object->getName() || objectsByName.count(newName) != 0)
        return false;
    // With duplicate names the entry may belong to another object, so it is erased only if it
    // points to this one. This has to come before setName(), since the old name is the key to look
    // up.
    if (auto old = objectsByName.find(object->getName()); old != objectsByName.end() && old->second == object)
        objectsByName.erase(old);
    objectsByName.insert_or_assign(newName, object);
    // The object's own listeners hear of the new name first, then the graph's; by then the index
    // already holds it.
    object->setName(newName);
    listeners.notify(this, GraphObjectRenamedNote(object));
    return true;
}

void GraphModel::removeObject(GraphObjectModel* object)
{
    // Done while the object is still recorded and known to the engine, so that the disconnects
    // still have both ends and the object's listeners hear of each lost connection.
    removeConnectionsOf(object);
    // The collection may hold the last reference, and the object is still needed for the name
    // lookup and the notification.
    const core::Ref<GraphObjectModel> keepAlive(object);
    engine->removeObject(object->getId());
    objects.remove(object);
    if (auto named = objectsByName.find(object->getName()); named != objectsByName.end() && named->second == object)
        objectsByName.erase(named);
    listeners.notify(this, GraphObjectRemovedNote(object));
}

void GraphModel::removeConnectionsOf(GraphObjectModel* object)
{
    const slyde::Id& id = object->getId();
    // Walks a copy because each removal changes the collection. A connection from the object to
    // itself matches once and is removed once.
    for (const auto& connection : flowConnections.snapshot())
        if (connection->getSourceObjectId() == id || connection->getDestinationObjectId() == id)
            removeFlowConnection(connection.get());
    // The copy shares the connection objects, so positions stay current during the walk: with
    // children added at 0, 1 and 2, removing the first moves the others to 0 and 1, and each of
    // the three removals reaches the engine with position 0.
    for (const auto& connection : childConnections.snapshot())
        if (connection->getParentObjectId() == id || connection->getChildObjectId() == id)
            removeChildConnection(connection.get());
}

core::Ref<GraphObjectModel> GraphModel::getObjectById(const slyde::Id& id) const
{
    return id.isNull() ? nullptr : objects.findById(id);
}

core::Ref<GraphObjectModel> GraphModel::getObjectByName(const juce::String& objectName) const
{
    // Scans instead of using the name index, which holds the latest object of a name: if ids 1 and
    // 2 share a name, the index leads to 2 and this returns 1.
    for (const auto& object : objects.elements())
        if (object->getName() == objectName)
            return object;
    return nullptr;
}

bool GraphModel::addFlowConnection(GraphFlowConnectionModel* connection)
{
    // The old connection must go before the connect call, so that the engine does not get a second
    // one for the same input.
    if (engine->hasExclusiveInputs())
        if (auto older =
                findFlowConnectionTo(connection->getDestinationObjectId(), connection->getDestinationPortName()))
            removeFlowConnection(older.get());
    if (!engine->connect(connection->getSourceObjectId(), graphUtf8(connection->getSourcePortName()),
                         connection->getDestinationObjectId(), graphUtf8(connection->getDestinationPortName())))
        return false;
    flowConnections.append(connection);
    raiseHighestConnectionId(connection->getId());
    notifyEnds(connection->getSourceObjectId(), connection->getDestinationObjectId(), connection, true);
    listeners.notify(this, GraphConnectionAddedNote(connection));
    return true;
}

void GraphModel::removeFlowConnection(GraphFlowConnectionModel* connection)
{
    engine->disconnect(connection->getSourceObjectId(), graphUtf8(connection->getSourcePortName()),
                       connection->getDestinationObjectId(), graphUtf8(connection->getDestinationPortName()));
    // Removing the record may drop the last reference, yet both notifications below still use the
    // connection.
    const core::Ref<GraphFlowConnectionModel> keepAlive(connection);
    flowConnections.remove(connection);
    listeners.notify(this, GraphConnectionRemovedNote(connection));
    notifyEnds(connection->getSourceObjectId(), connection->getDestinationObjectId(), connection, false);
}

// Where inputs are not exclusive, several connections may match; the one added first is returned.
core::Ref<GraphFlowConnectionModel> GraphModel::findFlowConnectionTo(const slyde::Id& destination,
                                                                     const juce::String& port) const
{
    for (const auto& connection : flowConnections.elements())
        if (connection->getDestinationObjectId() == destination && connection->getDestinationPortName() == port)
            return connection;
    return nullptr;
}

void GraphModel::disconnectInput(const slyde::Id& destination, const juce::String& port)
{
    if (auto connection = findFlowConnectionTo(destination, port))
        removeFlowConnection(connection.get());
}

// The result holds references of its own, so a caller may remove connections while walking it.
GraphModel::FlowConnections GraphModel::getFlowConnectionsFrom(const slyde::Id& source) const
{
    FlowConnections found;
    for (const auto& connection : flowConnections.elements())
        if (connection->getSourceObjectId() == source)
            found.push_back(connection);
    return found;
}

GraphModel::FlowConnections GraphModel::getFlowConnectionsTo(const slyde::Id& destination) const
{
    FlowConnections found;
    for (const auto& connection : flowConnections.elements())
        if (connection->getDestinationObjectId() == destination)
            found.push_back(connection);
    return found;
}

bool GraphModel::addChildConnection(GraphHierarchicalConnectionModel* connection)
{
    const slyde::Id& parent = connection->getParentObjectId();
    const slyde::Id& child = connection->getChildObjectId();
    // Any existing parent counts, even the same one, so such a child has to be removed before it
    // can be placed again.
    if (!engine->allowsSeveralParents(child) && findParentConnection(child, 0))
        return false;
    int32_t limit = -1;
    engine->canHaveChildren(parent, &limit);
    // A limit of 2 refuses a third child and a limit of 0 refuses the first; a negative limit
    // skips the test and leaves the decision to insertChild().
    if (limit >= 0 && engine->getNumChildren(parent) >= limit)
        return false;
    if (!engine->insertChild(parent, child, connection->getPosition()))
        return false;
    // Makes room as the engine did: inserting at 1 among positions 0, 1, 2 turns them into 0, 2,
    // 3. It has to run before the append, or the new connection would match the test and shift
    // itself.
    for (const auto& sibling : childConnections.elements())
        if (sibling->getParentObjectId() == parent && sibling->getPosition() >= connection->getPosition())
            sibling->incrementPosition();
    childConnections.append(connection);
    raiseHighestConnectionId(connection->getId());
    notifyEnds(parent, child, connection, true);
    listeners.notify(this, GraphConnectionAddedNote(connection));
    return true;
}

void GraphModel::removeChildConnection(GraphHierarchicalConnectionModel* connection)
{
    const slyde::Id& parent = connection->getParentObjectId();
    // The engine is given a position, not the child's id, so the recorded positions must agree
    // with the engine's order or another child is removed.
    engine->removeChild(parent, connection->getPosition());
    // Closes the gap: removing 1 from 0, 1, 2, 3 leaves 0, 1, 2. The removed connection keeps its
    // old position for the listeners to read.
    for (const auto& sibling : childConnections.elements())
        if (sibling.get() != connection && sibling->getParentObjectId() == parent
            && sibling->getPosition() > connection->getPosition())
            sibling->decrementPosition();
    // Also keeps the parent id valid, since that is a reference into the connection.
    const core::Ref<GraphHierarchicalConnectionModel> keepAlive(connection);
    childConnections.remove(connection);
    listeners.notify(this, GraphConnectionRemovedNote(connection));
    notifyEnds(parent, connection->getChildObjectId(), connection, false);
}

core::Ref<GraphHierarchicalConnectionModel> GraphModel::findChildConnection(const slyde::Id& parent,
                                                                            int32_t position) const
{
    for (const auto& connection : childConnections.elements())
        if (connection->getParentObjectId() == parent && connection->getPosition() == position)
            return connection;
    return nullptr;
}

// Later siblings move down, so calling this repeatedly with position 0 removes the children one
// after another. A position without a child does nothing.
void GraphModel::removeChildAt(const slyde::Id& parent, int32_t position)
{
    if (auto connection = findChildConnection(parent, position))
        removeChildConnection(connection.get());
}

core::Ref<GraphHierarchicalConnectionModel> GraphModel::findParentConnection(const slyde::Id& child, int n) const
{
    // The count drops only on a match, because the child test comes first: with n = 1 the first
    // match lowers it to 0 and the second is returned. Too few matches give null.
    for (const auto& connection : childConnections.elements())
        if (connection->getChildObjectId() == child && n-- == 0)
            return connection;
    return nullptr;
}

GraphModel::ChildConnections GraphModel::getChildConnectionsOf(const slyde::Id& parent) const
{
    ChildConnections found;
    for (const auto& connection : childConnections.elements())
        if (connection->getParentObjectId() == parent)
            found.push_back(connection);
    // The records are in order of addition: a child added at 0 and then another at 0 are stored
    // with positions 1 and 0, and sorting puts the later one first.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a->getPosition() < b->getPosition(); });
    return found;
}

// Each call uses up an id, even if the element is never added, and removals do not lower the
// counter, so an id is not handed out again.
slyde::Id GraphModel::nextObjectId() { return ++highestObjectId; }

// Flow and child connections share this one counter.
slyde::Id GraphModel::nextConnectionId() { return ++highestConnectionId; }

void GraphModel::raiseHighestConnectionId(const slyde::Id& id)
{
    if (graphIdAbove(id, highestConnectionId))
        highestConnectionId = id;
}

// The object named first is told first. When both ids are the same, that object is told twice.
void GraphModel::notifyEnds(const slyde::Id& first, const slyde::Id& second, const GraphConnectionModel* connection,
                            bool added) const
{
    // An end is told only when it is found; the engine connects only objects it knows.
    for (const auto& id : { first, second })
        if (auto* object = objects.findById(id))
            added ? object->notifyConnectionAdded(connection) : object->notifyConnectionRemoved(connection);
}
} // namespace graph
