#pragma once

// For a window test that needs a display the toolkit must meet first: the toolkit keeps the first
// X display it connects to for the whole process, so such a test runs itself again in a process
// of its own, marked by an environment variable, and the first run only waits for that one.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ormolay::test
{
/** Whether this process was started for one test by runCurrentTestInOwnProcess with the variable. */
inline bool isOwnProcess(const char* variable) { return std::getenv(variable) != nullptr; }

/** Runs this binary with only the current test, in the environment without the test runner's
    filter and shard variables and with the variable set; its exit status (-1 when it did not
    end), its output in the file. */
inline int runTestInOwnProcess(const char* variable, const juce::File& output)
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string testName = std::string(info->test_suite_name()) + "." + info->name();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string(*entry).rfind("GTEST_", 0) != 0)
            environment.emplace_back(*entry);
    environment.push_back(std::string(variable) + "=1");
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string filter = "--gtest_filter=" + testName;
    std::string self =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString();
    char* argv[] = { self.data(), filter.data(), nullptr };
    const std::string outputPath = output.getFullPathName().toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    // A guard against a hang only: a sanitizer build on a busy machine takes its time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > giveUp)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/** In the first run: runs the current test in a process of its own, expects it to pass and
    returns true (the caller returns). In that process: false, and the test goes on. */
inline bool deferToOwnProcess(const char* variable)
{
    if (isOwnProcess(variable))
        return false;
    const auto output = juce::File::createTempFile(".log");
    const int status = runTestInOwnProcess(variable, output);
    EXPECT_EQ(status, 0) << output.loadFileAsString();
    output.deleteFile();
    return true;
}
} // namespace ormolay::test
