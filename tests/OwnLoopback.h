#pragma once

// Runs the current test again in a network namespace of its own, with only the loopback device up:
// for tests whose program takes a fixed port, or serves on loopback, with other runs beside them.
// The display and the JACK server are reached through their socket files, which the namespace keeps.

#include "tests/XTools.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <string>
#include <vector>

namespace tarvelion::test
{
/** False inside the inner run (the test goes on there); true in the outer run, once the inner run
    has been judged. */
inline bool rerunInOwnLoopback()
{
    if (std::getenv("TARVELION_OWN_LOOPBACK") != nullptr)
        return false;
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    const std::string self =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString();
    const auto output = runAndRead("unshare -n sh -c 'ip link set lo up && exec env -u GTEST_TOTAL_SHARDS -u "
                                   "GTEST_SHARD_INDEX TARVELION_OWN_LOOPBACK=1 \"$0\" --gtest_filter=\"$1\" "
                                   "--gtest_brief=1' '"
                                   + self + "' '" + filter + "' 2>&1; echo \"exit=$?\"");
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_NE(output.find("exit=0"), std::string::npos) << output;
    return true;
}

/** True in a run inside its own loopback network (the inner run of the reruns here). */
inline bool inOwnLoopback() { return std::getenv("TARVELION_OWN_LOOPBACK") != nullptr; }

/** rerunInOwnLoopback() for a suite whose tests share one program: the first call of the outer
    run runs every test of the current suite that this run would run (its filter and shard) in one
    inner process, and each call judges its own test's part of that run. The suite's last test also
    fails when every test passed but the inner run did not end with 0 (the suite's end found a
    fault). */
inline bool rerunSuiteInOwnLoopback()
{
    if (inOwnLoopback())
        return false;
    static std::string suiteRun, output;
    const auto* unit = testing::UnitTest::GetInstance();
    const auto* suite = unit->current_test_suite();
    const std::string suiteName = suite->name();
    std::vector<std::string> selected;
    std::string filter;
    for (int index = 0; index < suite->total_test_count(); ++index)
        if (const auto* test = suite->GetTestInfo(index); test->should_run())
        {
            selected.push_back(suiteName + "." + test->name());
            filter += (filter.empty() ? "" : ":") + selected.back();
        }
    if (suiteRun != suiteName)
    {
        suiteRun = suiteName;
        const std::string self =
            juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString();
        output = runAndRead("unshare -n sh -c 'ip link set lo up && exec env -u GTEST_TOTAL_SHARDS -u "
                            "GTEST_SHARD_INDEX TARVELION_OWN_LOOPBACK=1 \"$0\" --gtest_filter=\"$1\"' '"
                            + self + "' '" + filter + "' 2>&1; echo \"exit=$?\"");
    }
    const auto passed = [&](const std::string& name) {
        return output.find("[       OK ] " + name + " (") != std::string::npos;
    };
    const std::string name = suiteName + "." + unit->current_test_info()->name();
    // This test's lines of the inner run, from its start to the next test's.
    const auto begin = output.find("[ RUN      ] " + name + "\n");
    const std::string part =
        begin == std::string::npos ? output : output.substr(begin, output.find("[ RUN      ] ", begin + 1) - begin);
    EXPECT_TRUE(passed(name)) << part;
    if (name == selected.back() && std::all_of(selected.begin(), selected.end(), passed))
        EXPECT_TRUE(juce::String(output).endsWith("exit=0\n"))
            << output.substr(output.size() - std::min<size_t>(output.size(), 6000));
    return true;
}
} // namespace tarvelion::test
