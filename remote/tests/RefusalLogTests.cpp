/*
 * Checks how RefusalLog thins out repeated refusals, with a variable as its clock so that no real
 * time has to pass.
 */
#include "remote/RefusalLog.h"
#include "tests/ScopedFailureLog.h"

#include <gtest/gtest.h>

TEST(RemoteRefusalLog, WritesTheFirstRefusalAtOnceThenOneLineAMinuteCountingTheRest)
{
    tarvelion::test::ScopedFailureLog log;
    // Near the end of the counter's range: the minute is measured across its wrap-around.
    const juce::uint32 origin = 0xffffffffu - 30000;
    juce::uint32 now = origin;
    osc::RefusalLog refusals("Remote test", [&] { return now; });
    const struct
    {
        juce::uint32 at;
        const char* reason;
    } refusalsAt[] = {
        { 0, "first" },      { 1, "second" },    { 59999, "third" },
        { 60000, "fourth" }, { 60001, "fifth" }, { 200000, "sixth" },
    };
    for (const auto& refusal : refusalsAt)
    {
        // The sum wraps in 32 bits: at 59999 the clock reads 29998, below origin, and only an
        // unsigned difference still gives 59999.
        now = origin + refusal.at;
        refusals.refused(refusal.reason);
    }
    const auto lines = log.lines();
    // The refusals at 1 and 59999 are counted into the line at 60000, and the one at 60001 into
    // the line at 200000.
    ASSERT_EQ(lines.size(), 3) << lines.joinIntoString("\n");
    EXPECT_TRUE(lines[0].endsWith("Remote test - first")) << lines[0];
    EXPECT_TRUE(lines[1].endsWith("Remote test - fourth (and 2 more refused since the line before)")) << lines[1];
    EXPECT_TRUE(lines[2].endsWith("Remote test - sixth (and 1 more refused since the line before)")) << lines[2];
}
