/*
 * Checks the folder watcher against changes made by shell commands in a temporary tree. The
 * watcher calls a RecordingListener on its reader thread, which stores the actions under a lock;
 * the test thread waits for a number of them and then examines a copy. To show that something was
 * not reported, a test touches a "sentinel" file last and looks at what arrived before it. Watches
 * can be added before startWatching, and the changes they catch meanwhile are delivered once it is
 * called.
 */
#include "platform/filewatch/FileWatcher.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace platform::filewatch
{
namespace
{
// The arguments of one callback, copied so that the test thread can read them after the callback
// has returned.
struct SeenAction
{
    WatchID id;
    std::string folder, filename;
    Actions::Action action;
    std::string oldFilename;
};

/** Keeps what the reader thread reports; onAction runs inside the callback. */
class RecordingListener : public FileWatchListener
{
public:
    void handleFileAction(WatchID watchId, const std::string& folder, const std::string& filename,
                          Actions::Action action, std::string oldFilename) override
    {
        std::function<void()> then;
        {
            const std::lock_guard<std::mutex> guard(lock);
            seen.push_back({ watchId, folder, filename, action, oldFilename });
            // The function is copied under the lock but called after its release, so it may call
            // back into this listener, for instance actions(), without a deadlock on the mutex.
            then = onAction;
        }
        if (then)
            then();
    }

    // Returns a copy, so the caller can go through it while the reader thread adds more.
    std::vector<SeenAction> actions() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return seen;
    }

    // Waits for at least count actions. Surplus ones do not make it fail, so a test that allows no
    // more must compare the size itself.
    bool waitForCount(size_t count) const
    {
        return tarvelion::test::pumpUntil([this, count] { return actions().size() >= count; }, 10000);
    }

    bool sawFile(const std::string& filename) const
    {
        for (const auto& action : actions())
            if (action.filename == filename)
                return true;
        return false;
    }

    // Set this before the watcher starts: the reader thread reads it under the lock, but an
    // assignment from outside takes none.
    std::function<void()> onAction;

private:
    mutable std::mutex lock;
    std::vector<SeenAction> seen;
};

// Gives each test a tree of its own: root with "watched" and "elsewhere" in it. Both lie under one
// root, so moving a file between them takes it into or out of a watched folder.
class FileWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.createDirectory());
        ASSERT_TRUE(watched.createDirectory());
        ASSERT_TRUE(elsewhere.createDirectory());
    }
    void TearDown() override
    {
        // The shared watcher outlives a test unless it is deleted, and would carry its watches
        // into the next one.
        FileWatcher::deleteInstance();
        root.deleteRecursively();
    }

    // Runs the command in a shell of its own and waits for its end, so the change is complete on
    // return. A failed ASSERT here leaves this function alone; the calling test goes on.
    static void runCommand(const juce::String& command)
    {
        juce::ChildProcess process;
        ASSERT_TRUE(process.start(juce::StringArray { "sh", "-c", command }, 0)) << command;
        ASSERT_TRUE(process.waitForProcessToFinish(10000)) << command;
        ASSERT_EQ(process.getExitCode(), 0u) << command;
    }

    std::string folderPath(const juce::File& folder) const { return folder.getFullPathName().toStdString(); }

    // Must stay declared before watched and elsewhere, whose initialisers use it.
    const juce::File root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getNonexistentChildFile("tarvelion-watch-" + juce::String(::getpid()), {}, false);
    const juce::File watched = root.getChildFile("watched");
    const juce::File elsewhere = root.getChildFile("elsewhere");
};
TEST_F(FileWatcherTest, EachShellChangeGivesOneActionOfItsKindAndSubfoldersStayQuiet)
{
    FileWatcher watcher;
    RecordingListener listener;
    const auto id = watcher.addWatch(folderPath(watched), &listener);
    ASSERT_GT(id, 0);
    watcher.startWatching();
    ASSERT_TRUE(watched.getChildFile("sub").createDirectory()); // made here: its own Add comes first
    ASSERT_TRUE(listener.waitForCount(1));

    struct Step
    {
        const char* command;
        const char* filename; // null: the change must give no action
        Actions::Action action;
        const char* oldFilename;
    };
    // The steps build on each other and cannot be reordered: a.txt becomes b.txt, leaves for
    // elsewhere and comes back as d.txt. Creating c.txt with content must give a single Add,
    // without a Modified for the write.
    const Step steps[] = {
        { "touch a.txt", "a.txt", Actions::Add, "" },
        { "printf x >> a.txt", "a.txt", Actions::Modified, "" },
        { "touch a.txt", "a.txt", Actions::Modified, "" },
        { "mv a.txt b.txt", "b.txt", Actions::Moved, "a.txt" },
        { "printf y > c.txt", "c.txt", Actions::Add, "" },
        { "touch sub/inner && printf z >> sub/inner && rm sub/inner", nullptr, Actions::Add, "" },
        { "mv b.txt ../elsewhere/b.txt", "b.txt", Actions::Delete, "" },
        { "mv ../elsewhere/b.txt d.txt", "d.txt", Actions::Add, "" },
        { "rm c.txt", "c.txt", Actions::Delete, "" },
        { "mkdir folder", "folder", Actions::Add, "" },
        { "rm -r sub", "sub", Actions::Delete, "" },
    };
    // The Add of "sub" is already counted.
    size_t expected = 1;
    for (const auto& step : steps)
    {
        runCommand("cd '" + watched.getFullPathName() + "' && " + step.command);
        // There is nothing to wait for here. A wrongly reported change would show later, as a
        // wrong last action or as one too many in the final count.
        if (step.filename == nullptr)
            continue;
        ++expected;
        ASSERT_TRUE(listener.waitForCount(expected)) << step.command;
        const auto last = listener.actions().back();
        EXPECT_EQ(last.filename, step.filename) << step.command;
        EXPECT_EQ(last.action, step.action) << step.command;
        EXPECT_EQ(last.oldFilename, step.oldFilename) << step.command;
        // The folder comes back with a closing slash, though the watch was added without one.
        EXPECT_EQ(last.folder, folderPath(watched) + "/") << step.command;
        EXPECT_EQ(last.id, id) << step.command;
    }
    // The kernel queues in order: once this arrives, nothing else is still on its way.
    runCommand("touch '" + watched.getFullPathName() + "/sentinel'");
    ASSERT_TRUE(listener.waitForCount(expected + 1));
    // Ten of the eleven steps give an action, so with "sub" and the sentinel the total is 12.
    EXPECT_EQ(listener.actions().size(), expected + 1);
    EXPECT_EQ(listener.actions().back().filename, "sentinel");
    EXPECT_FALSE(listener.sawFile("inner"));
}

TEST_F(FileWatcherTest, RefusedFoldersGiveTheirErrorCodes)
{
    FileWatcher watcher;
    RecordingListener listener;
    ASSERT_TRUE(root.getChildFile("plain.txt").replaceWithText("x"));

    EXPECT_EQ(watcher.addWatch(folderPath(root.getChildFile("missing")), &listener), Errors::FileNotFound);
    // A plain file gets the same code as a path that does not exist.
    EXPECT_EQ(watcher.addWatch(folderPath(root.getChildFile("plain.txt")), &listener), Errors::FileNotFound);
    EXPECT_EQ(watcher.addWatch(folderPath(watched), nullptr), Errors::Unspecified);
    EXPECT_GT(watcher.addWatch(folderPath(watched), &listener), 0);
    // The folder is already watched from the line before. Another spelling of its path, with a
    // closing slash or through "..", must be recognised as the same folder.
    EXPECT_EQ(watcher.addWatch(folderPath(watched) + "/", &listener), Errors::FileRepeated);
    EXPECT_EQ(watcher.addWatch(folderPath(root) + "/watched/../watched", &listener), Errors::FileRepeated);
}

TEST_F(FileWatcherTest, RemovedWatchesReportNothingEvenWhenRemovedFromTheirOwnCallback)
{
    FileWatcher watcher;
    RecordingListener removed, selfRemoving, kept;
    const auto removedId = watcher.addWatch(folderPath(root), &removed);
    const auto selfId = watcher.addWatch(folderPath(elsewhere), &selfRemoving);
    ASSERT_GT(watcher.addWatch(folderPath(watched), &kept), 0);
    ASSERT_GT(removedId, 0);
    ASSERT_GT(selfId, 0);
    // This runs on the reader thread, inside the callback for "first", so removeWatch must work
    // while the watcher is still reporting.
    selfRemoving.onAction = [&watcher, selfId] { watcher.removeWatch(selfId); };
    watcher.removeWatch(removedId);
    watcher.startWatching();

    // The change to "second" may already be queued when the callback for "first" removes the
    // watch; it must be dropped all the same.
    runCommand("cd '" + root.getFullPathName() + "' && touch one elsewhere/first && touch elsewhere/second");
    runCommand("touch '" + watched.getFullPathName() + "/sentinel'");
    ASSERT_TRUE(kept.waitForCount(1));
    EXPECT_TRUE(removed.actions().empty());
    ASSERT_EQ(selfRemoving.actions().size(), 1u);
    EXPECT_EQ(selfRemoving.actions()[0].filename, "first");
}

TEST_F(FileWatcherTest, TheSharedWatcherComesBackNewAndReportsOnlyOnceStarted)
{
    FileWatcher::deleteInstance(); // none yet: nothing happens
    auto& first = FileWatcher::getInstance();
    EXPECT_EQ(&first, &FileWatcher::getInstance());
    first.startWatching();
    EXPECT_TRUE(first.isWatching());
    FileWatcher::deleteInstance();
    // The second call finds no instance and must do nothing.
    FileWatcher::deleteInstance();

    auto& second = FileWatcher::getInstance();
    // The state tells the new watcher from the old one; its address could not, as the memory may
    // be used again.
    EXPECT_FALSE(second.isWatching());
    RecordingListener listener;
    ASSERT_GT(second.addWatch(folderPath(watched), &listener), 0);
    runCommand("touch '" + watched.getFullPathName() + "/early'");
    EXPECT_TRUE(listener.actions().empty()); // no reader thread runs yet

    second.startWatching();
    ASSERT_TRUE(listener.waitForCount(1)); // the kernel kept the change for it
    EXPECT_EQ(listener.actions()[0].filename, "early");
    EXPECT_EQ(listener.actions()[0].action, Actions::Add);
}
} // namespace
} // namespace platform::filewatch
