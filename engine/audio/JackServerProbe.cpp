#include "engine/audio/JackServerProbe.h"

#include <jack/jack.h>

#include <chrono>
#include <thread>

namespace tarvelion_engine
{
JackServerProbe::JackServerProbe(std::string name) : clientName(std::move(name)), state(std::make_shared<State>()) {}

JackServerProbe::~JackServerProbe()
{
    std::unique_lock<std::mutex> held(state->lock);
    state->ended.wait_for(held, std::chrono::seconds(5), [this] { return !state->running; });
}

void JackServerProbe::start()
{
    {
        const std::lock_guard<std::mutex> held(state->lock);
        if (state->running)
            return;
        state->running = true;
    }
    // The thread holds the state: a probe that outlives this object still has it.
    std::thread([shared = state, name = clientName] {
        const bool ready = serverIsReady(name);
        const std::lock_guard<std::mutex> held(shared->lock);
        shared->running = false;
        shared->ready = shared->ready || ready;
        shared->ended.notify_all();
    }).detach();
}

bool JackServerProbe::takeServerReady()
{
    const std::lock_guard<std::mutex> held(state->lock);
    const bool ready = state->ready;
    state->ready = false;
    return ready;
}

bool JackServerProbe::isRunning() const
{
    const std::lock_guard<std::mutex> held(state->lock);
    return state->running;
}

bool JackServerProbe::serverIsReady(const std::string& name)
{
    jack_status_t status {};
    auto* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (client == nullptr)
        return false;
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
    const bool ready = ports != nullptr && ports[0] != nullptr;
    jack_free(static_cast<void*>(ports));
    jack_client_close(client);
    return ready;
}
} // namespace tarvelion_engine
