#pragma once

#include "mapping/core/GraphModel.h"
#include "mapping/tests/ChipGraphPlugin.h"

#include <string>
#include <vector>

namespace mapping::test
{
/** Writes every notification of a graph and of its objects into a shared log. */
class GraphLog : public graph::GraphModelListener, public graph::GraphObjectModelListener
{
public:
    explicit GraphLog(std::vector<std::string>& sharedLog) : log(sharedLog) {}

    void graphObjectAdded(const graph::GraphModel*, const graph::GraphObjectModel* o) override
    {
        write("graph: added " + id(o));
    }
    void graphObjectRenamed(const graph::GraphModel*, const graph::GraphObjectModel* o) override
    {
        write("graph: renamed " + id(o) + " " + o->getName().toStdString());
    }
    void graphObjectRemoved(const graph::GraphModel*, const graph::GraphObjectModel* o) override
    {
        write("graph: removed " + id(o));
    }
    void graphConnectionAdded(const graph::GraphModel*, const graph::GraphConnectionModel* c) override
    {
        write("graph: connection added " + id(c));
    }
    void graphConnectionRemoved(const graph::GraphModel*, const graph::GraphConnectionModel* c) override
    {
        write("graph: connection removed " + id(c));
    }
    void objectRenamed(const graph::GraphObjectModel* o) override { write("object " + id(o) + ": renamed"); }
    void objectConnectionAdded(const graph::GraphObjectModel* o, const graph::GraphConnectionModel* c) override
    {
        write("object " + id(o) + ": connection added " + id(c));
    }
    void objectConnectionRemoved(const graph::GraphObjectModel* o, const graph::GraphConnectionModel* c) override
    {
        write("object " + id(o) + ": connection removed " + id(c));
    }

private:
    template <typename Element>
    static std::string id(const Element* e)
    {
        return std::to_string(e->getId().getValue());
    }
    void write(const std::string& line) { log.push_back(line); }

    std::vector<std::string>& log;
};
} // namespace mapping::test
