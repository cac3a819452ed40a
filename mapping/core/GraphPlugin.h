#pragma once

#include "foundation/slyde/Id.h"
#include "mapping/core/PortDescriptions.h"

#include <cstdint>
#include <memory>

// The boundary between a graph model and the engine that runs it. A plug-in offers object classes and
// creates engines; an engine holds the live objects of one graph under the graph's object ids and
// answers the model's questions before the model records a change. Message thread only.
namespace graph_plugin
{
class GraphEngine;

class GraphPluginBase
{
public:
    virtual ~GraphPluginBase() = default;
    /** The plug-in's name as UTF-8 text. */
    virtual const char* getName() const = 0;
    virtual bool isExtension() const = 0;
};

class GraphPlugin : public GraphPluginBase
{
public:
    GraphPlugin();
    ~GraphPlugin() override;

    bool isExtension() const override { return false; }

    /** The class names, refilled at every call; the list is the plug-in's own and stays valid until
        the next call. */
    virtual ClassNameList* getObjectClassNames();
    virtual int32_t getNumObjectClasses() const = 0;
    virtual void fillObjectClassNames(ClassNameList* list) = 0;
    /** A new engine, owned by the caller until it hands it back through destroyEngine. */
    virtual GraphEngine* createEngine() = 0;
    /** Deletes an engine this plug-in created; null is ignored. */
    virtual void destroyEngine(GraphEngine* engine) = 0;

private:
    std::unique_ptr<ClassNameList, void (*)(ClassNameList*)> classNames;
};

class GraphExtensionPlugin : public GraphPluginBase
{
public:
    bool isExtension() const override { return true; }
};

/** The live objects of one graph, keyed by the graph's object ids. Texts it returns are its own and
    stay valid until the next call of the same query. */
class GraphEngine
{
public:
    explicit GraphEngine(GraphPlugin* plugin);
    virtual ~GraphEngine();

    /** True when an object of that class now exists under the id; false for a class it lacks. */
    virtual bool createObject(const char* className, const slyde::Id& id) = 0;
    /** Called after the model has removed the object's connections. */
    virtual void removeObject(const slyde::Id& id) = 0;
    virtual const char* getObjectClassName(const slyde::Id& id) = 0;
    /** The engine's own object under the id, for the caller to cast; null when there is none. */
    virtual void* getEngineObject(const slyde::Id&) { return nullptr; }
    virtual void showObjectViewer(const slyde::Id& id) = 0;
    /** Appends one description per port of the object to the (empty) list. */
    virtual void describePorts(const slyde::Id& id, PortDescriptionList* list) = 0;
    /** True when the port took the value; without propagate the value does not travel on. */
    virtual bool setPortValue(const slyde::Id& id, const char* port, const char* value, bool propagate) = 0;
    /** The port's text form, or null. */
    virtual const char* getPortValue(const slyde::Id& id, const char* port) = 0;

    virtual int32_t getNumCommands() { return 0; }
    virtual const char* getCommandName(int32_t) { return nullptr; }
    virtual void performCommand() {}

    /** True when an input takes one connection only (the model then drops an older one first). */
    virtual bool hasExclusiveInputs() = 0;
    virtual bool connect(const slyde::Id& source, const char* sourcePort, const slyde::Id& destination,
                         const char* destinationPort) = 0;
    virtual bool disconnect(const slyde::Id& source, const char* sourcePort, const slyde::Id& destination,
                            const char* destinationPort) = 0;

    virtual bool canBeChild(const slyde::Id&) { return false; }
    /** When the object takes children and a limit is asked for, writes the largest number of children
        (-1: no limit); the default takes none and writes nothing. */
    virtual bool canHaveChildren(const slyde::Id&, int32_t* /*limit*/ = nullptr) { return false; }
    virtual bool allowsSeveralParents(const slyde::Id&) { return false; }
    virtual int32_t getNumChildren(const slyde::Id&) { return 0; }
    virtual bool appendChild(const slyde::Id& parent, const slyde::Id& child)
    {
        return insertChild(parent, child, getNumChildren(parent));
    }
    virtual bool insertChild(const slyde::Id&, const slyde::Id&, int32_t /*position*/) { return false; }
    virtual void removeChild(const slyde::Id&, int32_t /*position*/) {}

    GraphPlugin* getPlugin() const noexcept { return plugin; }
    const char* getPluginName() const { return plugin->getName(); }
    /** The object's ports, described anew; valid until the next call. */
    const PortDescriptionList* getPortDescriptions(const slyde::Id& id);
    /** Removes the children at position 0 as many times as the object had children. */
    void removeAllChildren(const slyde::Id& id);

private:
    GraphPlugin* const plugin;
    std::unique_ptr<PortDescriptionList> portDescriptions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GraphEngine)
};
} // namespace graph_plugin
