/*
 * Runs a writer process against one database file, kills it at a random moment, then checks
 * through SQLite that the transactions it printed are there with all 20 rows. The file outlives
 * each of the four rounds, so later children start from what a killed one left behind.
 */
#include "SamplesTestSupport.h"

#include <gtest/gtest.h>

namespace samples::crash_tests
{
using samples::test::runSqlite;
using samples::test::ScratchFolder;

TEST(LibraryCrash, EveryReportedTransactionSurvivesAKillAtAnyPoint)
{
    ScratchFolder scratch;
    const auto file = scratch.getChildFile("crash.db");
    juce::Random random;
    const auto seed = random.getSeed();
    // The seed fixes the kill delays, so a failure's trace tells which ones were drawn.
    SCOPED_TRACE("seed " + juce::String(seed));

    int reported = 0;
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE("round " + juce::String(round));
        juce::ChildProcess child;
        ASSERT_TRUE(child.start(juce::StringArray { SAMPLES_CRASH_CHILD, file.getFullPathName() },
                                juce::ChildProcess::wantStdOut));
        // Killed at a random moment once it has started writing (its first commit reported).
        juce::String output;
        char buffer[256];
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;
        while (!output.containsChar('\n') && juce::Time::getMillisecondCounter() < deadline && child.isRunning())
        {
            const int read = child.readProcessOutput(buffer, sizeof(buffer));
            // A failed read can give a negative count, which the cast would turn into a huge
            // length.
            output += juce::String(buffer, static_cast<size_t>(juce::jmax(0, read)));
        }
        ASSERT_TRUE(output.containsChar('\n')) << output;
        juce::Thread::sleep(random.nextInt({ 1, 120 }));
        ASSERT_TRUE(child.kill());
        // Numbers still in the pipe at the kill were reported too, so they count.
        output += child.readAllProcessOutput();
        child.waitForProcessToFinish(5000);

        juce::StringArray lines;
        // Drops a line the kill cut short: "41\n4" yields 41, not 4.
        lines.addLines(output.upToLastOccurrenceOf("\n", false, false));
        const int last = lines[lines.size() - 1].getIntValue();
        // Numbering must go on from the round before; no complete line reads as 0 and fails here.
        ASSERT_GT(last, reported);
        reported = last;

        // The file is sound; every reported transaction is whole and a later one whole or absent.
        EXPECT_EQ(
            runSqlite(file, "PRAGMA integrity_check; SELECT count(DISTINCT txn) >= " + juce::String(last)
                                + ", min(txn), count(*) = 20 * count(DISTINCT txn) FROM crash; "
                                  "SELECT count(*) FROM (SELECT txn FROM crash GROUP BY txn HAVING count(*) <> 20);"),
            "ok\n1|1|1\n0");
    }
}
} // namespace samples::crash_tests
