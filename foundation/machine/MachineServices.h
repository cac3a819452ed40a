#pragma once

namespace machine
{
/** Starts the machine services: with identifyMachine set, the background computation of the
    machine identifier; without it, identification is switched off (the identifier becomes 0).
    Does nothing while a retriever exists. Message thread. */
void initialise(bool identifyMachine);

/** Stops the machine services: waits for and deletes the retriever, then deletes the shared
    storage watcher if one is registered. Message thread. */
void shutdown();
} // namespace machine
