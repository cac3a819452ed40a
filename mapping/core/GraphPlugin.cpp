/*
 * The two list queries empty a list they keep, have the subclass fill it and hand out a plain
 * pointer to it.
 */
#include "mapping/core/GraphPlugin.h"

namespace graph_plugin
{
GraphPlugin::GraphPlugin() : classNames(createClassNameList(), &destroyClassNameList) {}

GraphPlugin::~GraphPlugin() = default;

ClassNameList* GraphPlugin::getObjectClassNames()
{
    clearClassNameList(classNames.get());
    fillObjectClassNames(classNames.get());
    return classNames.get();
}

GraphEngine::GraphEngine(GraphPlugin* owner) : plugin(owner), portDescriptions(std::make_unique<PortDescriptionList>())
{
}

GraphEngine::~GraphEngine() = default;

const PortDescriptionList* GraphEngine::getPortDescriptions(const slyde::Id& id)
{
    portDescriptions->descriptions.clear();
    describePorts(id, portDescriptions.get());
    return portDescriptions.get();
}

void GraphEngine::removeAllChildren(const slyde::Id& id)
{
    // The count is taken once, before the first removal, so the loop ends even when removeChild
    // removes nothing, as its default does.
    for (int32_t remaining = getNumChildren(id); remaining > 0; --remaining)
        removeChild(id, 0);
}
} // namespace graph_plugin
