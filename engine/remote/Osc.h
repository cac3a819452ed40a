#pragma once

#include "remote/Server.h"

namespace control
{
class AliasTranslator;
}

namespace tarvelion_engine
{
/** The engine's attachment to the remote server: a process-wide listener of the server from the
    program's controller set-up to its shut-down. It neither starts, stops nor deletes the server. */
class Osc final : public osc::Server::ServerListener
{
public:
    /** The bridge, made and registered with the server on first use. Message thread. */
    static Osc* getInstance();
    /** The bridge when it exists; never makes one. */
    static Osc* getInstanceWithoutCreating();
    /** Removes the bridge from the server and deletes it; nothing when there is none. */
    static void deleteInstance();

    Osc();
    ~Osc() override;

    void serverStarted() override {}
    void serverStopped() override {}
    void numClientsChanged(int) override {}

    JUCE_DECLARE_NON_COPYABLE(Osc)
};

/** Hands the program's aliases to the remote server, making the server first when there is none;
    a start that waited for them runs now. */
void setRemoteServerAliasRegistry(control::AliasTranslator* registry);
/** Deletes the remote server (its thread, browsers and clients end); nothing when there is none. A
    later access makes a new server, so the bridge goes first. */
void deleteRemoteServer();
} // namespace tarvelion_engine
