#pragma once

#include "foundation/core/Notifier.h"
#include "foundation/realtime/AudioToMessageRelay.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace plinth
{
class RefreshManager;

/** An object refreshed on the shared frame clock. Registers itself with the refresh manager for
    its whole life; raise the needs-refresh flag (requestRefresh) to be refreshed at the next frame. */
class Refreshable
{
public:
    explicit Refreshable(const juce::String& name);
    virtual ~Refreshable();

    /** Message thread. frameTime: milliseconds since the manager's first frame. The default
        repaints the object when it is also a showing juce::Component. */
    virtual void refresh(double frameTime);

    /** Any thread. Inside a frame on the message thread refreshes at once; otherwise raises the flag. */
    void requestRefresh();

    bool isContinuous() const noexcept { return continuous; }
    /** A continuous object is refreshed in every frame; true also raises the flag. */
    void setContinuous(bool shouldBeContinuous);
    /** Raises the flag every periodMs (0 or less stops that). Message thread. */
    void setRefreshPeriod(int periodMs);

    const juce::String& getRefreshableName() const noexcept { return name; }

    /** The manager's current or last frame time (milliseconds since its first frame). */
    static double getFrameTime();

private:
    friend class RefreshManager;

    std::atomic<bool> needsRefresh { false };
    bool continuous = false;
    double lastRefreshTime = 0.0; // frame time of the last refresh by the frame loop
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Refreshable)
};

/** Follows the frames of the refresh manager; times in milliseconds since its first frame. */
class RefreshManagerCallback
{
public:
    virtual ~RefreshManagerCallback() = default;
    virtual void frameStart(const RefreshManager* manager, double time) = 0;
    virtual void frameStop(const RefreshManager* manager, double time) = 0;
};

/** The process-wide frame clock of the interface (40 frames per second by default). Frames,
    refresh timers, registration and unregistration run on the message thread, without a lock.
    The frames run on the ticks of the message thread's relay (AudioToMessageRelay), which runs
    anyway: a frame is run at the first tick less than half a tick before it is due, so that the
    frames cost no wake-up of their own and keep the set rate on the mean (at 40 frames a second,
    20 and 30 ms apart in turn). A rate above the relay's, or a clock started off the message
    thread, gets a timer of its own. */
class RefreshManager : public core::Notifier<RefreshManager, RefreshManagerCallback>,
                       public juce::Timer,
                       public juce::MultiTimer,
                       public juce::ChangeBroadcaster,
                       public juce::DeletedAtShutdown
{
public:
    using FrameStartNotification =
        core::UnaryNotification<RefreshManager, RefreshManagerCallback, double, &RefreshManagerCallback::frameStart>;
    using FrameStopNotification =
        core::UnaryNotification<RefreshManager, RefreshManagerCallback, double, &RefreshManagerCallback::frameStop>;

    /** Creates the manager on first use; null when called while the manager is being constructed. */
    static RefreshManager* getInstance();
    /** The manager, or null when none exists (before the first use, or after shut-down deleted it). */
    static RefreshManager* getInstanceWithoutCreating() noexcept;

    ~RefreshManager() override;

    /** A positive rate: restarts the frame timer at 1000 / rate ms and sends a change message when it
        differs from the current one. Zero, negative and NaN rates are refused and change nothing. */
    void setFrameRate(float framesPerSecond);
    float getFrameRate() const noexcept { return frameRate; }
    /** Frames per second since the first frame: the frames run over the time from the first frame's
        start to the last one's, plus one interval of the set rate for the last frame's own period
        (so a single frame gives the set rate); 0 before the first frame has ended. */
    float getMeasuredFrameRate() const noexcept;
    /** Start of the current or last frame, in milliseconds since the first frame. */
    double getFrameTime() const noexcept { return frameStart - origin; }
    bool isInFrame() const noexcept { return inFrame.load(); }
    /** The interval of the frame clock in milliseconds; 0 while it is stopped. */
    int getFrameInterval() const noexcept;

    /** (Re)starts the frame timer. */
    void start();
    /** Stops the frame timer; the refresh timers go on raising flags. */
    void stopFrameTimer();
    void stopRefreshTimers();
    void stop();

    void addRefreshable(Refreshable* refreshable);
    void removeRefreshable(Refreshable* refreshable);
    void requestRefresh(Refreshable* refreshable);
    void setRefreshPeriod(Refreshable* refreshable, int periodMs);
    void startRefreshTimer(int timerId, int periodMs);
    void stopRefreshTimer(int timerId);

    /** Number of registered refreshables (pending ones not counted). */
    int getNumRefreshables() const noexcept { return static_cast<int>(registered.size()); }
    bool isRegistered(const Refreshable* refreshable) const noexcept;
    /** The refresh-timer id of a registered refreshable, or -1. */
    int getRefreshableId(const Refreshable* refreshable) const noexcept;

    /** Runs one frame (the frame clock's callback). */
    void timerCallback() override;
    /** A refreshable's period elapsed: raises its flag. */
    void timerCallback(int timerId) override;

private:
    RefreshManager();

    void registerNow(Refreshable* refreshable);
    void unregisterNow(Refreshable* refreshable);
    static int intervalFor(float framesPerSecond) noexcept;
    /** The relay's tick: a frame when one is due. */
    void onTick();

    // The frame clock: on the relay's ticks, or on the juce::Timer for an interval below the tick's.
    bool framesRunning = false;
    double nextFrameDue = 0.0; // ms, getMillisecondCounterHiRes
    std::unique_ptr<realtime::AudioToMessageRelay::Client> tick;

    std::atomic<bool> inFrame { false };
    float frameRate = 40.0f;
    double origin = 0.0;                    // ms, the first frame's start
    double frameStart = 0.0;                // ms
    double frameEnd = 0.0;                  // ms
    double lastFrameStartSinceOrigin = 0.0; // ms, of the last frame that has ended
    double frameCount = 0.0;

    // Sorted by address; membership tests bisect.
    std::vector<Refreshable*> registered;
    std::vector<Refreshable*> pendingAdditions;
    std::vector<Refreshable*> pendingRemovals;

    int nextId = 0;                                        // only grows: timer ids are never reused
    std::vector<std::pair<int, Refreshable*>> idsById;     // sorted by id
    std::vector<std::pair<Refreshable*, int>> idsByObject; // sorted by address

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RefreshManager)
};
} // namespace plinth
