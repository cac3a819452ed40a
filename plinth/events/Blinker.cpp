#include "plinth/events/Blinker.h"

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
    const juce::ScopedLock sl(lock);
    const bool on = phase;
    // The size is read again before every call: an element may leave from inside blink.
    for (size_t i = elements.size(); i-- > 0;)
        if (i < elements.size())
            elements[i]->blink(on);
}

//==============================================================================
namespace
{
template <typename T>
struct BlinkerSingleton
{
    static inline std::atomic<T*> instance { nullptr };
    static inline bool creating = false;
    static juce::CriticalSection& lock()
    {
        static juce::CriticalSection l;
        return l;
    }

    template <typename Make>
    static T* get(Make make)
    {
        if (auto* existing = instance.load())
            return existing;
        const juce::ScopedLock sl(lock());
        if (auto* existing = instance.load())
            return existing;
        if (creating)
            return nullptr; // asked again while being constructed
        creating = true;
        T* created = make();
        instance = created;
        creating = false;
        return created;
    }

    static void clear(T* self)
    {
        const juce::ScopedLock sl(lock());
        if (instance.load() == self)
            instance = nullptr;
    }
};
} // namespace

SlowBlinker::SlowBlinker() : Blinker(500) {}

SlowBlinker::~SlowBlinker() { BlinkerSingleton<SlowBlinker>::clear(this); }

SlowBlinker* SlowBlinker::getInstance()
{
    return BlinkerSingleton<SlowBlinker>::get([] { return new SlowBlinker(); });
}

FastBlinker::FastBlinker() : Blinker(300) {}

FastBlinker::~FastBlinker() { BlinkerSingleton<FastBlinker>::clear(this); }

FastBlinker* FastBlinker::getInstance()
{
    return BlinkerSingleton<FastBlinker>::get([] { return new FastBlinker(); });
}
} // namespace plinth
