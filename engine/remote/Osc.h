#pragma once

#include "remote/Server.h"

#include <atomic>

namespace tarvelion_engine
{
/** The engine's view of the remote server: how many remote clients it has. Joins the server's
    listeners while it exists. */
class Osc : public osc::Server::ServerListener
{
public:
    Osc();
    ~Osc() override;

    void serverStarted() override {}
    void serverStopped() override {}
    void numClientsChanged(int count) override { numClients = count; }

    int getNumClients() const noexcept { return numClients; }

private:
    std::atomic<int> numClients { 0 };
};
} // namespace tarvelion_engine
