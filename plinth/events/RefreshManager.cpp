#include "plinth/events/RefreshManager.h"

#include "foundation/realtime/SharedInstance.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>

namespace plinth
{
namespace
{
// Created on first use under the holder's lock; a call from inside the constructor gets null.
using RefreshManagerHolder = realtime::SharedInstance<RefreshManager>;

template <typename T>
bool containsSorted(const std::vector<T*>& list, const T* item) noexcept
{
    return std::binary_search(list.begin(), list.end(), item, std::less<const T*>());
}

template <typename T>
void insertSorted(std::vector<T*>& list, T* item)
{
    auto it = std::lower_bound(list.begin(), list.end(), item, std::less<const T*>());
    if (it == list.end() || *it != item)
        list.insert(it, item);
}

template <typename T>
bool eraseSorted(std::vector<T*>& list, const T* item)
{
    auto it = std::lower_bound(list.begin(), list.end(), item, std::less<const T*>());
    if (it == list.end() || *it != item)
        return false;
    list.erase(it);
    return true;
}
} // namespace

//==============================================================================
Refreshable::Refreshable(const juce::String& refreshableName) : name(refreshableName)
{
    if (auto* manager = RefreshManager::getInstance())
        manager->addRefreshable(this);
}

Refreshable::~Refreshable()
{
    // A refreshable that outlives the manager (deleted at shut-down) has nothing to unregister from.
    if (auto* manager = RefreshManager::getInstanceWithoutCreating())
        manager->removeRefreshable(this);
}

void Refreshable::refresh(double)
{
    if (auto* component = dynamic_cast<juce::Component*>(this))
        if (component->isShowing())
            component->repaint();
}

void Refreshable::requestRefresh()
{
    auto* manager = RefreshManager::getInstanceWithoutCreating();
    if (manager != nullptr && manager->isInFrame() && juce::MessageManager::existsAndIsCurrentThread())
        refresh(manager->getFrameTime());
    else
        needsRefresh = true;
}

void Refreshable::setContinuous(bool shouldBeContinuous)
{
    continuous = shouldBeContinuous;
    if (shouldBeContinuous)
        needsRefresh = true;
}

void Refreshable::setRefreshPeriod(int periodMs)
{
    if (auto* manager = RefreshManager::getInstanceWithoutCreating())
        manager->setRefreshPeriod(this, periodMs);
}

double Refreshable::getFrameTime()
{
    auto* manager = RefreshManager::getInstanceWithoutCreating();
    return manager != nullptr ? manager->getFrameTime() : 0.0;
}

//==============================================================================
RefreshManager* RefreshManager::getInstance()
{
    return RefreshManagerHolder::get([] { return new RefreshManager(); });
}

RefreshManager* RefreshManager::getInstanceWithoutCreating() noexcept
{
    return RefreshManagerHolder::getWithoutCreating();
}

RefreshManager::RefreshManager() { start(); }

RefreshManager::~RefreshManager()
{
    stopRefreshTimers();
    stopFrameTimer();
    RefreshManagerHolder::forget(this);
}

int RefreshManager::intervalFor(float framesPerSecond) noexcept
{
    // The quotient in single precision, rounded to the nearest whole millisecond; kept in the
    // timer's range for very high or very low rates.
    const float ms = 1000.0f / framesPerSecond;
    return juce::roundToInt(juce::jlimit(1.0f, 1.0e9f, ms));
}

int RefreshManager::getFrameInterval() const noexcept { return framesRunning ? intervalFor(frameRate) : 0; }

void RefreshManager::setFrameRate(float framesPerSecond)
{
    // A rate of 0 (or below, or NaN) has no interval: refused rather than divided by.
    if (!(framesPerSecond > 0.0f) || !std::isfinite(framesPerSecond))
        return;
    if (framesPerSecond == frameRate)
        return;
    frameRate = framesPerSecond;
    start();
    sendChangeMessage();
}

float RefreshManager::getMeasuredFrameRate() const noexcept
{
    // Measured between frame starts, not up to the last frame's end: a frame with nothing to
    // refresh can be shorter than the clock's microsecond, and a first frame would then seem to
    // have taken no time at all.
    if (frameCount <= 0.0)
        return 0.0f;
    const double ms = lastFrameStartSinceOrigin + static_cast<double>(intervalFor(frameRate));
    return static_cast<float>(frameCount / (ms / 1000.0));
}

void RefreshManager::start()
{
    const int interval = intervalFor(frameRate);
    framesRunning = true;
    nextFrameDue = juce::Time::getMillisecondCounterHiRes() + interval;
    // The relay's ticks serve a clock started on the message thread (where its clients are made).
    if (interval < realtime::AudioToMessageRelay::intervalMs || !juce::MessageManager::existsAndIsCurrentThread())
    {
        tick.reset();
        juce::Timer::startTimer(interval);
        return;
    }
    juce::Timer::stopTimer();
    if (tick == nullptr)
        tick = std::make_unique<realtime::AudioToMessageRelay::Client>([this] { onTick(); },
                                                                       realtime::AudioToMessageRelay::Mode::everyTick);
}

void RefreshManager::stopFrameTimer()
{
    framesRunning = false;
    tick.reset();
    juce::Timer::stopTimer();
}

void RefreshManager::onTick()
{
    // A frame that opened a loop of its own leaves the ticks inside it alone.
    if (!framesRunning || inFrame)
        return;
    const double now = juce::Time::getMillisecondCounterHiRes();
    constexpr double halfTick = realtime::AudioToMessageRelay::intervalMs / 2.0;
    if (now + halfTick < nextFrameDue)
        return;
    // The next frame is due one interval after this one was; a clock that fell a whole interval
    // behind (a long pass of the loop) starts again from now rather than catching up.
    const double interval = intervalFor(frameRate);
    nextFrameDue += interval;
    if (nextFrameDue + halfTick <= now)
        nextFrameDue = now + interval;
    timerCallback();
}

void RefreshManager::stopRefreshTimers()
{
    for (const auto& entry : idsById)
        juce::MultiTimer::stopTimer(entry.first);
}

void RefreshManager::stop()
{
    stopRefreshTimers();
    stopFrameTimer();
}

bool RefreshManager::isRegistered(const Refreshable* refreshable) const noexcept
{
    return containsSorted(registered, refreshable);
}

int RefreshManager::getRefreshableId(const Refreshable* refreshable) const noexcept
{
    auto it = std::lower_bound(idsByObject.begin(), idsByObject.end(), refreshable,
                               [](const std::pair<Refreshable*, int>& e, const Refreshable* r) {
                                   return std::less<const Refreshable*>()(e.first, r);
                               });
    return it != idsByObject.end() && it->first == refreshable ? it->second : -1;
}

void RefreshManager::addRefreshable(Refreshable* refreshable)
{
    if (refreshable == nullptr)
        return;
    if (inFrame)
    {
        insertSorted(pendingAdditions, refreshable);
        return;
    }
    registerNow(refreshable);
}

void RefreshManager::registerNow(Refreshable* refreshable)
{
    if (isRegistered(refreshable))
        return;
    insertSorted(registered, refreshable);
    const int id = nextId++;
    idsById.emplace_back(id, refreshable); // ids only grow, so the list stays sorted
    auto it = std::lower_bound(idsByObject.begin(), idsByObject.end(), refreshable,
                               [](const std::pair<Refreshable*, int>& e, const Refreshable* r) {
                                   return std::less<const Refreshable*>()(e.first, r);
                               });
    idsByObject.insert(it, { refreshable, id });
}

void RefreshManager::removeRefreshable(Refreshable* refreshable)
{
    if (refreshable == nullptr)
        return;
    if (inFrame)
    {
        // One created and destroyed within the frame is simply forgotten; otherwise it waits.
        if (!eraseSorted(pendingAdditions, refreshable))
            insertSorted(pendingRemovals, refreshable);
        return;
    }
    unregisterNow(refreshable);
}

void RefreshManager::unregisterNow(Refreshable* refreshable)
{
    if (eraseSorted(registered, refreshable))
    {
        const int id = getRefreshableId(refreshable);
        if (id >= 0)
        {
            juce::MultiTimer::stopTimer(id);
            auto byId = std::lower_bound(idsById.begin(), idsById.end(), id,
                                         [](const std::pair<int, Refreshable*>& e, int i) { return e.first < i; });
            if (byId != idsById.end() && byId->first == id)
                idsById.erase(byId);
            idsByObject.erase(std::find_if(idsByObject.begin(), idsByObject.end(),
                                           [refreshable](const auto& e) { return e.first == refreshable; }));
        }
        return;
    }
    eraseSorted(pendingAdditions, refreshable);
}

void RefreshManager::requestRefresh(Refreshable* refreshable)
{
    if (refreshable != nullptr)
        refreshable->requestRefresh();
}

void RefreshManager::setRefreshPeriod(Refreshable* refreshable, int periodMs)
{
    const int id = getRefreshableId(refreshable);
    if (id < 0)
        return;
    if (periodMs > 0)
        juce::MultiTimer::startTimer(id, periodMs);
    else
        juce::MultiTimer::stopTimer(id);
}

void RefreshManager::startRefreshTimer(int timerId, int periodMs) { juce::MultiTimer::startTimer(timerId, periodMs); }

void RefreshManager::stopRefreshTimer(int timerId) { juce::MultiTimer::stopTimer(timerId); }

void RefreshManager::timerCallback(int timerId)
{
    auto it = std::lower_bound(idsById.begin(), idsById.end(), timerId,
                               [](const std::pair<int, Refreshable*>& e, int i) { return e.first < i; });
    if (it != idsById.end() && it->first == timerId)
        it->second->needsRefresh = true;
}

void RefreshManager::timerCallback()
{
    // Message thread. Registrations and removals made during the loop wait in the pending lists.
    inFrame = true;
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (origin == 0.0)
        origin = now;
    frameStart = now;

    notify(this, FrameStartNotification(frameStart - origin));

    const size_t n = registered.size();
    const double t = frameStart - origin;
    for (size_t i = 0; i < n; ++i)
    {
        Refreshable* r = registered[i];
        if (containsSorted(pendingRemovals, r))
            continue; // may already be destroyed: not touched
        if (!r->needsRefresh.load() || !(t > r->lastRefreshTime))
            continue;
        r->refresh(t);
        // The object may have destroyed itself inside refresh.
        if (containsSorted(pendingRemovals, r))
            continue;
        r->needsRefresh = r->continuous;
        r->lastRefreshTime = t;
    }

    frameEnd = juce::Time::getMillisecondCounterHiRes();
    lastFrameStartSinceOrigin = frameStart - origin;
    frameCount += 1.0;
    inFrame = false;

    notify(this, FrameStopNotification(frameEnd - origin));

    auto removals = std::move(pendingRemovals);
    pendingRemovals.clear();
    for (auto* r : removals)
        unregisterNow(r);
    auto additions = std::move(pendingAdditions);
    pendingAdditions.clear();
    for (auto* r : additions)
        registerNow(r);
}
} // namespace plinth
