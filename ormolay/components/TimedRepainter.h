#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace ormolay
{
class ComponentAdditionalBehaviour;

/** Repaints widgets for threads other than the message thread: requests are gathered for one
    33 ms cycle (a widget once per cycle) and the batch is repainted on the message thread; a
    request made on the message thread repaints at once. A widget leaves the queue when it is
    destroyed. requestRepaint from any thread; everything else on the message thread. */
class TimedRepainter : private juce::Thread, private juce::AsyncUpdater
{
public:
    ~TimedRepainter() override;

    static void requestRepaint(ComponentAdditionalBehaviour* widget);
    /** The process-wide instance, made on first use under a lock. */
    static TimedRepainter& getInstance();
    /** Stops the thread and deletes the instance (at the end of the program). */
    static void deleteInstance();

    void addComponent(ComponentAdditionalBehaviour* widget);
    /** Requests waiting in either set. */
    int getNumPending() const;
    bool isRepainterThreadRunning() const { return isThreadRunning(); }
    /** A batch was handed to the message thread and is not repainted yet (new requests wait). */
    bool isUpdatePending() const noexcept { return updatePending.load(); }

private:
    friend class ComponentAdditionalBehaviour;
    TimedRepainter();
    /** From the widget's destructor. */
    static void forgetWidget(ComponentAdditionalBehaviour* widget);
    void forget(ComponentAdditionalBehaviour* widget);

    void run() override;
    void handleAsyncUpdate() override;

    std::vector<ComponentAdditionalBehaviour*> sets[2];
    int front = 0;
    juce::CriticalSection lock;
    std::atomic<bool> updatePending { false };

    static constexpr int cycleMs = 33;
};
} // namespace ormolay
