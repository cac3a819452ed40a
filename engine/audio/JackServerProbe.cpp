/*
 * Runs the JACK scan on a detached thread and hands the result over through a state that both
 * sides share. Starting sets the running flag; the thread clears it, stores what it found and
 * wakes any waiter, all under one lock. The list is then collected by moving it out, which leaves
 * null behind.
 */
#include "engine/audio/JackServerProbe.h"

#include <thread>

namespace tarvelion_engine
{
JackServerProbe::JackServerProbe() : state(std::make_shared<State>()) {}

JackServerProbe::~JackServerProbe() { waitUntilEnded(std::chrono::seconds(5)); }

void JackServerProbe::start()
{
    {
        const std::lock_guard<std::mutex> held(state->lock);
        if (state->running)
            return;
        state->running = true;
    }
    // The thread holds the state: a probe that outlives this object still has it.
    std::thread([shared = state] {
        auto scan = scanServer();
        // Taken only after the scan, so a scan that hangs never blocks start, isRunning or
        // takeScan.
        const std::lock_guard<std::mutex> held(shared->lock);
        shared->running = false;
        // A probe that finds nothing leaves an earlier list, not yet taken, in place.
        if (scan != nullptr)
            shared->scan = std::move(scan);
        shared->ended.notify_all();
    }).detach();
}

bool JackServerProbe::waitUntilEnded(std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> held(state->lock);
    return state->ended.wait_for(held, timeout, [this] { return !state->running; });
}

std::unique_ptr<juce::AudioIODeviceType> JackServerProbe::takeScan()
{
    const std::lock_guard<std::mutex> held(state->lock);
    return std::move(state->scan);
}

bool JackServerProbe::isRunning() const
{
    const std::lock_guard<std::mutex> held(state->lock);
    return state->running;
}

std::unique_ptr<juce::AudioIODeviceType> JackServerProbe::scanServer()
{
    std::unique_ptr<juce::AudioIODeviceType> type(juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (type == nullptr)
        return nullptr;
    type->scanForDevices();
    if (type->getDeviceNames(false).isEmpty())
        return nullptr;
    return type;
}
} // namespace tarvelion_engine
