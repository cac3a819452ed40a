/*
 * Collects repaint requests from worker threads in two sets and passes them to the message thread
 * in batches. Requests go to the back set while the front one waits to be repainted; run swaps
 * their roles once per cycle, and handleAsyncUpdate empties the front. The updatePending flag ties
 * the two together, keeping the sets from being swapped until the last batch is done.
 */
#include "ormolay/components/TimedRepainter.h"

#include "ormolay/components/ComponentAdditionalBehaviour.h"

#include <algorithm>
#include <mutex>

namespace ormolay
{
namespace
{
// Guards the instance pointer, while each instance's own lock guards its sets. forgetWidget takes
// this one first and the other inside it; the reverse order elsewhere could deadlock.
std::mutex repainterInstanceLock;
std::unique_ptr<TimedRepainter> repainterInstance;
} // namespace

// The derived widget is already gone at this point, so forgetting it only compares the pointer and
// never uses the object behind it.
ComponentAdditionalBehaviour::~ComponentAdditionalBehaviour() { TimedRepainter::forgetWidget(this); }

bool ComponentAdditionalBehaviour::setTemplateArgument(const juce::String& name, const juce::String& value)
{
    juce::StringPairArray arguments(true);
    arguments.set(name, value);
    return setTemplateArguments(arguments);
}

TimedRepainter::TimedRepainter() : juce::Thread("TimedRepainter") {}

TimedRepainter::~TimedRepainter()
{
    // The thread stops first, since a running one could trigger another update after the cancel.
    stopThread(100);
    cancelPendingUpdate();
}

TimedRepainter& TimedRepainter::getInstance()
{
    const std::lock_guard<std::mutex> guard(repainterInstanceLock);
    if (repainterInstance == nullptr)
        repainterInstance.reset(new TimedRepainter());
    return *repainterInstance;
}

void TimedRepainter::deleteInstance()
{
    // Declared outside the inner block so that the instance is destroyed after the lock is
    // released; its destructor waits for the thread, and other callers need not wait with it.
    std::unique_ptr<TimedRepainter> doomed;
    {
        const std::lock_guard<std::mutex> guard(repainterInstanceLock);
        doomed = std::move(repainterInstance);
    }
}

void TimedRepainter::requestRepaint(ComponentAdditionalBehaviour* widget) { getInstance().addComponent(widget); }

void TimedRepainter::forgetWidget(ComponentAdditionalBehaviour* widget)
{
    const std::lock_guard<std::mutex> guard(repainterInstanceLock);
    if (repainterInstance != nullptr)
        repainterInstance->forget(widget);
}

void TimedRepainter::forget(ComponentAdditionalBehaviour* widget)
{
    const juce::ScopedLock guard(lock);
    for (auto& set : sets)
        set.erase(std::remove(set.begin(), set.end(), widget), set.end());
}

void TimedRepainter::addComponent(ComponentAdditionalBehaviour* widget)
{
    auto* component = dynamic_cast<juce::Component*>(widget);
    if (component == nullptr)
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        component->repaint();
        return;
    }
    {
        const juce::ScopedLock guard(lock);
        // With front at 0, requests go to sets[1]. Duplicates are looked for in this set only, so
        // a widget already waiting in the front can be queued again for the next batch.
        auto& back = sets[1 - front];
        if (std::find(back.begin(), back.end(), widget) == back.end())
            back.push_back(widget);
    }
    if (!isThreadRunning())
        startThread();
}

int TimedRepainter::getNumPending() const
{
    const juce::ScopedLock guard(lock);
    // A widget waiting in both sets counts twice.
    return static_cast<int>(sets[0].size() + sets[1].size());
}

void TimedRepainter::run()
{
    auto last = juce::Time::currentTimeMillis();
    while (!threadShouldExit() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        if (!updatePending.load())
        {
            size_t pending = 0;
            {
                const juce::ScopedLock guard(lock);
                front = 1 - front;
                pending = sets[front].size();
            }
            if (pending > 0)
            {
                // Set before the trigger: handleAsyncUpdate may run at once, and if it cleared the
                // flag first, a later store of true would block all further batches.
                updatePending.store(true);
                triggerAsyncUpdate();
            }
        }
        const auto now = juce::Time::currentTimeMillis();
        const auto remaining = last + cycleMs - now;
        // A spent cycle still waits 2 ms. The lower bound also matters because JUCE treats a
        // negative timeout as waiting without end.
        wait(remaining <= 1 ? 2 : static_cast<int>(remaining));
        last = now;
    }
}

void TimedRepainter::handleAsyncUpdate()
{
    // The widgets are deleted on this thread too, and a deleted one left the set under the lock,
    // so every pointer taken here is alive while it is repainted.
    std::vector<ComponentAdditionalBehaviour*> batch;
    {
        const juce::ScopedLock guard(lock);
        // Swapping takes the batch out in one step, so the repaints run without the lock and
        // workers can go on queuing.
        batch.swap(sets[front]);
    }
    for (auto* widget : batch)
        if (auto* component = dynamic_cast<juce::Component*>(widget))
            component->repaint();
    updatePending.store(false);
}
} // namespace ormolay
