#pragma once

// Runs the current test again in a network namespace of its own, with only the loopback device up:
// for tests whose program takes a fixed port, or serves on loopback, with other runs beside them.
// The display and the JACK server are reached through their socket files, which the namespace keeps.

#include "tests/XTools.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <string>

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
} // namespace tarvelion::test
