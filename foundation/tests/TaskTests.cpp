#include "foundation/task/DecoratedTask.h"
#include "foundation/task/TaskManager.h"
#include "foundation/tests/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using task::Task;
using tasktest::FunctionTask;

namespace
{
/** Records every callback as text. */
struct RecordingListener : task::TaskListener
{
    void taskStarted(const Task*) override { log.push_back("started"); }
    void taskCancelled(const Task*) override { log.push_back("cancelled"); }
    void taskTerminated(const Task*) override { log.push_back("terminated"); }
    void taskTitleChanged(const Task* t) override { log.push_back("title " + t->getTitle().toStdString()); }
    void taskDescriptionChanged(const Task* t) override
    {
        log.push_back("description " + t->getDescription().toStdString());
    }
    void taskProgressChanged(const Task*, float p) override
    {
        log.push_back("progress " + juce::String(p).toStdString());
    }
    void taskReportDataChanged(const Task*, const slyde::Id& id) override
    {
        log.push_back("report " + std::to_string(id.getValue()));
    }
    void taskAboutToBeDeleted(const Task* t) override
    {
        log.push_back("deleted");
        if (onDeleted)
            onDeleted(t);
    }

    std::vector<std::string> log;
    std::function<void(const Task*)> onDeleted;
};

std::unique_ptr<FunctionTask> makeTask(const juce::String& name = "upload")
{
    return std::make_unique<FunctionTask>(name, [](FunctionTask&) { return true; });
}
} // namespace

TEST(Task, StartsWithItsNameAsTitleAndDescriptionAndNoState)
{
    auto t = makeTask("N");
    EXPECT_EQ(t->getName(), "N");
    EXPECT_EQ(t->getTitle(), "N");
    EXPECT_EQ(t->getDescription(), "N");
    EXPECT_EQ(t->getProgress(), 0.0f);
    EXPECT_FALSE(t->isRunning());
    EXPECT_FALSE(t->isCompleted());
    EXPECT_TRUE(t->shouldContinue());
    EXPECT_EQ(t->getTaskManager(), nullptr);
    EXPECT_EQ(t->toString(), "") << "a task has no text form";
    EXPECT_TRUE(t->implements<slyde::Serializable>());
}

TEST(Task, TextsNotifyOnlyRealChangesAndOnlyWhenAsked)
{
    struct Case
    {
        const char* what;
        std::function<void(Task&)> change;
        juce::String title, description;
        std::vector<std::string> sent;
    };
    const std::vector<Case> cases {
        { "same title", [](Task& t) { t.setTitle("N", true); }, "N", "N", {} },
        { "new title, silent", [](Task& t) { t.setTitle("Sending", false); }, "Sending", "N", {} },
        { "new title", [](Task& t) { t.setTitle("Sending", true); }, "Sending", "N", { "title Sending" } },
        { "same description", [](Task& t) { t.setDescription("N", true); }, "N", "N", {} },
        { "new description",
          [](Task& t) { t.setDescription("3 of 4", true); },
          "N",
          "3 of 4",
          { "description 3 of 4" } },
        { "twice",
          [](Task& t) {
              t.setTitle("A", true);
              t.setTitle("A", true);
          },
          "A",
          "N",
          { "title A" } },
    };
    for (const auto& c : cases)
    {
        auto t = makeTask("N");
        RecordingListener l;
        t->addListener(&l);
        c.change(*t);
        EXPECT_EQ(t->getTitle(), c.title) << c.what;
        EXPECT_EQ(t->getDescription(), c.description) << c.what;
        EXPECT_EQ(l.log, c.sent) << c.what;
        t->removeListener(&l);
    }
}

TEST(Task, ProgressNotifiesChangesOnly)
{
    auto t = makeTask();
    RecordingListener l;
    t->addListener(&l);

    t->setProgress(int64_t(3), int64_t(4), true);
    EXPECT_EQ(t->getProgress(), 75.0f);
    t->setProgress(int64_t(3), int64_t(4), true);
    t->setProgress(50.0f, false);
    EXPECT_EQ(t->getProgress(), 50.0f);
    EXPECT_EQ(l.log, (std::vector<std::string> { "progress 75" }));

    // A zero total gives NaN, which never equals itself: stored and sent each time.
    t->setProgress(int64_t(0), int64_t(0), true);
    t->setProgress(int64_t(0), int64_t(0), true);
    EXPECT_TRUE(std::isnan(t->getProgress()));
    EXPECT_EQ(l.log.size(), 3u);
    t->removeListener(&l);
}

TEST(Task, ReportDataStoresAndNotifiesChangedValues)
{
    auto t = makeTask();
    RecordingListener l;
    t->addListener(&l);
    const slyde::Id url(7), size(3);

    slyde::Value out("untouched");
    EXPECT_FALSE(t->getReportData(url, out));
    EXPECT_EQ(out.getString(), "untouched");

    t->setReportData(url, slyde::Value("https://example.invalid/a"), true);
    t->setReportData(url, slyde::Value("https://example.invalid/a"), true); // equal: nothing
    t->setReportData(size, slyde::Value(int64_t(4096)), false);             // silent
    t->setReportData(size, slyde::Value(int64_t(8192)), true);
    EXPECT_EQ(l.log, (std::vector<std::string> { "report 7", "report 3" }));

    ASSERT_TRUE(t->getReportData(size, out));
    EXPECT_TRUE(out.isInt64());
    EXPECT_EQ(out.getInt64(), 8192);
    t->removeListener(&l);
}

TEST(Task, RequestsAndStart)
{
    std::vector<std::string> seen;
    auto t = std::make_unique<FunctionTask>("t", [&](FunctionTask& self) {
        seen.push_back(std::string(self.shouldContinue() ? "continue" : "stop")
                       + (self.wasPauseRequested() ? "+pause" : "") + " progress "
                       + juce::String(self.getProgress()).toStdString() + (self.isRunning() ? " running" : ""));
        return false;
    });

    t->requestPause();
    EXPECT_FALSE(t->shouldContinue());
    EXPECT_TRUE(t->wasPauseRequested());
    t->requestStop();
    EXPECT_FALSE(t->shouldContinue());
    EXPECT_FALSE(t->wasPauseRequested()) << "a stop request replaces a pause request";

    t->requestPause();
    t->setProgress(40.0f, false);
    task::TaskManager manager(1); // only recorded
    EXPECT_FALSE(t->start(&manager));
    EXPECT_EQ(seen, (std::vector<std::string> { "continue progress 0 running" }));
    EXPECT_EQ(t->getTaskManager(), &manager);
}

TEST(Task, EndMarks)
{
    auto t = makeTask();
    RecordingListener l;
    t->addListener(&l);
    t->start(nullptr);
    EXPECT_TRUE(t->isRunning());

    t->markTerminated();
    EXPECT_TRUE(t->isCompleted());
    EXPECT_FALSE(t->isRunning());
    EXPECT_EQ(t->getProgress(), 100.0f);

    t->markCancelled();
    EXPECT_FALSE(t->isCompleted());
    EXPECT_EQ(t->getProgress(), 0.0f);
    EXPECT_EQ(l.log, (std::vector<std::string> { "terminated", "cancelled" }));

    t->notifyTaskStarted();
    t->notifyProgressChanged();
    EXPECT_EQ(l.log.back(), "progress 0");
    t->removeListener(&l);
}

TEST(Task, DestructionTellsListenersOnceWhileDataIsStillThere)
{
    auto t = makeTask();
    t->setTitle("Last words", false);
    t->setReportData(slyde::Id(1), slyde::Value(int32_t(5)), false);

    RecordingListener l;
    juce::String titleSeen;
    int32_t reportSeen = 0;
    l.onDeleted = [&](const Task* dying) {
        titleSeen = dying->getTitle();
        slyde::Value v;
        if (dying->getReportData(slyde::Id(1), v))
            reportSeen = v.getInt32();
    };
    t->addListener(&l);
    t.reset();
    EXPECT_EQ(l.log, (std::vector<std::string> { "deleted" }));
    EXPECT_EQ(titleSeen, "Last words");
    EXPECT_EQ(reportSeen, 5);
}

namespace
{
struct Decorator final : task::DecoratedTask
{
    using DecoratedTask::DecoratedTask;
    bool run() override { return true; }
};
} // namespace

TEST(DecoratedTask, ShowsTheWrappedTaskAndMirrorsItsDisplayState)
{
    auto owned = makeTask("inner");
    FunctionTask* inner = owned.get();
    inner->setTitle("Inner title", false);

    RecordingListener innerWatcher;
    inner->addListener(&innerWatcher);

    auto outer = std::make_unique<Decorator>(std::move(owned));
    inner->addListener(outer.get());
    RecordingListener outerWatcher;
    outer->addListener(&outerWatcher);

    EXPECT_EQ(outer->getName(), "inner");
    EXPECT_EQ(outer->getTitle(), "Inner title");
    EXPECT_EQ(outer->getDecoratedTask(), inner);

    inner->setDescription("halfway", true);
    inner->setProgress(50.0f, true);
    inner->setReportData(slyde::Id(9), slyde::Value("done"), true);
    inner->markTerminated(); // the end is the subclass's business: not mirrored

    EXPECT_EQ(outer->getDescription(), "halfway");
    EXPECT_EQ(outer->getProgress(), 50.0f);
    slyde::Value mirrored;
    ASSERT_TRUE(outer->getReportData(slyde::Id(9), mirrored));
    EXPECT_EQ(mirrored.getString(), "done");
    EXPECT_EQ(outerWatcher.log, (std::vector<std::string> { "description halfway", "progress 50", "report 9" }));

    outer.reset();
    EXPECT_EQ(innerWatcher.log.back(), "deleted") << "the wrapped task goes with its decorator";
    EXPECT_EQ(outerWatcher.log.back(), "deleted");
}
