// The isolated reruns of tests/IsolatedRun.h against a child of this binary: what its environment
// holds and leaves out, a failure it reports, a child past its time limit, and a child that leaves
// a process holding its output open.
#include "tests/IsolatedRun.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
using tarvelion::test::Isolation;

/** Sets a variable of this process for the scope, and puts back what it was. */
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value) : name(name)
    {
        if (const char* old = std::getenv(name))
            before = old;
        ::setenv(name, value, 1);
    }
    ~ScopedVariable()
    {
        if (before.empty())
            ::unsetenv(name);
        else
            ::setenv(name, before.c_str(), 1);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name;
    std::string before;
};

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "(unset)";
}

const char* const childTest = "IsolatedRunChild.DoesWhatItsRunAsks";

/** The child's record of its process group's leftover, written where the run says. */
pid_t leftoverPid(const juce::File& record)
{
    return static_cast<pid_t>(record.loadFileAsString().trim().getIntValue());
}

/** Whether the process has ended: gone, or a zombie nobody has reaped yet. */
bool hasEnded(pid_t pid)
{
    const juce::String stat = juce::File("/proc/" + juce::String(pid) + "/stat").loadFileAsString();
    return stat.isEmpty() || stat.fromLastOccurrenceOf(")", false, false).trim().startsWithChar('Z');
}
} // namespace

// The child's part: it acts on the label of its run, and skips outside one.
TEST(IsolatedRunChild, DoesWhatItsRunAsks)
{
    const auto label = tarvelion::test::isolatedRunLabel();
    if (label.empty())
        GTEST_SKIP() << "run by the IsolatedRun tests";
    if (label == "report")
    {
        // Printed for the parent to compare: the variables the runner and the parent set.
        for (const char* name : { "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER", "ISOLATED_PARENT_ONLY",
                                  "ISOLATED_GIVEN", "HOME", "XDG_RUNTIME_DIR", "ASAN_OPTIONS", "LSAN_OPTIONS" })
            std::printf("child %s=%s\n", name, variable(name).c_str());
        std::fflush(stdout);
    }
    else if (label == "fail")
        ADD_FAILURE() << "the child's own failure";
    else if (label == "hang" || label == "leave")
    {
        // A process of the child's group that holds its output open, its pid in the record file.
        const std::string record = variable("ISOLATED_RECORD");
        ASSERT_EQ(std::system(("sleep 300 & echo $! > " + tarvelion::test::shellQuoted(record)).c_str()), 0);
        std::printf("child started its leftover\n");
        std::fflush(stdout);
        while (label == "hang")
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    else
        ADD_FAILURE() << "no such run: " << label;
}

TEST(IsolatedRun, AChildHasTheMarkerAndItsSettingsAndNeitherTheRunnersVariablesNorAClearedEnvironments)
{
    const ScopedVariable shards("GTEST_TOTAL_SHARDS", "4"), shard("GTEST_SHARD_INDEX", "3"),
        filter("GTEST_FILTER", "Nothing.AtAll"), own("ISOLATED_PARENT_ONLY", "here");
    const juce::TemporaryFile homeFolder;
    const auto home = homeFolder.getFile();
    ASSERT_TRUE(home.createDirectory());
    const std::string homePath = home.getFullPathName().toStdString();
    struct Case
    {
        Isolation::SessionBus bus;
        std::string home, parentOnly, childHome;
    };
    const Case cases[] = {
        { Isolation::SessionBus::inherited, "", "here", variable("HOME") },
        { Isolation::SessionBus::none, homePath, "(unset)", homePath },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.bus));
        Isolation isolation;
        isolation.bus = c.bus;
        isolation.home = c.home;
        isolation.label = "report";
        isolation.environment = { "ISOLATED_GIVEN=given" };
        const auto run = tarvelion::test::runIsolated(childTest, isolation);
        ASSERT_TRUE(run.passed()) << run.output;
        for (const auto& line :
             { std::string("GTEST_TOTAL_SHARDS=(unset)"), std::string("GTEST_SHARD_INDEX=(unset)"),
               std::string("GTEST_FILTER=(unset)"), "ISOLATED_PARENT_ONLY=" + c.parentOnly,
               std::string("ISOLATED_GIVEN=given"), "HOME=" + c.childHome, "ASAN_OPTIONS=" + variable("ASAN_OPTIONS"),
               "LSAN_OPTIONS=" + variable("LSAN_OPTIONS") })
            EXPECT_NE(run.output.find("child " + line + "\n"), std::string::npos) << line << "\n" << run.output;
        if (!c.home.empty())
        {
            EXPECT_NE(run.output.find("child XDG_RUNTIME_DIR=" + c.home + "\n"), std::string::npos) << run.output;
        }
    }
    home.deleteRecursively();
}

TEST(IsolatedRun, AChildsFailureFailsItsRunWithItsOutputAndAnEndedRunIsNotReadUntilItsLeftoverEnds)
{
    Isolation failing;
    failing.label = "fail";
    const auto failed = tarvelion::test::runIsolated(childTest, failing);
    EXPECT_NE(failed.status, 0);
    EXPECT_FALSE(failed.timedOut);
    EXPECT_FALSE(failed.passed());
    EXPECT_NE(failed.output.find("the child's own failure"), std::string::npos) << failed.output;

    // The child ends, its leftover keeps the output open for minutes: the run still ends with the
    // child (within the limit, which a wait for the pipe would reach).
    const juce::TemporaryFile record;
    Isolation leaving;
    leaving.label = "leave";
    leaving.environment = { "ISOLATED_RECORD=" + record.getFile().getFullPathName().toStdString() };
    leaving.timeLimit = std::chrono::seconds(120);
    const auto left = tarvelion::test::runIsolated(childTest, leaving);
    EXPECT_FALSE(left.timedOut) << left.output;
    EXPECT_TRUE(left.passed()) << left.output;
    EXPECT_NE(left.output.find("child started its leftover\n"), std::string::npos) << left.output;
    const pid_t leftover = leftoverPid(record.getFile());
    ASSERT_GT(leftover, 0);
    EXPECT_FALSE(hasEnded(leftover)) << "an ended run leaves its processes alone";
    ::kill(leftover, SIGKILL);
}

TEST(IsolatedRun, AChildPastItsTimeLimitIsKilledWithItsProcessGroupAndItsOutputKept)
{
    const juce::TemporaryFile record;
    Isolation hanging;
    hanging.label = "hang";
    hanging.environment = { "ISOLATED_RECORD=" + record.getFile().getFullPathName().toStdString() };
    hanging.timeLimit = std::chrono::seconds(10);
    const auto run = tarvelion::test::runIsolated(childTest, hanging);
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.status, -1);
    EXPECT_FALSE(run.passed());
    EXPECT_NE(run.output.find("child started its leftover\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[killed after 10 s]"), std::string::npos) << run.output;
    const pid_t leftover = leftoverPid(record.getFile());
    ASSERT_GT(leftover, 0);
    // Killed with the child; reaped by whoever inherited it.
    EXPECT_TRUE(tarvelion::test::pollUntil([&] { return hasEnded(leftover); }, 10000));
    if (!hasEnded(leftover))
        ::kill(leftover, SIGKILL);
}
