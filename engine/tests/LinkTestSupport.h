#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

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

/** A Link peer on the private network: LinkHut in a tmux server of the test's own, ended with it. */
class LinkHutPeer
{
public:
    LinkHutPeer() : tmux("tmux -L link-" + juce::String(getpid()) + " ")
    {
        started = std::system((tmux + "new-session -d -x 80 -y 20 LinkHut").toRawUTF8()) == 0;
    }
    ~LinkHutPeer() { std::system((tmux + "kill-server").toRawUTF8()); }
    LinkHutPeer(const LinkHutPeer&) = delete;
    LinkHutPeer& operator=(const LinkHutPeer&) = delete;

    bool isStarted() const { return started; }
    /** LinkHut's keys: "a" switches Link on, "e" adds one BPM. */
    void sendKeys(const char* keys) { std::system((tmux + "send-keys " + keys).toRawUTF8()); }

private:
    const juce::String tmux;
    bool started = false;
};
} // namespace tarvelion_engine::link_test
