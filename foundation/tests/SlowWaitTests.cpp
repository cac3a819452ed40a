// The tests' waits for a condition tell of a slow one on standard error (tests/SlowWait.h), naming
// the line that waited, also through a helper built on them.
#include "foundation/tests/TaskTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/SlowWait.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace
{
/** A condition that holds once ms milliseconds have passed since it was made. */
std::function<bool()> slowWaitConditionAfter(int ms)
{
    const auto start = std::chrono::steady_clock::now();
    return [start, ms] { return std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(ms); };
}

TEST(SlowWait, AWaitOverAQuarterOfItsBudgetNamesTheLineThatWaitedAndAQuickOneSaysNothing)
{
    testing::internal::CaptureStderr();
    std::vector<int> slowLines;
    slowLines.push_back(__LINE__ + 1);
    EXPECT_TRUE(tarvelion::test::pumpUntil(slowWaitConditionAfter(60), 200));
    slowLines.push_back(__LINE__ + 1);
    EXPECT_TRUE(tarvelion::test::pollUntil(slowWaitConditionAfter(60), 200));
    slowLines.push_back(__LINE__ + 1);
    EXPECT_TRUE(tasktest::waitFor(slowWaitConditionAfter(60), 200)); // a helper on pumpUntil
    slowLines.push_back(__LINE__ + 1);
    EXPECT_FALSE(tarvelion::test::pumpUntil([] { return false; }, 20)); // one that ran out
    // Quick for their budgets: a quarter of a minute, and the 5 s of a longer one, are far off.
    EXPECT_TRUE(tarvelion::test::pumpUntil([] { return true; }, 60000));
    EXPECT_TRUE(tarvelion::test::pollUntil(slowWaitConditionAfter(10), 120000));
    // A look with no budget, however its check takes, is one check, not a wait.
    EXPECT_FALSE(tarvelion::test::pollUntil(
        [] {
            const auto checking = slowWaitConditionAfter(30);
            while (!checking())
                ;
            return false;
        },
        0));
    const std::string written = testing::internal::GetCapturedStderr();

    const std::regex line(R"(slow wait: (\d+) of (\d+) ms at (\S+):(\d+)\n)");
    std::vector<int> reported;
    for (std::sregex_iterator it(written.begin(), written.end(), line), end; it != end; ++it)
    {
        const auto& match = *it;
        EXPECT_EQ(match[3].str(), "foundation/tests/SlowWaitTests.cpp") << written;
        EXPECT_GT(std::stoi(match[1].str()) * 4, std::stoi(match[2].str())) << written;
        reported.push_back(std::stoi(match[4].str()));
    }
    EXPECT_EQ(reported, slowLines) << written;
}
} // namespace
