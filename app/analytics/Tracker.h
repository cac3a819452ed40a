#pragma once

#include "foundation/realtime/MpscQueue.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>

namespace platform
{
class PowerMonitor;
}

namespace google_analytics
{
/** What the program reports usage through: page views, events, exceptions, timings, screen views
    and sessions, each one hit. Every operation may be called from any thread. Nothing is sent
    unless sending is allowed (the user's "Send anonymous data"), which starts off. */
class TrackerBase
{
public:
    virtual ~TrackerBase() = default;

    /** Sends what is queued now on the sending thread (nothing when it already runs). */
    virtual void flush() = 0;
    /** Flushes after the delay in milliseconds, replacing a pending delayed flush. */
    virtual void flushAfter(int milliseconds) = 0;
    /** Waits until the sending thread has finished or the time has passed; negative: no limit. */
    virtual void waitForSending(int milliseconds) = 0;
    /** The user turned reporting off: sending stops at once, every hit still queued is dropped
        unsent, and the opt-out event is the last hit sent. */
    virtual void optOut() = 0;
    /** The user turned reporting on: sending is allowed and the opt-in event goes out. */
    virtual void optIn() = 0;
    virtual void setClientId(const juce::String& id) = 0;
    virtual void setUserId(const juce::String& id) = 0;
    virtual void setUserIp(const juce::String& ip) = 0;
    virtual void setUserAgent(const juce::String& userAgent) = 0;
    virtual void setAppName(const juce::String& name) = 0;
    virtual void setAppVersion(const juce::String& version) = 0;
    virtual void setAppId(const juce::String& id) = 0;
    virtual void setScreenResolution(const juce::String& resolution) = 0;
    virtual void setViewportSize(const juce::String& size) = 0;
    virtual void setUserLanguage(const juce::String& language) = 0;
    virtual void setCustomDimension(int index, const juce::String& value) = 0;
    virtual void setCustomMetric(int index, const juce::String& value) = 0;
    virtual juce::String getClientId() const = 0;
    virtual juce::String getUserAgent() const = 0;
    virtual void sendPageView(const juce::String& host, const juce::String& page, const juce::String& title) = 0;
    /** value 0 is left out; interactive false marks the event non-interactive. */
    virtual void sendEvent(const juce::String& category, const juce::String& action, const juce::String& label,
                           int value, bool interactive) = 0;
    virtual void sendBackgroundEvent(const juce::String& category, const juce::String& action,
                                     const juce::String& label, int value) = 0;
    virtual void sendException(const juce::String& description, bool fatal) = 0;
    virtual void sendTiming(const juce::String& category, const juce::String& variable, const juce::String& label,
                            juce::int64 milliseconds) = 0;
    virtual void sendScreenView(const juce::String& screenName, const juce::String& appName,
                                const juce::String& appVersion) = 0;
    /** Starts a session; also ends the stop that a failed delivery caused. */
    virtual void startSession() = 0;
    virtual void endSession() = 0;
    /** The user's consent, set without reporting it (the stored choice at start-up). */
    virtual void setSendingAllowed(bool allowed) = 0;
    virtual bool isSendingAllowed() const = 0;
};

/** Stands in when no tracking id or collection host is configured: does nothing at all. */
class DummyTracker final : public TrackerBase
{
public:
    DummyTracker() = default;

    void flush() override {}
    void flushAfter(int) override {}
    void waitForSending(int) override {}
    void optOut() override {}
    void optIn() override {}
    void setClientId(const juce::String&) override {}
    void setUserId(const juce::String&) override {}
    void setUserIp(const juce::String&) override {}
    void setUserAgent(const juce::String&) override {}
    void setAppName(const juce::String&) override {}
    void setAppVersion(const juce::String&) override {}
    void setAppId(const juce::String&) override {}
    void setScreenResolution(const juce::String&) override {}
    void setViewportSize(const juce::String&) override {}
    void setUserLanguage(const juce::String&) override {}
    void setCustomDimension(int, const juce::String&) override {}
    void setCustomMetric(int, const juce::String&) override {}
    juce::String getClientId() const override { return {}; }
    juce::String getUserAgent() const override { return {}; }
    void sendPageView(const juce::String&, const juce::String&, const juce::String&) override {}
    void sendEvent(const juce::String&, const juce::String&, const juce::String&, int, bool) override {}
    void sendBackgroundEvent(const juce::String&, const juce::String&, const juce::String&, int) override {}
    void sendException(const juce::String&, bool) override {}
    void sendTiming(const juce::String&, const juce::String&, const juce::String&, juce::int64) override {}
    void sendScreenView(const juce::String&, const juce::String&, const juce::String&) override {}
    void startSession() override {}
    void endSession() override {}
    void setSendingAllowed(bool) override {}
    bool isSendingAllowed() const override { return false; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DummyTracker)
};

/** Builds hits on any thread, queues them without a lock and sends them, oldest first, as form
    POSTs from its thread "GATracker": on flush, after a flush delay and once per send interval.
    A hit that is refused (a status not 2xx) or cannot be delivered stops all sending until the
    next startSession. */
class Tracker final : public TrackerBase, private juce::Thread, private juce::MultiTimer
{
public:
    /** collectUrl: the collection endpoint; sendIntervalMs 0 or less: no periodic sending. Reads
        the language and, on the message thread, the first display's size. */
    Tracker(const juce::URL& collectUrl, const juce::String& trackingId, const juce::String& clientId,
            int sendIntervalMs, const juce::String& userAgentPrefix);
    /** Stops the sending thread (cancelling a request under way) and drops what is still queued. */
    ~Tracker() override;

    void flush() override;
    void flushAfter(int milliseconds) override;
    void waitForSending(int milliseconds) override;
    void optOut() override;
    void optIn() override;
    void setClientId(const juce::String& id) override;
    void setUserId(const juce::String& id) override;
    void setUserIp(const juce::String& ip) override;
    void setUserAgent(const juce::String& userAgent) override;
    void setAppName(const juce::String& name) override;
    void setAppVersion(const juce::String& version) override;
    void setAppId(const juce::String& id) override;
    void setScreenResolution(const juce::String& resolution) override;
    void setViewportSize(const juce::String& size) override;
    void setUserLanguage(const juce::String& language) override;
    void setCustomDimension(int index, const juce::String& value) override;
    void setCustomMetric(int index, const juce::String& value) override;
    juce::String getClientId() const override;
    juce::String getUserAgent() const override;
    void sendPageView(const juce::String& host, const juce::String& page, const juce::String& title) override;
    void sendEvent(const juce::String& category, const juce::String& action, const juce::String& label, int value,
                   bool interactive) override;
    void sendBackgroundEvent(const juce::String& category, const juce::String& action, const juce::String& label,
                             int value) override;
    void sendException(const juce::String& description, bool fatal) override;
    void sendTiming(const juce::String& category, const juce::String& variable, const juce::String& label,
                    juce::int64 milliseconds) override;
    void sendScreenView(const juce::String& screenName, const juce::String& appName,
                        const juce::String& appVersion) override;
    void startSession() override;
    void endSession() override;
    void setSendingAllowed(bool allowed) override;
    bool isSendingAllowed() const override;

    /** True from a failed delivery to the next startSession. */
    bool isDisabled() const noexcept { return disabled.load(); }
    /** True while the sending thread works through the queue. */
    bool isSending() const;

    /** "Mozilla/5.0 (X11; <prefix>Linux <kernel release>; <language>) GAnalytics/1.0"; a prefix
        that does not end with a blank gets one. */
    static juce::String makeUserAgent(const juce::String& prefix, const juce::String& kernelRelease,
                                      const juce::String& language);

private:
    struct Hit : realtime::MpscLink
    {
        Hit(const juce::URL& u, juce::Time t) : url(u), created(t) {}
        juce::URL url;
        juce::Time created;
    };
    struct IgnoringCase
    {
        bool operator()(const juce::String& a, const juce::String& b) const { return a.compareIgnoreCase(b) < 0; }
    };
    using TextMap = std::map<juce::String, juce::String, IgnoringCase>;
    enum class Gate
    {
        checked,  // every hit: dropped unless sending is allowed
        optingOut // the opt-out event, which goes out after sending was stopped
    };

    void run() override;
    void timerCallback(int timerId) override;
    void readSystemInfo();
    juce::URL createHit(const juce::String& type) const;
    juce::URL createEvent(const juce::String& category, const juce::String& action, const juce::String& label,
                          int value, bool interactive) const;
    void queueHit(const juce::URL& hit, juce::Time created);
    void sendHit(const juce::URL& hit, juce::Time created, Gate gate);
    void startSending();
    void setText(juce::String& member, const juce::String& value);

    // Set when a hit was not delivered; every hit is dropped while it is (sending thread, startSession).
    std::atomic<bool> disabled { false };
    // The user's consent, set by the settings listener; read by queueHit and sendHit.
    std::atomic<bool> allowed { false };
    // An opt-out event waits for the sending thread's end of the queue.
    std::atomic<bool> optOutPending { false };
    const int sendInterval;
    const juce::URL collect;
    const juce::String tid, prefix;
    mutable juce::CriticalSection textLock; // the texts below, written by setters, read by hits
    juce::String uid, cid, uip, ua, aid, an, av, sr, vp, ul;
    TextMap customDimensions, customMetrics;
    mutable juce::CriticalSection sendingLock; // the sending flag and the thread's start and end
    bool sending = false;
    juce::CriticalSection streamLock;              // the request under way
    juce::WebInputStream* currentStream = nullptr; // under streamLock
    realtime::MpscQueue<Hit> queue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Tracker)
};

/** Makes the process-wide power monitor (sleep ends the session and sends it, wake starts a new
    one and sends after 30 s) and the process-wide tracker: a Tracker on host's "/collect" when
    tracking id and host are given and the address passes the download rule (https, or http to
    this computer), else a DummyTracker. Message thread. */
void initialise(const juce::String& host, const juce::String& trackingId, const juce::String& clientId,
                int sendIntervalMs, const juce::String& userAgentPrefix);
/** The process-wide tracker; null before initialise and after shutdown. */
TrackerBase* getTracker();
/** Calls use with the tracker when there is one, which stays meanwhile; false when there is none. */
bool useTracker(const std::function<void(TrackerBase&)>& use);
/** The power monitor that initialise made; null otherwise. Message thread. */
platform::PowerMonitor* getPowerMonitor();
/** Deletes the power monitor, then the tracker. Message thread. */
void shutdown();
} // namespace google_analytics
