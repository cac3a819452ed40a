#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace tarvelion_engine
{
/** Asks, on a thread of its own, whether a JACK server serves clients and has somewhere to play:
    a client of the given name opens (never starting a server), finds at least one port that takes
    audio, and closes. The toolkit opens its JACK clients on the message thread; the device
    retries ask here first, so the window never waits in the JACK library on a server that is
    still coming up.
    One probe runs at a time; a probe still blocked when the object goes is left to end alone.
    Any thread. */
class JackServerProbe
{
public:
    explicit JackServerProbe(std::string clientName);
    /** Waits a few seconds for a running probe; one still blocked then is left behind. */
    ~JackServerProbe();

    /** Starts a probe unless one is running. */
    void start();
    /** True once a probe since the last call found the server ready (and forgets it). */
    bool takeServerReady();
    /** True while a probe runs. */
    bool isRunning() const;

    /** One probe, on the calling thread: true when the server took the client and has a port
        that takes audio. */
    static bool serverIsReady(const std::string& clientName);

private:
    struct State
    {
        mutable std::mutex lock;
        std::condition_variable ended;
        bool running = false;
        bool ready = false;
    };
    const std::string clientName;
    const std::shared_ptr<State> state;
};
} // namespace tarvelion_engine
