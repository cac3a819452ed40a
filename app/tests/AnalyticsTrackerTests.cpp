/*
 * Runs the analytics tracker against a capture server that records the requests it receives, then
 * checks the recorded hits. Most tests follow one path: a send method queues a hit, flush starts
 * the sending, waitUntilSent or waitForHits lets it finish, and the server's list is compared.
 * Trackers are either built directly by makeTracker or, in the later tests, reached through the
 * process-wide initialise, getTracker and shutdown. The last two tests add a settings manager and
 * check how the consent object opens and closes the sending gate. Since sending goes on in the
 * background, a test must wait before it counts hits.
 */
#include "app/analytics/ProgramAnalytics.h"
#include "app/analytics/Tracker.h"
#include "app/tests/HitCaptureServer.h"
#include "foundation/core/FailureLog.h"
#include "platform/power/PowerMonitor.h"
#include "settings/SettingsManager.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

using google_analytics::Tracker;
using tarvelion::test::HitCaptureServer;

namespace
{
class AnalyticsTracker : public testing::Test
{
protected:
    // Runs before the members are destroyed, so the server still exists while the process-wide
    // tracker is shut down. Trackers held by a test body are already gone by then.
    void TearDown() override
    {
        google_analytics::shutdown();
        folder.deleteRecursively();
    }

    // Sets the gate explicitly either way, so no test depends on a new tracker's default. The
    // address ends in /collect, which the first test finds again as the recorded path.
    std::unique_ptr<Tracker> makeTracker(bool allowed = true)
    {
        auto tracker = std::make_unique<Tracker>(juce::URL(server.host() + "/collect"), "UA-1-2", "client-7", 0, "");
        tracker->setSendingAllowed(allowed);
        return tracker;
    }

    /** Waits for that many recorded hits (never fewer than asked, so also for nothing more). */
    std::vector<HitCaptureServer::Hit> waitForHits(size_t count)
    {
        // The condition is "at least", so the list can be longer than asked. Tests that need an
        // exact number assert the size themselves, often after waiting for the tracker as well.
        tarvelion::test::pumpUntil([&] { return server.hits().size() >= count; }, 30000);
        return server.hits();
    }

    // Waits on the tracker rather than the server, which is what a test needs when it expects no
    // further hit: there is no count to wait for then.
    static void waitUntilSent(google_analytics::TrackerBase& tracker) { tracker.waitForSending(30000); }

    // A parameter the hit lacks reads as empty text: the opt-in event, which has no ev, becomes
    // "Preferences/Opt-out/0/". Use has() to tell missing from empty.
    static juce::String eventText(const HitCaptureServer::Hit& hit)
    {
        return hit.get("ec") + "/" + hit.get("ea") + "/" + hit.get("el") + "/" + hit.get("ev");
    }

    // The declaration order matters: the server is built from the folder, so the folder must come
    // first, and JUCE is initialised before both and shut down after them.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File folder = juce::File::createTempFile("analytics-test");
    HitCaptureServer server { folder };
};

// Sets every common parameter once, queues ten hits of different kinds and sends them with a
// single flush, so the order of arrival is checked together with the contents.
TEST_F(AnalyticsTracker, EachKindOfHitCarriesItsParametersInOrderWithTheUserAgent)
{
    auto tracker = makeTracker();
    tracker->setAppId("com.brennock.tarvelion");
    tracker->setAppName("Tarvelion 2.0.4 (64bits)");
    tracker->setAppVersion("2.0.4 (64bits)");
    tracker->setUserLanguage("en-gb");
    tracker->setScreenResolution("1280x800");
    tracker->setCustomDimension(2, "two");
    tracker->setCustomMetric(1, "one");

    tracker->sendPageView("host", "/page", "");
    // With an empty label and the value 0 the hit carries just ec and ea; the background event
    // below has a label and the value 3, and carries el, ev and ni too.
    tracker->sendEvent("SESSION", "Grid Size", "", 0, true);
    tracker->sendBackgroundEvent("MIDI", "Start device", "Pads", 3);
    // An exception without a description carries the fatal flag as exf, here "0". With a
    // description it carries exd instead, and the flag is not sent.
    tracker->sendException("", false);
    tracker->sendException("bad", true);
    tracker->sendTiming("load", "", "skin", 1500);
    // A screen view with a name sends an and cd and leaves its version out; the next one, with
    // both names empty, sends just av.
    tracker->sendScreenView("Preferences://Audio", "Name", "1.0");
    tracker->sendScreenView("", "", "1.0");
    tracker->startSession();
    tracker->endSession();
    tracker->flush();
    waitUntilSent(*tracker);

    // Parameter names shared by the hits, in sending order; cd2 and cm1 come from custom dimension
    // 2 and custom metric 1 set above.
    const juce::String common = "v tid cid t aid an av sr ul ua cd2 cm1 ";
    const struct
    {
        const char* type;
        const char* specific;
    } expected[] = {
        { "pageview", "dh dp dt" }, { "event", "ec ea" },        { "event", "ec ea el ev ni" }, { "exception", "exf" },
        { "exception", "exd" },     { "timing", "utc utl utt" }, { "screenview", "an cd" },     { "screenview", "av" },
        { "event", "sc" },          { "event", "sc" },
    };
    const auto hits = waitForHits(std::size(expected));
    ASSERT_EQ(hits.size(), std::size(expected));
    for (size_t i = 0; i < hits.size(); ++i)
    {
        const auto& hit = hits[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(hit.path, "/collect");
        // Compares the whole list at once, so an extra, missing or moved parameter fails. The
        // first hit must read "v tid cid t aid an av sr ul ua cd2 cm1 dh dp dt z qt".
        EXPECT_EQ(hit.names.joinIntoString(" "), common + expected[i].specific + " z qt");
        EXPECT_EQ(hit.get("t"), expected[i].type);
        EXPECT_EQ(hit.get("v"), "1");
        EXPECT_EQ(hit.get("tid"), "UA-1-2");
        EXPECT_EQ(hit.get("cid"), "client-7");
        EXPECT_EQ(hit.get("aid"), "com.brennock.tarvelion");
        EXPECT_EQ(hit.get("ua"), tracker->getUserAgent());
        EXPECT_EQ(hit.userAgent, tracker->getUserAgent()) << "the header carries the same text";
        // The second condition is needed because containsOnly is also true for an empty string.
        EXPECT_TRUE(hit.get("z").containsOnly("0123456789") && hit.get("z").isNotEmpty());
        // A missing qt would read as 0 and pass here; its presence is proved by the name list
        // above.
        EXPECT_GE(hit.get("qt").getIntValue(), 0);
    }
    EXPECT_EQ(hits[0].get("dt"), "") << "an empty title is still sent";
    EXPECT_EQ(eventText(hits[2]), "MIDI/Start device/Pads/3");
    EXPECT_EQ(hits[2].get("ni"), "1");
    EXPECT_EQ(hits[3].get("exf"), "0");
    EXPECT_EQ(hits[5].get("utt"), "1500");
    // The name an occurs twice in this hit, once among the common parameters. The list ends in an,
    // cd, z, qt, so the fourth entry from the end is the screen view's own.
    EXPECT_EQ(hits[6].values[hits[6].names.size() - 4], "Name") << "the screen view's own name";
    EXPECT_EQ(hits[6].get("cd"), "Preferences://Audio");
    EXPECT_EQ(hits[8].get("sc"), "start");
    EXPECT_EQ(hits[9].get("sc"), "end");
}

TEST_F(AnalyticsTracker, TheUserAgentNamesTheKernelAndTheLanguage)
{
    // Defines a zeroed variable of the POSIX type utsname, not a new type. uname fills it in, and
    // its release field must appear in the user agent.
    struct utsname names
    {
    };
    ASSERT_EQ(::uname(&names), 0);
    const auto tracker = makeTracker();
    EXPECT_TRUE(tracker->getUserAgent().startsWith("Mozilla/5.0 (X11; Linux " + juce::String(names.release) + "; "));
    EXPECT_TRUE(tracker->getUserAgent().endsWith(") GAnalytics/1.0"));

    // The first argument goes in front of "Linux" with exactly one space: an empty one adds
    // nothing, and a trailing space of its own is not doubled.
    EXPECT_EQ(Tracker::makeUserAgent("", "6.1.0-9-amd64", "en-us"),
              "Mozilla/5.0 (X11; Linux 6.1.0-9-amd64; en-us) GAnalytics/1.0");
    EXPECT_EQ(Tracker::makeUserAgent("Tarvelion", "6.1", "fr-fr"),
              "Mozilla/5.0 (X11; Tarvelion Linux 6.1; fr-fr) GAnalytics/1.0");
    EXPECT_EQ(Tracker::makeUserAgent("Tarvelion ", "6.1", "fr-fr"),
              "Mozilla/5.0 (X11; Tarvelion Linux 6.1; fr-fr) GAnalytics/1.0");
}

TEST_F(AnalyticsTracker, NothingIsQueuedOrSentUnlessTheUserAllowsIt)
{
    // The gate is closed from the start, so neither the session start nor the event may stay in
    // the queue; if they did, they would arrive ahead of the marker below.
    auto tracker = makeTracker(false);
    tracker->startSession();
    tracker->sendEvent("PROGRAM", "Type", "Standalone", 0, true);
    tracker->flush();
    waitUntilSent(*tracker);

    // Hits queued while allowed are dropped when the gate closes before they are sent.
    tracker->setSendingAllowed(true);
    tracker->sendEvent("queued", "while", "allowed", 0, true);
    tracker->setSendingAllowed(false);
    tracker->flush();
    waitUntilSent(*tracker);

    // A marker sent afterwards is the first thing the server ever sees.
    tracker->setSendingAllowed(true);
    tracker->sendEvent("marker", "a", "b", 0, true);
    tracker->flush();
    const auto hits = waitForHits(1);
    // Waits for the tracker after the first hit has arrived, so that a second, unwanted hit has
    // time to show up before the count is checked.
    waitUntilSent(*tracker);
    ASSERT_EQ(server.hits().size(), 1u);
    EXPECT_EQ(hits[0].get("ec"), "marker");
}

// Goes through three kinds of refusal. In each round the first hit is refused, what was queued
// behind it is lost, and a session start makes the tracker send again.
TEST_F(AnalyticsTracker, ARefusedHitStopsSendingUntilTheNextSessionStarts)
{
    const struct
    {
        // The second row replies with 200 but has a status header of "503", so there it is the
        // header that must cause the refusal.
        int status;
        const char* header;
    } refusals[] = { { 500, nullptr }, { 200, "503" }, { 404, nullptr } };
    for (const auto& refusal : refusals)
    {
        SCOPED_TRACE(refusal.status);
        // The rounds share one server and folder. Without this the hits of the round before would
        // be added to the counts of 1 and 3 below.
        folder.getChildFile("hits.log").deleteFile();
        folder.getChildFile("status-header").deleteFile();
        server.setStatus(refusal.status);
        if (refusal.header != nullptr)
            server.setStatusHeader(refusal.header);
        auto tracker = makeTracker();
        tracker->sendEvent("first", "", "", 0, true);
        tracker->sendEvent("dropped", "", "", 0, true);
        tracker->flush();
        waitUntilSent(*tracker);
        // The second event was queued before the refusal and the third is sent after it; neither
        // reaches the server, and the refused hit is not repeated.
        EXPECT_TRUE(tracker->isDisabled());
        tracker->sendEvent("also dropped", "", "", 0, true);
        tracker->flush();
        waitUntilSent(*tracker);
        ASSERT_EQ(server.hits().size(), 1u);
        EXPECT_EQ(server.hits()[0].get("ec"), "first");

        // A status header of "200" wins over the reply's own status; without one 2xx counts.
        server.setStatus(200);
        folder.getChildFile("status-header").deleteFile();
        // startSession is what lifts the disabled state. It sends a hit of its own, hence three in
        // all: "first", the session start and "after".
        tracker->startSession();
        tracker->sendEvent("after", "", "", 0, true);
        tracker->flush();
        const auto hits = waitForHits(3);
        waitUntilSent(*tracker);
        ASSERT_EQ(hits.size(), 3u);
        EXPECT_EQ(hits[1].get("sc"), "start");
        EXPECT_EQ(hits[2].get("ec"), "after");
        EXPECT_FALSE(tracker->isDisabled());
    }
}

TEST_F(AnalyticsTracker, AConnectionThatFailsStopsSendingToo)
{
    int port = 0;
    {
        // Listening on port 0 lets the system pick a free port. Its number is kept for an address
        // where the connection is refused.
        juce::StreamingSocket probe;
        ASSERT_TRUE(probe.createListener(0, "127.0.0.1"));
        port = probe.getBoundPort();
    } // closed: nothing listens there now
    Tracker tracker(juce::URL("http://127.0.0.1:" + juce::String(port) + "/collect"), "UA-1-2", "c", 0, "");
    tracker.setSendingAllowed(true);
    tracker.sendEvent("lost", "", "", 0, true);
    tracker.flush();
    tracker.waitForSending(30000);
    EXPECT_TRUE(tracker.isDisabled());
}

TEST_F(AnalyticsTracker, OptingOutWhileSendingDropsTheQueueAndSendsTheOptOutLast)
{
    auto tracker = makeTracker();
    // Holding the reply keeps one request under way, so optOut is called while the sender is busy
    // and four hits still wait.
    server.hold(true);
    for (int i = 0; i < 5; ++i)
        tracker->sendEvent("queued", juce::String(i), "", 0, true);
    tracker->flush();
    ASSERT_EQ(waitForHits(1).size(), 1u) << "the first hit is on the wire, its reply held";
    ASSERT_TRUE(tracker->isSending());

    // The request under way cannot be taken back, but the four waiting hits are dropped. The
    // opt-out event is the one hit that still goes out after the gate closes.
    tracker->optOut();
    // The sender is still busy here; this event must be turned away all the same and not slip in
    // behind the opt-out.
    tracker->sendEvent("after opting out", "", "", 0, true);
    server.hold(false);
    waitUntilSent(*tracker);

    const auto hits = server.hits();
    // Seven hits were asked for, counting the opt-out itself, and two arrive: event 0, which was
    // already on its way, and the opt-out.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].get("ea"), "0");
    EXPECT_EQ(eventText(hits[1]), "Preferences/Opt-out/1/1");
    EXPECT_EQ(hits[1].get("ni"), "1");
    EXPECT_FALSE(tracker->isSendingAllowed());

    // Opted out, later hits stay home.
    tracker->sendEvent("later", "", "", 0, true);
    tracker->flush();
    waitUntilSent(*tracker);
    EXPECT_EQ(server.hits().size(), 2u);
}

TEST_F(AnalyticsTracker, OptingOutWhenIdleSendsOnlyTheOptOutAndOptingInSendsItsEvent)
{
    auto tracker = makeTracker();
    tracker->sendEvent("queued", "", "", 0, true);
    tracker->sendEvent("queued too", "", "", 0, true);
    // Nothing was flushed, so no request is under way. optOut discards both waiting events and
    // sends its own event without a flush.
    tracker->optOut();
    const auto out = waitForHits(1);
    waitUntilSent(*tracker);
    ASSERT_EQ(server.hits().size(), 1u);
    EXPECT_EQ(eventText(out[0]), "Preferences/Opt-out/1/1");

    // optIn opens the gate again and also sends at once. Its event has the label "0" and no value,
    // whereas the opt-out has "1" for both.
    tracker->optIn();
    const auto in = waitForHits(2);
    waitUntilSent(*tracker);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(eventText(in[1]), "Preferences/Opt-out/0/");
    EXPECT_FALSE(in[1].has("ev"));
    EXPECT_TRUE(tracker->isSendingAllowed());
}

TEST_F(AnalyticsTracker, HitsFromSeveralThreadsAllArrive)
{
    auto tracker = makeTracker();
    constexpr int threads = 4, perThread = 10;
    {
        // The joiner is declared after the vector, so it is destroyed first. A std::thread
        // destroyed while still joinable ends the program.
        std::vector<std::thread> senders;
        tarvelion::test::ThreadJoiner joiner(senders);
        for (int t = 0; t < threads; ++t)
            senders.emplace_back([&tracker, t] {
                for (int i = 0; i < perThread; ++i)
                    tracker->sendEvent("thread " + juce::String(t), juce::String(i), "", 0, true);
            });
        // Joining before the flush makes sure that all 40 events, 4 threads times 10, are in the
        // queue when it is called.
        for (auto& sender : senders)
            sender.join();
    }
    tracker->flush();
    const auto hits = waitForHits(threads * perThread);
    waitUntilSent(*tracker);
    ASSERT_EQ(hits.size(), (size_t) (threads * perThread));
    // Holds the next number expected from each thread. Hits of different threads may mix freely,
    // but "thread 2" must still count 0, 1, 2 and so on up to 9.
    int next[threads] = {};
    for (const auto& hit : hits)
    {
        const int t = hit.get("ec").getTrailingIntValue();
        EXPECT_EQ(hit.get("ea").getIntValue(), next[t]++) << "each thread's hits in their order";
    }
}

TEST_F(AnalyticsTracker, DestructionEndsARequestWhoseReplyNeverComes)
{
    auto tracker = makeTracker();
    server.hold(true);
    tracker->sendEvent("held", "", "", 0, true);
    tracker->sendEvent("never sent", "", "", 0, true);
    tracker->flush();
    // The hit is recorded although its reply is held, which proves that the request is under way
    // when the tracker is destroyed.
    ASSERT_EQ(waitForHits(1).size(), 1u);
    tracker.reset(); // cancels the request: the sending thread ends, the second hit is dropped
    server.hold(false);
    EXPECT_EQ(server.hits().size(), 1u);
}

TEST_F(AnalyticsTracker, TheProcessWideTrackerIsTheDummyWithoutIdHostOrASafeAddress)
{
    EXPECT_EQ(google_analytics::getTracker(), nullptr);
    // A real tracker needs both a host and a tracking id. Plain http is turned down for a remote
    // host but accepted for the loopback address.
    const struct
    {
        const char* host;
        const char* trackingId;
        bool real;
    } cases[] = {
        { "collect.example.com", "", false },
        { "", "UA-1-2", false },
        { "http://collect.example.com", "UA-1-2", false },
        { "collect.example.com", "UA-1-2", true },
        { "http://127.0.0.1:9", "UA-1-2", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.host);
        google_analytics::initialise(c.host, c.trackingId, "cid", 3600000, "");
        auto* tracker = google_analytics::getTracker();
        ASSERT_NE(tracker, nullptr);
        // getTracker returns the base type, so the cast is what tells the real tracker from the
        // dummy.
        EXPECT_EQ(dynamic_cast<Tracker*>(tracker) != nullptr, c.real);
        EXPECT_NE(google_analytics::getPowerMonitor(), nullptr);
        if (!c.real)
        {
            // The dummy takes every call made here without effect: even after setSendingAllowed
            // and optIn its gate stays closed and its client id empty.
            tracker->setSendingAllowed(true);
            tracker->optIn();
            tracker->sendEvent("a", "b", "c", 1, true);
            tracker->flush();
            EXPECT_EQ(tracker->getClientId(), "");
            EXPECT_FALSE(tracker->isSendingAllowed());
        }
        // Ends each round with both pointers null, so the next initialise starts from the same
        // state as the first.
        google_analytics::shutdown();
        EXPECT_EQ(google_analytics::getTracker(), nullptr);
        EXPECT_EQ(google_analytics::getPowerMonitor(), nullptr);
    }
}

TEST_F(AnalyticsTracker, SleepSendsTheSessionsEndAndWakeStartsANewOne)
{
    google_analytics::initialise(server.host(), "UA-1-2", "cid", 0, "");
    auto* tracker = google_analytics::getTracker();
    ASSERT_NE(tracker, nullptr);
    tracker->setSendingAllowed(true);
    auto* monitor = google_analytics::getPowerMonitor();
    ASSERT_NE(monitor, nullptr);

    // Checked without waiting for hits, since the call itself must not return before the end is
    // sent; the machine could be asleep right afterwards.
    monitor->systemWillSleep(); // returns once the end was sent
    ASSERT_EQ(server.hits().size(), 1u);
    EXPECT_EQ(server.hits()[0].get("sc"), "end");

    monitor->systemWoke(); // the new session waits 30 s for its flush; sent here at once instead
    tracker->flush();
    // Waking sends an end and then a start, so with the end sent before sleeping the server sees
    // end, end, start.
    const auto hits = waitForHits(3);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[1].get("sc"), "end");
    EXPECT_EQ(hits[2].get("sc"), "start");
}

//==================================================================================================
class AnalyticsConsentTest : public AnalyticsTracker
{
protected:
    // Registers the program's settings before any test body runs, since the tests read and write
    // them through this manager.
    AnalyticsConsentTest()
    {
        tarvelion_engine::TarvelionSettingsProvider provider;
        settings.addProvider(provider);
    }

    // Pumps the message loop briefly after the change, so that listeners have seen it before the
    // test goes on.
    void setReporting(bool on)
    {
        settings.setValue(tarvelion_engine::settingIds::sendAnonymousData, settings::PropertyValue(on), false);
        tarvelion::test::pump(20);
    }

    settings::SettingsManager settings;
};

TEST_F(AnalyticsConsentTest, TheTrackerFollowsTheSettingAndAnnouncementsChangeNothing)
{
    google_analytics::initialise(server.host(), "UA-1-2", "", 0, "");
    auto* tracker = google_analytics::getTracker();
    {
        // The inner scope decides how long the consent object listens; once it closes, changes to
        // the setting must no longer reach the tracker.
        tarvelion_program::AnalyticsConsent consent(settings);
        EXPECT_FALSE(tracker->isSendingAllowed()) << "off by default";
        // Announces settings that have not changed. An opt-out hit here would mean that the
        // announcement was taken for a choice by the user.
        settings.notifyAllSettings();
        tracker->sendEvent("before", "", "", 0, true);
        tracker->flush();
        tracker->waitForSending(30000);
        EXPECT_TRUE(server.hits().empty());

        setReporting(true);
        const auto in = waitForHits(1);
        ASSERT_EQ(in.size(), 1u);
        EXPECT_EQ(eventText(in[0]), "Preferences/Opt-out/0/");
        settings.notifyAllSettings(); // the value the tracker follows already
        setReporting(false);
        const auto out = waitForHits(2);
        tracker->waitForSending(30000);
        ASSERT_EQ(server.hits().size(), 2u);
        EXPECT_EQ(eventText(out[1]), "Preferences/Opt-out/1/1");
    }
    setReporting(true); // no listener any more
    tracker->waitForSending(30000);
    // The setting is on again but nobody passes it on, so no third hit is sent and the gate stays
    // as the opt-out left it.
    EXPECT_EQ(server.hits().size(), 2u);
    EXPECT_FALSE(tracker->isSendingAllowed());
}

TEST_F(AnalyticsConsentTest, AStoredChoiceIsTakenSilentlyAndTheClientIdIsOneUuidPerInstallation)
{
    // The choice is stored before the tracker and the consent object exist. It must then open the
    // gate without an opt-in event, unlike a change made later.
    setReporting(true);
    google_analytics::initialise(server.host(), "UA-1-2", "", 0, "");
    auto* tracker = google_analytics::getTracker();
    tarvelion_program::AnalyticsConsent consent(settings);
    EXPECT_TRUE(tracker->isSendingAllowed());

    // initialise was given an empty client id, so this one was supplied when the consent object
    // was made; the checks below find the same id in the settings.
    const auto id = tracker->getClientId();
    EXPECT_FALSE(juce::Uuid(id).isNull()) << id;
    EXPECT_EQ(juce::Uuid(id).toDashedString(), id);
    EXPECT_EQ(settings.getValue(tarvelion_engine::settingIds::analyticsClientId).getStringValue(), id);
    EXPECT_EQ(tarvelion_program::AnalyticsConsent::getOrMakeClientId(settings), id) << "made once";

    // A stored text that is not a UUID is replaced by a new id, so nothing that could name the
    // machine is sent.
    settings.setValue(tarvelion_engine::settingIds::analyticsClientId, settings::PropertyValue("machine 1234"), false);
    const auto replaced = tarvelion_program::AnalyticsConsent::getOrMakeClientId(settings);
    EXPECT_FALSE(juce::Uuid(replaced).isNull()) << "only a UUID is kept";
    EXPECT_NE(replaced, id);

    tracker->sendEvent("PROGRAM", "Type", "Standalone", 0, true);
    tracker->flush();
    const auto hits = waitForHits(1);
    tracker->waitForSending(30000);
    ASSERT_EQ(server.hits().size(), 1u) << "no opt-in event for the stored choice";
    // The running tracker keeps the id it was given first, even though the settings now hold
    // another.
    EXPECT_EQ(hits[0].get("cid"), id);
}
} // namespace
