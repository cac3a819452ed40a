/*
 * Runs shared clocks that make registered elements blink together. The timer callback only flips
 * the phase and requests a refresh; refresh then hands the phase to the elements. The element list
 * and the elements' back pointers change under one lock, while the phase and the back pointers are
 * atomic and can be read without it.
 */
#include "plinth/events/Blinker.h"

#include "foundation/realtime/SharedInstance.h"

#include <algorithm>

namespace plinth
{
BlinkingElement::~BlinkingElement() { stopBlinking(); }

void BlinkingElement::stopBlinking()
{
    if (auto* b = blinker.load())
        b->removeElement(this);
}

bool BlinkingElement::isBlinkOn() const
{
    auto* b = blinker.load();
    return b != nullptr && b->isOn();
}

//==============================================================================
Blinker::Blinker(int periodMs) : Refreshable("Blinker"), period(periodMs) {}

Blinker::~Blinker()
{
    stopTimer();
    const juce::ScopedLock sl(lock);
    // Without this, an element that outlives the blinker would call removeElement on a deleted
    // object from its destructor.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        (*it)->blinker = nullptr;
    elements.clear();
}

int Blinker::getNumElements() const
{
    const juce::ScopedLock sl(lock);
    return static_cast<int>(elements.size());
}

void Blinker::addElement(BlinkingElement* element)
{
    if (element == nullptr)
        return;
    const juce::ScopedLock sl(lock);
    auto it = std::lower_bound(elements.begin(), elements.end(), element, std::less<BlinkingElement*>());
    if (it == elements.end() || *it != element)
        elements.insert(it, element);
    element->blinker = this;

    // The last stop may have left the phase off, so a restart sets it and requests a refresh
    // instead of waiting a whole period. An element that joins a running clock waits for the next
    // refresh.
    if (!isTimerRunning() && !elements.empty())
    {
        phase = true;
        requestRefresh();
        startTimer(period);
    }
}

void Blinker::removeElement(BlinkingElement* element)
{
    if (element == nullptr)
        return;
    const juce::ScopedLock sl(lock);
    auto it = std::lower_bound(elements.begin(), elements.end(), element, std::less<BlinkingElement*>());
    if (it != elements.end() && *it == element)
        elements.erase(it);
    element->blinker = nullptr;
    if (elements.empty())
        stopTimer();
}

void Blinker::timerCallback()
{
    phase = !phase;
    requestRefresh();
}

void Blinker::refresh(double)
{
    // Held for the whole pass, so a removal on another thread waits until the blink calls are
    // over. Going backwards, an element that removes itself shifts only those already visited.
    const juce::ScopedLock sl(lock);
    const bool on = phase;
    // The size is read again before every call: an element may leave from inside blink.
    for (size_t i = elements.size(); i-- > 0;)
        if (i < elements.size())
            elements[i]->blink(on);
}

// The period is one phase: 500 ms on, then 500 ms off, a full cycle each second.
SlowBlinker::SlowBlinker() : Blinker(500) {}

SlowBlinker::~SlowBlinker() { realtime::SharedInstance<SlowBlinker>::forget(this); }

SlowBlinker* SlowBlinker::getInstance()
{
    return realtime::SharedInstance<SlowBlinker>::get([] { return new SlowBlinker(); });
}

FastBlinker::FastBlinker() : Blinker(300) {}

FastBlinker::~FastBlinker() { realtime::SharedInstance<FastBlinker>::forget(this); }

FastBlinker* FastBlinker::getInstance()
{
    return realtime::SharedInstance<FastBlinker>::get([] { return new FastBlinker(); });
}
} // namespace plinth
