#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tarvelion_engine::link_test
{
// Link multicasts on every interface: its tests run in a network namespace of their own with only
// the loopback device. A test started outside one runs itself again inside one.
inline bool inPrivateNetwork() { return juce::SystemStats::getEnvironmentVariable("TARVELION_LINK_NETNS", {}) == "1"; }

inline void rerunInPrivateNetwork()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const juce::String filter = juce::String(info->test_suite_name()) + "." + info->name();
    const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess child;
    ASSERT_TRUE(
        child.start(juce::StringArray { "unshare", "-n", "sh", "-c",
                                        "ip link set lo up && exec env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX "
                                        "TARVELION_LINK_NETNS=1 \"$0\" --gtest_filter=\"$1\" --gtest_brief=1",
                                        self, filter }));
    const auto output = child.readAllProcessOutput();
    EXPECT_EQ(child.getExitCode(), 0u) << output;
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output;
}

/** A Link peer on the private network: engine_link_peer, a process of the test's own, ended with it. */
class LinkPeerProcess
{
public:
    LinkPeerProcess()
    {
        // A peer that has died must fail the test, not end the binary on a broken pipe.
        std::signal(SIGPIPE, SIG_IGN);
        if (::access(TARVELION_LINK_PEER, X_OK) == 0)
            input = ::popen(TARVELION_LINK_PEER, "w");
    }
    ~LinkPeerProcess()
    {
        if (input != nullptr)
        {
            sendKeys("q");
            ::pclose(input);
        }
    }
    LinkPeerProcess(const LinkPeerProcess&) = delete;
    LinkPeerProcess& operator=(const LinkPeerProcess&) = delete;

    bool isStarted() const { return input != nullptr; }
    /** The peer's keys: "a" switches Link on, "e" adds one BPM. */
    void sendKeys(const char* keys)
    {
        if (input != nullptr)
        {
            std::fprintf(input, "%s\n", keys);
            std::fflush(input);
        }
    }

private:
    FILE* input = nullptr;
};
} // namespace tarvelion_engine::link_test
