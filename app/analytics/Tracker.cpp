/*
 * Turns usage reports into URLs with parameters, queues them and posts them one at a time from a
 * background thread. The send and session methods copy the tracker's current texts into a URL
 * through createHit and pass it to queueHit, which drops it while consent is off or after a failed
 * delivery. flush, the two timers, optIn and optOut start the thread through startSending; run
 * then empties the queue through sendHit, which checks both conditions again. textLock guards the
 * texts, sendingLock the state of the run, and streamLock the request that the destructor may
 * cancel. getTracker gives null until initialise has run, which also ties system sleep and wake to
 * the session.
 */
#include "app/analytics/Tracker.h"

#include "foundation/core/FailureLog.h"
#include "foundation/realtime/SharedInstance.h"
#include "platform/power/PowerMonitor.h"
#include "plinth/net/Download.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>
#include <sys/utsname.h>

namespace google_analytics
{
namespace
{
using TrackerHolder = realtime::SharedInstance<TrackerBase>;

// A request that neither connects nor answers within this gives up (the sending thread must end
// at shut-down); the framework's own default would wait without limit.
constexpr int trackerRequestTimeoutMs = 30000;
constexpr int trackerMaxRedirects = 5;

std::unique_ptr<platform::PowerMonitor> trackerPowerMonitor; // message thread

// Gives the release text that uname reports for the running kernel, or an empty string when the
// call fails; the user agent is then built without a release.
juce::String trackerKernelRelease()
{
    struct utsname names
    {
    };
    if (::uname(&names) != 0)
        return {};
    return juce::String(names.release);
}

void trackerSystemWillSleep()
{
    if (auto* tracker = getTracker())
    {
        // The end hit must be queued before the flush to go out with it. The wait holds up the
        // calling thread for at most 60 s, so that the hits can leave before the machine sleeps.
        tracker->endSession();
        tracker->flush();
        tracker->waitForSending(60000);
    }
}

void trackerSystemWoke()
{
    if (auto* tracker = getTracker())
    {
        // If a failed delivery has stopped sending, this end hit is dropped, and startSession
        // below lifts the stop. The delayed flush reads the queue only when it fires, so it also
        // takes the start hit queued after it was set.
        tracker->endSession();
        tracker->flushAfter(30000);
        tracker->startSession();
    }
}
} // namespace

//==================================================================================================
Tracker::Tracker(const juce::URL& collectUrl, const juce::String& trackingId, const juce::String& clientId,
                 int sendIntervalMs, const juce::String& userAgentPrefix)
    : juce::Thread("GATracker"), sendInterval(sendIntervalMs), collect(collectUrl), tid(trackingId),
      prefix(userAgentPrefix), cid(clientId)
{
    // Must run before makeUserAgent, which needs the language found here. The timer comes last,
    // when all the texts are set.
    readSystemInfo();
    ua = makeUserAgent(prefix, trackerKernelRelease(), ul);
    if (sendInterval > 0)
        startTimer(0, sendInterval);
}

Tracker::~Tracker()
{
    stopTimer(0);
    stopTimer(1);
    // The exit flag is raised before streamLock is taken. sendHit tests the flag under the same
    // lock before it publishes its stream, so either the stream is seen and cancelled here or the
    // request is not begun.
    signalThreadShouldExit();
    {
        const juce::ScopedLock sl(streamLock);
        if (currentStream != nullptr)
            currentStream->cancel();
    }
    stopThread(10000);
    // The sending thread is the queue's reader, so the rest is taken out here after that thread
    // has been stopped. Each Hit was made with new in queueHit and belongs to whoever pops it.
    while (auto* hit = queue.pop())
        delete hit;
}

// With prefix "Demo", release "6.1.0" and language "en-us" the middle part reads "X11; Demo Linux
// 6.1.0; en-us". The constructor builds this once; a later setUserLanguage changes the language
// parameter but not this text.
juce::String Tracker::makeUserAgent(const juce::String& prefix, const juce::String& kernelRelease,
                                    const juce::String& language)
{
    juce::String inserted = prefix;
    if (inserted.isNotEmpty() && !inserted.endsWithChar(' '))
        inserted << ' ';
    return "Mozilla/5.0 (X11; " + inserted + "Linux " + kernelRelease + "; " + language + ") GAnalytics/1.0";
}

void Tracker::readSystemInfo()
{
    const auto language = juce::SystemStats::getUserLanguage().toLowerCase();
    const auto region = juce::SystemStats::getUserRegion().toLowerCase();
    // Language "en" with region "US" gives "en-us"; without a region it is "en", and without a
    // language it stays empty and is left out of the hits.
    ul = region.isEmpty() || language.isEmpty() ? language : language + "-" + region;

    // The display list belongs to the message thread; made elsewhere the hits carry no size.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || !messages->isThisTheMessageThread())
        return;
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    if (displays.isEmpty())
        return;
    const auto& first = displays.getReference(0);
    // The area is in logical units, so it is multiplied by the scale: 1280 by 720 at scale 1.5
    // gives "1920x1080".
    sr = juce::String(juce::roundToInt(first.totalArea.getWidth() * first.scale)) + "x"
         + juce::String(juce::roundToInt(first.totalArea.getHeight() * first.scale));
}

//==================================================================================================
void Tracker::setText(juce::String& member, const juce::String& value)
{
    // Hits are built on any thread while setters run, and a juce::String must not be assigned
    // while another thread reads it. A new text reaches hits created from now on; those already
    // queued keep the old one.
    const juce::ScopedLock sl(textLock);
    member = value;
}

void Tracker::setClientId(const juce::String& id) { setText(cid, id); }
void Tracker::setUserId(const juce::String& id) { setText(uid, id); }
void Tracker::setUserIp(const juce::String& ip) { setText(uip, ip); }
void Tracker::setUserAgent(const juce::String& userAgent) { setText(ua, userAgent); }
void Tracker::setAppName(const juce::String& name) { setText(an, name); }
void Tracker::setAppVersion(const juce::String& version) { setText(av, version); }
void Tracker::setAppId(const juce::String& id) { setText(aid, id); }
void Tracker::setScreenResolution(const juce::String& resolution) { setText(sr, resolution); }
void Tracker::setViewportSize(const juce::String& size) { setText(vp, size); }
void Tracker::setUserLanguage(const juce::String& language) { setText(ul, language); }

void Tracker::setCustomDimension(int index, const juce::String& value)
{
    const juce::ScopedLock sl(textLock);
    // Index 3 is stored under "cd3". Setting the same index again replaces its value.
    customDimensions["cd" + juce::String(index)] = value;
}

void Tracker::setCustomMetric(int index, const juce::String& value)
{
    const juce::ScopedLock sl(textLock);
    customMetrics["cm" + juce::String(index)] = value;
}

juce::String Tracker::getClientId() const
{
    const juce::ScopedLock sl(textLock);
    return cid;
}

juce::String Tracker::getUserAgent() const
{
    const juce::ScopedLock sl(textLock);
    return ua;
}

void Tracker::setSendingAllowed(bool isAllowed) { allowed.store(isAllowed); }
bool Tracker::isSendingAllowed() const { return allowed.load(); }

//==================================================================================================
juce::URL Tracker::createHit(const juce::String& type) const
{
    const juce::ScopedLock sl(textLock);
    // withParameter returns a new URL and leaves collect as it is, so each hit starts from the
    // bare address. The lock is held to the end so that one hit does not mix texts from before and
    // after a setter call.
    auto hit = juce::URL(collect).withParameter("v", "1").withParameter("tid", tid).withParameter("cid", cid);
    hit = hit.withParameter("t", type);
    const std::pair<const char*, const juce::String*> optional[] = { { "aid", &aid }, { "an", &an },   { "av", &av },
                                                                     { "uid", &uid }, { "uip", &uip }, { "sr", &sr },
                                                                     { "vp", &vp },   { "ul", &ul },   { "ua", &ua } };
    for (const auto& [name, value] : optional)
        if (value->isNotEmpty())
            hit = hit.withParameter(name, *value);
    // Unlike the optional texts above, custom values are added even when they are empty.
    for (const auto& [name, value] : customDimensions)
        hit = hit.withParameter(name, value);
    for (const auto& [name, value] : customMetrics)
        hit = hit.withParameter(name, value);
    return hit;
}

juce::URL Tracker::createEvent(const juce::String& category, const juce::String& action, const juce::String& label,
                               int value, bool interactive) const
{
    auto hit = createHit("event");
    if (category.isNotEmpty())
        hit = hit.withParameter("ec", category);
    if (action.isNotEmpty())
        hit = hit.withParameter("ea", action);
    if (label.isNotEmpty())
        hit = hit.withParameter("el", label);
    if (value != 0)
        hit = hit.withParameter("ev", juce::String(value));
    if (!interactive)
        hit = hit.withParameter("ni", "1");
    return hit;
}

void Tracker::sendPageView(const juce::String& host, const juce::String& page, const juce::String& title)
{
    // The time is taken when the hit is made, not when it is sent; sendHit works out the waiting
    // time from it.
    queueHit(createHit("pageview").withParameter("dh", host).withParameter("dp", page).withParameter("dt", title),
             juce::Time::getCurrentTime());
}

void Tracker::sendEvent(const juce::String& category, const juce::String& action, const juce::String& label, int value,
                        bool interactive)
{
    queueHit(createEvent(category, action, label, value, interactive), juce::Time::getCurrentTime());
}

void Tracker::sendBackgroundEvent(const juce::String& category, const juce::String& action, const juce::String& label,
                                  int value)
{
    sendEvent(category, action, label, value, false);
}

void Tracker::sendException(const juce::String& description, bool fatal)
{
    auto hit = createHit("exception");
    if (description.isNotEmpty())
        hit = hit.withParameter("exd", description);
    // Only the non-fatal case is written out; a fatal exception carries no "exf".
    if (!fatal)
        hit = hit.withParameter("exf", "0");
    queueHit(hit, juce::Time::getCurrentTime());
}

void Tracker::sendTiming(const juce::String& category, const juce::String& variable, const juce::String& label,
                         juce::int64 milliseconds)
{
    auto hit = createHit("timing");
    if (category.isNotEmpty())
        hit = hit.withParameter("utc", category);
    if (variable.isNotEmpty())
        hit = hit.withParameter("utv", variable);
    if (label.isNotEmpty())
        hit = hit.withParameter("utl", label);
    queueHit(hit.withParameter("utt", juce::String(milliseconds)), juce::Time::getCurrentTime());
}

void Tracker::sendScreenView(const juce::String& screenName, const juce::String& appName,
                             const juce::String& appVersion)
{
    auto hit = createHit("screenview");
    if (appName.isNotEmpty())
        hit = hit.withParameter("an", appName);
    else if (appVersion.isNotEmpty())
        hit = hit.withParameter("av", appVersion);
    if (screenName.isNotEmpty())
        hit = hit.withParameter("cd", screenName);
    queueHit(hit, juce::Time::getCurrentTime());
}

void Tracker::startSession()
{
    // Must come before queueHit, which would otherwise drop the start hit after a failed delivery.
    // Consent is not touched, so without it the hit is still dropped.
    disabled.store(false);
    queueHit(createHit("event").withParameter("sc", "start"), juce::Time::getCurrentTime());
}

void Tracker::endSession() { queueHit(createHit("event").withParameter("sc", "end"), juce::Time::getCurrentTime()); }

void Tracker::queueHit(const juce::URL& hit, juce::Time created)
{
    if (disabled.load() || !allowed.load())
        return;
    // One generator per thread, because juce::Random is not made for use by several threads at
    // once. The number lies between 0 and 2147483646.
    thread_local juce::Random cacheBuster;
    queue.push(
        new Hit(hit.withParameter("z", juce::String(cacheBuster.nextInt(std::numeric_limits<int>::max()))), created));
}

//==================================================================================================
void Tracker::sendHit(const juce::URL& hit, juce::Time created, Gate gate)
{
    // Checked again although queueHit did so, because consent may have gone or a delivery failed
    // while the hit waited. Gate::optingOut passes over the consent check but not over the stop
    // after a failure.
    if (disabled.load() || (gate == Gate::checked && !allowed.load()))
        return;
    // A hit created at 10:00:00.000 and sent at 10:00:05.250 carries "qt" 5250.
    const auto queued =
        hit.withParameter("qt", juce::String((juce::Time::getCurrentTime() - created).inMilliseconds()));

    juce::WebInputStream stream(queued, true); // the parameters go form-encoded in the body of a POST
    stream.withExtraHeaders("User-Agent: " + getUserAgent())
        .withConnectionTimeout(trackerRequestTimeoutMs)
        .withNumRedirectsToFollow(trackerMaxRedirects);
    {
        // The stream lives on this thread's stack, so the pointer is published and cleared under
        // streamLock; the destructor then cannot cancel a stream that is already gone.
        const juce::ScopedLock sl(streamLock);
        if (threadShouldExit())
            return;
        currentStream = &stream;
    }
    const bool connected = stream.connect(nullptr);
    if (connected)
    {
        char discarded[1024];
        // The reply's content is thrown away, but it is read to its end so that an error on the
        // way shows in isError below.
        while (!stream.isExhausted() && stream.read(discarded, sizeof(discarded)) > 0) {}
    }
    {
        const juce::ScopedLock sl(streamLock);
        currentStream = nullptr;
    }
    if (!connected || stream.isError())
    {
        // The hit is not queued again. run goes on popping, and sendHit drops what follows, so a
        // failure also empties the queue.
        disabled.store(true);
        return;
    }
    // The service may name its verdict in a header; without one the reply's own status counts,
    // and a reply that carries none counts as delivered.
    auto status = stream.getResponseHeaders().getValue("HTTPStatusCode", {}).trim();
    if (status.isEmpty())
        status = stream.getStatusCode() > 0 ? juce::String(stream.getStatusCode()) : juce::String("200");
    // Judged by the first digit: "204" counts as delivered, while "302" or "404" stops sending.
    if (!status.startsWithChar('2'))
        disabled.store(true);
}

void Tracker::run()
{
    for (;;)
    {
        while (!threadShouldExit())
        {
            auto* hit = queue.pop();
            if (hit == nullptr)
                break;
            sendHit(hit->url, hit->created, Gate::checked);
            delete hit;
        }
        // exchange takes the request once, so one optOut is not reported twice. The event goes
        // straight to sendHit because queueHit would drop it with consent off; that is also why
        // "z" is added here.
        if (!threadShouldExit() && optOutPending.exchange(false))
            sendHit(createEvent("Preferences", "Opt-out", "1", 1, false)
                        .withParameter("z", juce::String(juce::Random().nextInt(std::numeric_limits<int>::max()))),
                    juce::Time::getCurrentTime(), Gate::optingOut);
        // What was queued or opted out before a flush that found this thread running goes out in
        // this run: the flush cannot start another one.
        const juce::ScopedLock sl(sendingLock);
        // The test and the clearing of the flag share one lock with startSending. A caller
        // therefore either sees a run that will still look at the queue again or starts a new one.
        if (threadShouldExit() || (queue.isEmpty() && !optOutPending.load()))
        {
            sending = false;
            break;
        }
    }
    // Starting a run from flush, optIn or optOut stops the periodic timer, so the interval counts
    // afresh from the end of the run.
    if (sendInterval > 0 && !threadShouldExit())
        startTimer(0, sendInterval);
}

bool Tracker::isSending() const
{
    const juce::ScopedLock sl(sendingLock);
    return sending;
}

void Tracker::startSending()
{
    const juce::ScopedLock sl(sendingLock);
    if (sending)
        return;
    // A thread that has left its loop may still be on its way out; it does not wait for this lock.
    waitForThreadToExit(-1);
    // Set before the thread starts, so that waitForSending called right after flush finds the run
    // under way and does not return early.
    sending = true;
    startThread(juce::Thread::Priority::background);
}

void Tracker::flush()
{
    // The run under way takes what is queued, and a pending delayed flush keeps its timer.
    if (isSending())
        return;
    stopTimer(0);
    stopTimer(1);
    startSending();
}

void Tracker::flushAfter(int milliseconds) { startTimer(1, milliseconds); }

void Tracker::timerCallback(int timerId)
{
    if (timerId == 0)
        flush();
    else if (timerId == 1 && !isSending())
    {
        stopTimer(1);
        startSending();
    }
}

void Tracker::waitForSending(int milliseconds)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (isSending())
    {
        // The unsigned difference stays right when the counter wraps: from 4294967290 to 10 gives
        // 16 ms. With 0 the method returns at once, even during a run.
        if (milliseconds >= 0 && juce::Time::getMillisecondCounter() - start >= (juce::uint32) milliseconds)
            return;
        juce::Thread::sleep(2);
    }
}

void Tracker::optOut()
{
    // Closed first: from here on nothing is queued, and the sending thread drops what it takes,
    // also when it is running now; the opt-out event goes after the last of them.
    allowed.store(false);
    stopTimer(0);
    stopTimer(1);
    // Set before startSending: if a run is already under way, startSending does nothing, and that
    // run finds the request in its last check.
    optOutPending.store(true);
    startSending();
}

void Tracker::optIn()
{
    // Consent must be on before queueHit, which would otherwise drop the opt-in event. Its value 0
    // is left out by createEvent, so the label "0" tells it from the opt-out's "1".
    allowed.store(true);
    stopTimer(0);
    stopTimer(1);
    queueHit(createEvent("Preferences", "Opt-out", "0", 0, false), juce::Time::getCurrentTime());
    startSending();
}

//==================================================================================================
void initialise(const juce::String& host, const juce::String& trackingId, const juce::String& clientId,
                int sendIntervalMs, const juce::String& userAgentPrefix)
{
    // Ends an earlier monitor and tracker, so a repeated call starts afresh with the new
    // arguments. Until the new tracker exists, the sleep and wake callbacks get null from
    // getTracker and do nothing.
    shutdown();
    trackerPowerMonitor = std::make_unique<platform::PowerMonitor>(trackerSystemWoke, trackerSystemWillSleep);
    TrackerHolder::get([&]() -> TrackerBase* {
        // A host of blanks alone counts as missing. In the dummy cases callers still get an object
        // and need no check of their own for the configuration.
        if (trackingId.isEmpty() || host.trim().isEmpty())
            return new DummyTracker();
        const auto collectUrl = plinth::Download::makeServerURL(host, "/collect");
        if (!plinth::Download::isAllowedURL(collectUrl))
        {
            core::logFailure("Setting up the analytics",
                             juce::Result::fail("Refused the collection address " + collectUrl.toString(false)
                                                + ": only https, or http to this computer"));
            return new DummyTracker();
        }
        return new Tracker(collectUrl, trackingId, clientId, sendIntervalMs, userAgentPrefix);
    });
}

TrackerBase* getTracker() { return TrackerHolder::getWithoutCreating(); }

bool useTracker(const std::function<void(TrackerBase&)>& use) { return TrackerHolder::useIfExists(use); }

platform::PowerMonitor* getPowerMonitor() { return trackerPowerMonitor.get(); }

void shutdown()
{
    // The monitor goes first because its callbacks work on the plain pointer from getTracker,
    // which must not outlive the tracker.
    trackerPowerMonitor.reset();
    TrackerHolder::end();
}
} // namespace google_analytics
