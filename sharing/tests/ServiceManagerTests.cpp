/*
 * Tests the ServiceManager with scripted services in place of real upload sites: which plugins the
 * configuration switches on, how uploads are queued, shown, stopped and collected, and where
 * redirects go. The shared TestServiceScript links test and services: a test stores a lambda as
 * its work, a pool thread runs it during an upload, and the script counts live services and
 * records redirects. The test bodies run on the message thread, so what the manager posts there
 * arrives while pumpUntil() runs the loop. That is why most results are waited for instead of read
 * at once.
 */
#include "media/transcode/Manager.h"
#include "sharing/tests/TestService.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using namespace remote_media;
using sharing_test::makeConfiguration;
using sharing_test::TestServiceScript;

/** The module started with the test services and ended again on every way out. */
class ServiceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { TestServiceScript::get().reset(); }
    void TearDown() override
    {
        // The module ends while the script is still in place; after that the reset drops the work
        // lambda and what it captured. Services can be let go of by posted messages, so the count
        // is pumped for and not read once.
        remote_media::shutdown();
        TestServiceScript::get().reset();
        EXPECT_TRUE(tarvelion::test::pumpUntil([] { return TestServiceScript::get().liveServices == 0; }, 30000))
            << "every service is let go of";
    }

    // The reference belongs to the manager of this call. A test that calls start() again has to
    // take the new reference, as the loop over the configurations does.
    ServiceManager& start(const juce::StringPairArray& configuration)
    {
        remote_media::initialise(configuration, sharing_test::makeTestFactories());
        return *ServiceManager::getInstanceWithoutCreating();
    }

    const juce::ScopedJuceInitialiser_GUI gui;
};

namespace
{
// Source and upload file are the same path. The work lambdas in these tests do not open it, so it
// is just a name with an accepted extension.
UploadDetails makeDetails(const juce::String& title)
{
    UploadDetails details;
    details.title = title;
    details.sourceFile = details.uploadFile = "/tmp/set.mp3";
    return details;
}
} // namespace

TEST_F(ServiceManagerTest, SwitchesGiveThePluginsInTheirOrder)
{
    struct Case
    {
        juce::StringPairArray configuration;
        juce::StringArray names;
        int threads;
    };
    // Values have to match exactly ("True" and "yes" switch nothing on), while the key
    // "youtube_enabled" works in lower case. The order is the manager's own: YouTube listed before
    // Mixcloud still gives Third, then Second. The pool has a thread per plugin but at least one,
    // so no plugins give 1 and two give 2; DAILYMOTION_ENABLED adds neither a name nor a thread
    // with these factories.
    const Case cases[] {
        { {}, {}, 1 },
        { makeConfiguration({ { "SOUNDCLOUD_ENABLED", "True" } }), {}, 1 },
        { makeConfiguration({ { "SOUNDCLOUD_ENABLED", "yes" }, { "YOUTUBE_ENABLED", "true" } }), { "Second" }, 1 },
        { makeConfiguration({ { "youtube_enabled", "true" }, { "MIXCLOUD_ENABLED", "true" } }),
          { "Third", "Second" },
          2 },
        { makeConfiguration(
              { { "SOUNDCLOUD_ENABLED", "true" }, { "YOUTUBE_ENABLED", "true" }, { "DAILYMOTION_ENABLED", "true" } }),
          { "Test", "Second" },
          2 },
    };
    for (const auto& c : cases)
    {
        auto& manager = start(c.configuration);
        EXPECT_EQ(manager.getPluginNames(), c.names);
        EXPECT_EQ(manager.getServiceTaskPool()->getThreadCount(), c.threads);
    }
    auto& manager = start(makeConfiguration({ { "SOUNDCLOUD_ENABLED", "true" } }));
    EXPECT_EQ(manager.getService("test", false), nullptr) << "names are compared exactly";
    EXPECT_EQ(manager.getService("Nothing", true), nullptr);
    // With false the manager does not keep the service, so the kept count below stays 0; asking
    // with true raises it until the service is handed back.
    const auto service = manager.getService("Test", false);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->getName(), "Test");
    EXPECT_EQ(manager.getNumKeptServices(), 0);
    EXPECT_EQ(manager.getAllFileWildcards(), "*.mp3;*.m4a;");
    ASSERT_EQ(manager.getServices().size(), 1);
    EXPECT_EQ(manager.getServices()[0].name, "Test");
}

TEST_F(ServiceManagerTest, TwoServicesRunAtOnceAndOneServiceInTurn)
{
    auto& manager = start(makeConfiguration({ { "SOUNDCLOUD_ENABLED", "true" }, { "YOUTUBE_ENABLED", "true" } }));
    std::atomic<bool> release { false };
    std::mutex lock;
    std::map<juce::String, int> running; // service name: tasks of it running now
    int mostAtOnce = 0, mostOfOneAtOnce = 0;
    {
        // Pool threads read the script too, so its work is replaced under the script's lock.
        const std::lock_guard<std::mutex> held(TestServiceScript::get().lock);
        // Runs on a pool thread and notes the highest number of tasks at work, overall and per
        // service. With one Test and one Second task running, that is 2 overall and 1 for a single
        // service.
        TestServiceScript::get().work = [&](ServiceTask& task) {
            const auto name = task.getService()->getName();
            {
                const std::lock_guard<std::mutex> heldRunning(lock);
                ++running[name];
                int all = 0;
                for (const auto& entry : running)
                    all += entry.second;
                mostAtOnce = juce::jmax(mostAtOnce, all);
                mostOfOneAtOnce = juce::jmax(mostOfOneAtOnce, running[name]);
            }
            task.setStatus("Uploading");
            task.setProgressFraction(0.425);
            // Holds the task in its running state until the test releases it; a stop request or
            // 30000 rounds end the wait as well, so a failing test does not hang.
            for (int i = 0; i < 30000 && !release && task.shouldContinue(); ++i)
                juce::Thread::sleep(1);
            const std::lock_guard<std::mutex> heldRunning(lock);
            --running[name];
        };
    }
    // A failed ASSERT leaves the test by returning; the destructor then releases the waiting work,
    // which would otherwise run out its 30000 rounds.
    struct ReleaseOnExit
    {
        std::atomic<bool>& flag;
        ~ReleaseOnExit() { flag = true; }
    } releaseOnExit { release };

    const auto first = manager.getService("Test", true);
    const auto second = manager.getService("Test", true);
    const auto other = manager.getService("Second", true);
    ASSERT_TRUE(first != nullptr && second != nullptr && other != nullptr);
    // Only the upload that asks for it opens a progress window, in the service's light colour.
    UploadDetails withProgress = makeDetails("Set");
    withProgress.showProgress = true;
    EXPECT_FALSE(first->uploadWithProgress(withProgress).failed);
    for (const auto& service : { second, other })
        EXPECT_FALSE(service->uploadWithProgress(makeDetails("Set")).failed);
    EXPECT_EQ(manager.getNumTasks(), 3);
    ASSERT_TRUE(tarvelion::test::pumpUntil([] { return juce::TopLevelWindow::getNumTopLevelWindows() >= 1; }, 30000));
    // Gives a second, unwanted window time to appear before the exact count is taken.
    tarvelion::test::pump(50);
    ASSERT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 1);
    // Turns null when the window is deleted, which is how the end of the test sees that it has
    // gone.
    juce::Component::SafePointer<juce::TopLevelWindow> progressWindow(juce::TopLevelWindow::getTopLevelWindow(0));
    ASSERT_NE(progressWindow, nullptr);
    EXPECT_EQ(progressWindow->getName(), "Uploading to Test");
    auto* dialog = dynamic_cast<juce::DialogWindow*>(progressWindow.getComponent());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getBackgroundColour(), juce::Colour(0xfff7f7f7));

    // A listener that comes while the tasks run hears the kept services' current progress first.
    struct ProgressListener : public task::TaskListener
    {
        void taskCancelled(const task::Task*) override {}
        void taskTerminated(const task::Task*) override {}
        void taskProgressChanged(const task::Task*, float progress) override { heard.push_back(progress); }
        std::vector<float> heard;
    } listener;
    // A second upload while the first runs starts nothing.
    EXPECT_FALSE(first->uploadWithProgress(makeDetails("Again")).failed);
    EXPECT_EQ(manager.getNumTasks(), 3);

    // The Second service has a single task, so its status is known here: the fraction 0.425 shows
    // as 42.5%. Which of the two Test tasks goes first is left open, and the checks on them accept
    // either.
    ASSERT_TRUE(tarvelion::test::pumpUntil(
        [&] {
            const std::lock_guard<std::mutex> held(lock);
            return mostAtOnce >= 2 && manager.getTaskStatusText(other) == "Second: 42.5%:Uploading";
        },
        30000));
    // Whatever the refused upload posted arrives before a marker posted now.
    bool marked = false;
    juce::MessageManager::callAsync([&marked] { marked = true; });
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return marked; }, 30000));
    EXPECT_EQ(manager.getNumKeptServices(), 3) << "the refused second upload hands nothing back";
    // The reports come during this call, since nothing is pumped before they are counted. The
    // waiting task is reported too, which makes three. The listener is a local object and is
    // removed before the tasks move on.
    manager.addTaskListener(&listener);
    EXPECT_EQ(listener.heard.size(), 3u) << "one report per kept service's running task";
    manager.removeTaskListener(&listener);
    const auto firstStatus = manager.getTaskStatusText(first);
    const auto secondStatus = manager.getTaskStatusText(second);
    EXPECT_TRUE(firstStatus == "Test: 42.5%:Uploading" || secondStatus == "Test: 42.5%:Uploading")
        << firstStatus << " / " << secondStatus;
    EXPECT_TRUE(firstStatus == "Test: 0%:waiting" || secondStatus == "Test: 0%:waiting")
        << "the other Test task waits on the same lane";
    ServiceEndPool::LabelMap labels;
    EXPECT_TRUE(manager.getRunningTaskLabels(labels));
    EXPECT_EQ(labels.size(), 3u);

    release = true;
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return manager.getEndedTaskCount() == 3; }, 30000));
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return manager.getNumKeptServices() == 0; }, 30000))
        << "every end of an upload hands its kept service back";
    // Read without the lock, as the three tasks have ended and no lambda writes the counters any
    // more. Three uploads peak at 2 because both Test tasks share one lane.
    EXPECT_EQ(mostOfOneAtOnce, 1);
    EXPECT_EQ(mostAtOnce, 2);
    EXPECT_EQ(manager.getTaskStatusText(first), "");
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return progressWindow == nullptr; }, 30000))
        << "the progress window goes when its task has ended";
}

TEST_F(ServiceManagerTest, AStopFromTheTaskAndACancelledFormEndCleanly)
{
    auto& manager = start(makeConfiguration({ { "SOUNDCLOUD_ENABLED", "true" } }));
    {
        // The details form cancelled: no task, and the kept service is let go of.
        auto service = manager.getService("Test", true);
        EXPECT_EQ(manager.getNumKeptServices(), 1);
        UploadDetails details = makeDetails("cancel");
        details.showProgress = true;
        EXPECT_TRUE(service->uploadWithProgress(details).failed);
        EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0) << "no progress window for a failed upload";
        EXPECT_EQ(service->getLastUploadDetails().title, "cancel");
    }
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return manager.getNumKeptServices() == 0; }, 30000));
    EXPECT_TRUE(tarvelion::test::pumpUntil([] { return TestServiceScript::get().liveServices == 1; }, 30000))
        << "only the prototype is left";

    // A task that stops itself from its pool thread: posted, cancelled, recorded as such.
    {
        const std::lock_guard<std::mutex> held(TestServiceScript::get().lock);
        TestServiceScript::get().work = [](ServiceTask& task) {
            task.setStatus("Uploading");
            // stop() returns at once on the pool thread, and the request takes effect later
            // through the message loop that the test pumps below. The loop therefore waits for the
            // flag before the work returns.
            EXPECT_TRUE(task.stop());
            for (int i = 0; i < 30000 && !task.isStopRequested(); ++i)
                juce::Thread::sleep(1);
        };
    }
    // The manager's task wraps the ServiceTask, and ended tasks are looked up by the inner one.
    // The pointer stays usable after the upload because the manager holds the ended task until
    // releaseEndedTask().
    const ServiceTask* endedTask = nullptr;
    {
        auto service = manager.getService("Test", true);
        EXPECT_FALSE(service->uploadWithProgress(makeDetails("Set")).failed);
        const auto running = manager.getTask(service);
        ASSERT_NE(running, nullptr);
        endedTask = dynamic_cast<const ServiceTask*>(running->getDecoratedTask());
    }
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return manager.getEndedTaskCount() == 1; }, 30000));
    EXPECT_EQ(manager.getEndedTaskOutcome(endedTask), "Cancelled Test");
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return manager.getNumKeptServices() == 0; }, 30000));
    EXPECT_EQ(manager.getNumTasks(), 0);

    // A result window attached to the ended task goes with its release.
    auto* window = new juce::Component();
    manager.attachToEndedTask(endedTask, window);
    EXPECT_EQ(manager.getAttachedComponent(endedTask), window);
    manager.releaseEndedTask(endedTask);
    EXPECT_EQ(manager.getAttachedComponent(endedTask), nullptr);
    EXPECT_EQ(manager.getEndedTaskCount(), 0);
}

TEST_F(ServiceManagerTest, AShutDownDuringASilentRequestEndsWithinTheBound)
{
    // The socket listens but never accepts or answers. The system still completes the connection,
    // so the request gets through and then waits for a reply until its time-out. Port 0 lets the
    // system choose a free port, which getBoundPort() reports.
    juce::StreamingSocket silent;
    ASSERT_TRUE(silent.createListener(0, "127.0.0.1"));
    const juce::String address = "http://127.0.0.1:" + juce::String(silent.getBoundPort()) + "/upload";
    std::atomic<bool> requesting { false };
    {
        const std::lock_guard<std::mutex> held(TestServiceScript::get().lock);
        TestServiceScript::get().work = [&](ServiceTask& task) {
            task.setStatus("Uploading");
            requesting = true;
            // Nobody answers: the request ends with its time-out.
            auto stream = juce::URL(address).createInputStream(
                juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                    .withConnectionTimeoutMs(ServiceManager::requestTimeoutMs));
            juce::ignoreUnused(stream);
        };
    }
    auto& manager = start(makeConfiguration({ { "SOUNDCLOUD_ENABLED", "true" } }));
    {
        auto service = manager.getService("Test", true);
        EXPECT_FALSE(service->uploadWithProgress(makeDetails("Set")).failed);
    }
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return requesting.load(); }, 30000));
    const auto begin = juce::Time::getMillisecondCounterHiRes();
    // Blocks until the running task is finished. The task's request uses requestTimeoutMs as its
    // limit, and the bound checked below rests on that.
    ServiceManager::deleteInstance();
    const auto took = juce::Time::getMillisecondCounterHiRes() - begin;
    // Stop, then at most the request's time-out, with room for a loaded machine.
    EXPECT_LT(took, ServiceManager::requestTimeoutMs + 25000.0);
    EXPECT_EQ(ServiceManager::getInstanceWithoutCreating(), nullptr);
}

TEST_F(ServiceManagerTest, ServicesForAFileListDirectOnesFirst)
{
    auto& manager = start(makeConfiguration({ { "SOUNDCLOUD_ENABLED", "true" }, { "YOUTUBE_ENABLED", "true" } }));
    auto* transcoder = transcode::Manager::getInstance();
    ASSERT_NE(transcoder, nullptr);
    // Whether WAV can be converted depends on the encoders of the machine, so the expected list is
    // worked out here. Second takes WAV directly; Test takes MP3 and M4A and is listed after it
    // when a conversion exists.
    const bool convertible =
        transcoder->canTranscode("set.wav", "set.mp3") || transcoder->canTranscode("set.wav", "set.m4a");

    juce::StringArray names;
    // The upper-case extension shows that file types are matched without regard to case.
    for (const auto& entry : manager.getServicesForFile(juce::File("/music/set.WAV"), 4))
        names.add(entry.name);
    const juce::StringArray expected = convertible ? juce::StringArray("Second", "Test") : juce::StringArray("Second");
    EXPECT_EQ(names, expected);

    names.clear();
    for (const auto& entry : manager.getServicesForFile(juce::File("/music/set.mp3"), 4 | 2))
        names.add(entry.name);
    EXPECT_EQ(names[0], "Test");
    EXPECT_TRUE(manager.getServicesForFile(juce::File("/music/set.mp3"), 8).isEmpty()) << "no service of that kind";
}

TEST(ServiceManagerPaths, RemoteTrackNamesAndWebAddresses)
{
    // For a remote-track address the name runs from the last @, or from the scheme when there is
    // none, up to the next slash: a@b@SoundCloud gives SoundCloud. Web addresses are recognised by
    // their host, and other paths give an empty name. No manager has to be started for this.
    const std::pair<const char*, const char*> cases[] {
        { "remote-track://SoundCloud/tracks/1", "SoundCloud" },
        { "remote-track://ann@SoundCloud/tracks/1", "SoundCloud" },
        { "remote-track://a@b@SoundCloud/tracks/1", "SoundCloud" },
        { "remote-track://Youtube/id/abc", "Youtube" },
        { "remote-track://Youtube", "Youtube" },
        { "https://soundcloud.com/ann/set", "SoundCloud" },
        { "https://www.youtube.com/watch?v=abc", "Youtube" },
        { "/music/set.wav", "" },
        { "", "" },
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(ServiceManager::getServiceNameForPath(path), name) << path;
}

TEST_F(ServiceManagerTest, RedirectsReachTheMessageThreadKeptServicesFirst)
{
    auto& manager = start(makeConfiguration({ { "SOUNDCLOUD_ENABLED", "true" }, { "YOUTUBE_ENABLED", "true" } }));
    const auto kept = manager.getService("Test", true);

    std::thread offering([] {
        if (auto* current = ServiceManager::getInstanceWithoutCreating())
            current->handleRedirect(juce::String("tarvelion://auth/test/?code=abc"));
    });
    tarvelion::test::ThreadJoiner joiner(offering);
    // Joining blocks the message thread, so handleRedirect() must post the address and return; if
    // it waited for the message thread, both would stand still.
    offering.join();
    ASSERT_TRUE(tarvelion::test::pumpUntil([] { return !TestServiceScript::get().getRedirects().empty(); }, 30000));
    // Leaves time for a further redirect record to arrive, so that the count of one means
    // something.
    tarvelion::test::pump(20);
    auto redirects = TestServiceScript::get().getRedirects();
    ASSERT_EQ(redirects.size(), 1u) << "taken by the kept service: the prototypes are not asked";
    EXPECT_EQ(redirects[0].service, kept.get());
    EXPECT_TRUE(redirects[0].onMessageThread);
    EXPECT_EQ(redirects[0].url, "tarvelion://auth/test/?code=abc");

    // Nobody kept takes it: every prototype is asked, in order, also after one took it.
    TestServiceScript::get().reset();
    // Called on the message thread, so the answer comes back directly. The kept Test service is
    // asked first and declines this address, then the Test and Second prototypes follow, which
    // makes three records.
    EXPECT_TRUE(manager.handleRedirect(juce::String("tarvelion://auth/second/?code=1")));
    redirects = TestServiceScript::get().getRedirects();
    ASSERT_EQ(redirects.size(), 3u);
    EXPECT_FALSE(redirects[0].prototype);
    EXPECT_TRUE(redirects[1].prototype && redirects[2].prototype);
    EXPECT_FALSE(manager.handleRedirect(juce::String("tarvelion://auth/nobody/?code=2")));
}
