/*
 * Checks how a token fetches its user's record and tells its listeners, with threads changing,
 * reading and deleting the token as it does so. The fetches go to a Python server on the loopback
 * address, which reaches TestService through the shared TestServiceScript. Notifications arrive on
 * the message thread, so a test has to pump the loop before it can expect one. The last test uses
 * tokens without a service and steers worker and message thread into a fixed order with events.
 */
#include "sharing/tests/TestService.h"
#include "tests/LoopbackPythonServer.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace remote_media;
using sharing_test::TestServiceScript;

namespace
{
// Answers GET /me?oauth_token=<t> after a pause with "id-<t>\n<t>\nhttp://pictures.invalid/<t>\n7".
const char* const userServerScript = R"(
import http.server, os, sys, time, urllib.parse
port_file, pause = sys.argv[1], float(sys.argv[2])
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        token = urllib.parse.parse_qs(urllib.parse.urlparse(self.path).query).get("oauth_token", [""])[0]
        time.sleep(pause)
        body = ("id-%s\n%s\nhttp://pictures.invalid/%s\n7" % (token, token, token)).encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as out:
    out.write(str(server.server_port))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
)";

class UserServer
{
public:
    // Publishes the server's address in the shared script under its lock, so a UserServer has to
    // exist before a token fetches. Without a port the address is left empty.
    explicit UserServer(double pauseSeconds)
    {
        server.start(userServerScript,
                     { portFile.getFile().getFullPathName().toStdString(), juce::String(pauseSeconds).toStdString() },
                     portFile.getFile());
        const int port = server.waitForPort();
        const std::lock_guard<std::mutex> held(TestServiceScript::get().lock);
        TestServiceScript::get().userInfoAddress = port > 0 ? "http://127.0.0.1:" + juce::String(port) + "/me" : "";
    }
    ~UserServer() { TestServiceScript::get().reset(); }

private:
    // Declared before the server and so destroyed after it: the script writes its port into this
    // file, and waitForPort reads it from there.
    juce::TemporaryFile portFile;
    tarvelion::test::LoopbackPythonServer server;
};

struct RecordingListener : public AuthInfo::Listener
{
    void authInfoChanged(AuthInfo* token) override
    {
        ++calls;
        // Latches: one call off the message thread leaves it false, whatever follows.
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        lastName = token != nullptr ? token->getUserName() : juce::String();
    }
    int calls = 0;
    bool onMessageThread = true;
    juce::String lastName;
};
} // namespace

TEST(AuthInfo, AFetchFromTheServerReachesTheListenersOnTheMessageThread)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    UserServer server(0.0);
    const core::Ref<sharing_test::TestService> service(new sharing_test::TestService({}));
    auto* token = service->getAuthInfo();
    RecordingListener listener;
    token->addListener(&listener);
    EXPECT_EQ(listener.calls, 1) << "told at once, before any user information";
    EXPECT_EQ(token->getUserInfo(), nullptr);
    EXPECT_EQ(token->getUserName(), "");

    token->setAccessToken("ann", true);
    // Waits for the name the listener was given, not the token's own, so a fetch that told nobody
    // would time out here.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return listener.lastName == "ann"; }, 30000));
    EXPECT_TRUE(listener.onMessageThread);
    EXPECT_EQ(token->getUserId(), "id-ann");
    EXPECT_EQ(token->getUserPictureURL(), "http://pictures.invalid/ann");
    EXPECT_EQ(token->getUserProperty("track_count"), "7");
    EXPECT_EQ(token->getUserProperty("missing"), "");

    // Off the message thread the fetch runs on the calling thread; the listeners hear later.
    std::thread worker([&] { token->refreshUserInfo(); });
    tarvelion::test::ThreadJoiner joiner(worker);
    // The join blocks the message thread, so a refresh that needed the message loop to finish
    // would hang here.
    worker.join();
    EXPECT_EQ(token->getUserName(), "ann");
    // The listener is declared after the service and destroyed before it, so it has to be removed
    // first. The second call removes one that is no longer registered, which must do no harm.
    token->removeListener(&listener);
    token->removeListener(&listener);
}

TEST(AuthInfo, ASignOutOrANewTokenDuringAFetchWins)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    // The 0.3 s pause keeps a fetch under way while the next call changes the token.
    UserServer server(0.3);
    const core::Ref<sharing_test::TestService> service(new sharing_test::TestService({}));
    auto* token = service->getAuthInfo();
    RecordingListener listener;
    token->addListener(&listener);

    // A reader on another thread all along: the record is swapped, never changed under it.
    std::atomic<bool> stop { false };
    std::thread reader([&] {
        while (!stop)
        {
            const auto name = token->getUserName();
            const auto info = token->getUserInfo();
            if (info != nullptr)
            {
                // Id and name must come from the same reply: "alice" with "id-bob" would be a
                // half-changed record, and an empty name goes with an empty id.
                EXPECT_EQ(info->userId, info->userName.isEmpty() ? juce::String() : "id-" + info->userName);
            }
            juce::ignoreUnused(name);
        }
    });
    tarvelion::test::ThreadJoiner joiner(reader, [&] { stop = true; });

    token->setAccessToken("alice", true);
    token->signOut();
    // Signing out still ends in a record, one with an empty name, so the wait is for a non-null
    // record once the thread has stopped.
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return !token->isThreadRunning() && token->getUserInfo() != nullptr; },
                                           30000));
    EXPECT_EQ(token->getUserName(), "") << "the signed-out token's fetch is the last word";

    token->setAccessToken("alice", true);
    token->setAccessToken("bob", true);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return listener.lastName == "bob"; }, 30000));
    tarvelion::test::pumpUntil([&] { return !token->isThreadRunning(); }, 30000);
    // Gives a late notification of alice's fetch time to arrive; it would overwrite the listener's
    // "bob".
    tarvelion::test::pump(50);
    EXPECT_EQ(token->getUserName(), "bob");
    EXPECT_EQ(listener.lastName, "bob");

    // A token going while a fetch runs waits for it.
    token->setAccessToken("carol", true);
    // Reader and listener are finished with before the service goes at the end of the scope. The
    // server, declared earlier, outlives the service and can still answer carol's fetch.
    stop = true;
    reader.join();
    token->removeListener(&listener);
}

TEST(AuthInfo, ATokenGoingOnAnotherThreadWaitsForTheListenersBeingToldAndLeavesLaterNotificationsNothing)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    // A worker changes the token and lets it go while the message thread is telling its listener.
    struct SlowListener : public AuthInfo::Listener
    {
        void authInfoChanged(AuthInfo*) override
        {
            if (++calls < 2)
                return; // addListener's call
            entered.signal();
            // Holds the message thread inside the callback until the worker is about to delete the
            // token.
            goingStarted.wait(30000);
            juce::Thread::sleep(100); // a token that did not wait is gone by now
            ended = true;
        }
        std::atomic<int> calls { 0 };
        juce::WaitableEvent entered, goingStarted;
        std::atomic<bool> ended { false };
    } slow;
    auto* token = new sharing_test::TestToken(nullptr);
    token->addListener(&slow);
    std::atomic<bool> endedBeforeGone { false };
    std::thread worker([&] {
        token->setAccessToken("ann", false);
        slow.entered.wait(30000);
        slow.goingStarted.signal();
        delete token;
        // Read after the delete has returned: true only if the delete waited for the callback to
        // end.
        endedBeforeGone = slow.ended.load();
    });
    // Releases both waits, so a test that ends early is not held up for their 30 s.
    tarvelion::test::ThreadJoiner joiner(worker, [&] {
        slow.entered.signal();
        slow.goingStarted.signal();
    });
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return slow.ended.load(); }, 30000));
    worker.join();
    EXPECT_TRUE(endedBeforeGone) << "the token went while its listener was being told";

    // A notification still queued when the token goes reaches nobody.
    RecordingListener recorder;
    token = new sharing_test::TestToken(nullptr);
    token->addListener(&recorder);
    std::thread quick([&] {
        token->setAccessToken("bob", false);
        delete token;
    });
    // Nothing pumps during this join, so the notification is still queued when the token is gone.
    quick.join();
    std::atomic<bool> marker { false };
    juce::MessageManager::callAsync([&] { marker = true; }); // queued after the token's notification
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return marker.load(); }, 30000));
    // The one call is addListener's own; the queued notification has had its turn before the
    // marker.
    EXPECT_EQ(recorder.calls, 1);

    // Tokens made, changed and let go on a worker while the message thread delivers: a service made
    // for one request does this.
    std::atomic<bool> done { false };
    std::thread maker([&] {
        for (int i = 0; i < 200; ++i)
        {
            // Destroyed at the end of each pass, when its notification may be queued, being
            // delivered or already done.
            sharing_test::TestToken made(nullptr);
            made.setAccessToken("t" + juce::String(i), false);
        }
        done = true;
    });
    tarvelion::test::ThreadJoiner makerJoiner(maker);
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return done.load(); }, 60000));
    maker.join();
}
