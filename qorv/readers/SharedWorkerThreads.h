#pragma once

namespace qorv
{
/** Ends the four shared worker threads (asynchronous reading, bidirectional buffering, cache
    loading, sample writing) that exist, waiting for each; they are made again on their next use.
    At shut-down, before the pools and the signal library they use go. Message thread. */
void endSharedWorkerThreads();
} // namespace qorv
