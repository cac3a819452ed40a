#pragma once

#include "tests/IsolatedRun.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tarvelion_engine::link_test
{
// Link multicasts on every interface: its tests run again in a network namespace of their own with
// only the loopback device, tarvelion::test::rerunIsolated(tarvelion::test::loopbackNetwork()).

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
