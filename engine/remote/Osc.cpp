#include "engine/remote/Osc.h"

namespace tarvelion_engine
{
Osc::Osc()
{
    if (auto* server = osc::Server::getInstance())
        server->addListener(this);
}

Osc::~Osc()
{
    if (auto* server = osc::Server::getInstance())
        server->removeListener(this);
}
} // namespace tarvelion_engine
