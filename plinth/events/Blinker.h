#pragma once

#include "plinth/events/RefreshManager.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace plinth
{
class Blinker;

/** Something that blinks in step with a blinker; the blinker calls blink on the message thread. */
class BlinkingElement
{
public:
    BlinkingElement() = default;
    /** Leaves its blinker. */
    virtual ~BlinkingElement();

    /** Shows the element on (true) or off. Message thread; may call stopBlinking. */
    virtual void blink(bool on) = 0;
    /** Leaves its blinker, if it has one. */
    virtual void stopBlinking();

    /** Its blinker's phase; false when it has none. */
    bool isBlinkOn() const;
    Blinker* getBlinker() const noexcept { return blinker.load(); }

private:
    friend class Blinker;
    std::atomic<Blinker*> blinker { nullptr }; // written only by the blinker, under its lock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BlinkingElement)
};

/** A shared blink clock: flips its phase every period and hands it to every registered element
    through the refresh manager's frames, so that all elements of one rate blink in step. */
class Blinker : public juce::Timer, public Refreshable
{
public:
    explicit Blinker(int periodMs);
    ~Blinker() override;

    /** Any thread. Registers the element once; the first element starts the clock with the phase on. */
    void addElement(BlinkingElement* element);
    /** Any thread. Unregisters the element; the last one stops the clock (the phase keeps its value). */
    void removeElement(BlinkingElement* element);

    /** Takes effect the next time the clock starts. */
    void setBlinkPeriod(int periodMs) noexcept { period = periodMs; }
    int getBlinkPeriod() const noexcept { return period; }
    bool isOn() const noexcept { return phase; }
    int getNumElements() const;

    /** Message thread: flips the phase and asks for a refresh. */
    void timerCallback() override;
    /** Message thread: delivers the phase to every element, from the last to the first. */
    void refresh(double frameTime) override;

private:
    int period;
    std::atomic<bool> phase { false };
    std::vector<BlinkingElement*> elements; // sorted by address, no duplicates
    juce::CriticalSection lock;             // recursive: blink may call stopBlinking

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Blinker)
};

/** The 500 ms blinker of the process, deleted at shut-down. */
class SlowBlinker : public Blinker, public juce::DeletedAtShutdown
{
public:
    static SlowBlinker* getInstance();
    ~SlowBlinker() override;

private:
    SlowBlinker();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SlowBlinker)
};

/** The 300 ms blinker of the process, deleted at shut-down. */
class FastBlinker : public Blinker, public juce::DeletedAtShutdown
{
public:
    static FastBlinker* getInstance();
    ~FastBlinker() override;

private:
    FastBlinker();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FastBlinker)
};
} // namespace plinth
