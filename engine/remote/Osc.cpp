/*
 * Keeps one process-wide listener attached to the remote server for as long as the object lives:
 * the constructor registers it and the destructor removes it.
 */
#include "engine/remote/Osc.h"

#include "foundation/realtime/SharedInstance.h"

namespace tarvelion_engine
{
namespace
{
using OscBridgeHolder = realtime::SharedInstance<Osc>;
} // namespace

Osc* Osc::getInstance()
{
    return OscBridgeHolder::get([] { return new Osc(); });
}

Osc* Osc::getInstanceWithoutCreating() { return OscBridgeHolder::getWithoutCreating(); }

void Osc::deleteInstance() { OscBridgeHolder::end(); }

Osc::Osc()
{
    if (auto* server = osc::Server::getInstance())
        server->addListener(this);
}

Osc::~Osc()
{
    // The server must still exist here, since getInstance would otherwise make a new one just to
    // leave it.
    if (auto* server = osc::Server::getInstance())
        server->removeListener(this);
    OscBridgeHolder::forget(this);
}

void setRemoteServerAliasRegistry(control::AliasTranslator* registry)
{
    if (auto* server = osc::Server::getInstance())
        server->setAliasTranslator(registry);
}

void deleteRemoteServer() { osc::Server::deleteInstance(); }
} // namespace tarvelion_engine
