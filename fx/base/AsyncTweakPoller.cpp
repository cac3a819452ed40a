#include "fx/base/AsyncTweakPoller.h"

#include "dsp/units/UnitDescription.h"
#include "fx/base/Fx.h"

#include <cmath>

namespace fx
{
bool AsyncTweakPoller::PeriodTimer::advance(int n)
{
    if (sampleRate <= 0.0 || periodMs <= 0.0)
        return false;
    const double phase = std::fmod(nowMs - startMs, periodMs);
    const double before = nowMs;
    nowMs += n / (sampleRate / 1000.0);
    // A block that ends exactly on a boundary has reached it: with blocks of one period each
    // and a strict comparison no block would ever count.
    return nowMs - (before - phase) >= periodMs;
}

AsyncTweakPoller::AsyncTweakPoller(Fx* owner) : fx(owner) {}

AsyncTweakPoller::~AsyncTweakPoller() = default;

void AsyncTweakPoller::addPoll(int tweakIndex, double periodMs)
{
    Poll poll;
    poll.tweakIndex = tweakIndex;
    poll.timer.periodMs = periodMs;
    polls.push_back(poll);
}

void AsyncTweakPoller::describe(audio::UnitDescription&) {}

void AsyncTweakPoller::prepare(const audio::ProcessSetup& setup)
{
    bool anyPeriod = false;
    for (Poll& poll : polls)
    {
        poll.timer.sampleRate = setup.sampleRate;
        poll.timer.nowMs = poll.timer.startMs;
        anyPeriod = anyPeriod || poll.timer.periodMs > 0.0;
    }
    // Without a message manager (a headless render) nobody could be told: only count.
    // Several boundaries before the message thread runs give one notification.
    if (anyPeriod && relay == nullptr && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        relay = std::make_unique<realtime::AudioToMessageRelay::Client>([this] {
            if (fx != nullptr)
                fx->notifyChanged();
        });
}

void AsyncTweakPoller::process(audio::ProcessContext& context)
{
    if (context.buffer == nullptr)
        return;
    const int n = context.buffer->getNumSamples();
    bool boundary = false;
    for (Poll& poll : polls)
        boundary = poll.timer.advance(n) || boundary;
    if (boundary)
    {
        triggers.fetch_add(1, std::memory_order_relaxed);
        if (relay != nullptr)
            relay->request();
    }
}

void AsyncTweakPoller::release()
{
    for (Poll& poll : polls)
        poll.timer.sampleRate = 0.0;
    relay.reset();
}
} // namespace fx
