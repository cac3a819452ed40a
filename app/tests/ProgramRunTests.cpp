// Runs the real program under the test display: its window appears, and SIGTERM ends it cleanly.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

extern char** environ;

namespace
{
std::string runAndRead(const char* command)
{
    std::string out;
    if (FILE* pipe = ::popen(command, "r"))
    {
        std::array<char, 512> buffer {};
        while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
            out += buffer.data();
        ::pclose(pipe);
    }
    return out;
}

bool windowTitled(const std::string& title)
{
    return runAndRead("xwininfo -root -tree 2>/dev/null").find("\"" + title + "\"") != std::string::npos;
}
} // namespace

TEST(Program, OpensItsWindowAndQuitsOnSigterm)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (the test script starts Xvfb)";
    // A home of its own, so the run starts on default settings and an empty library.
    char home[] = "/tmp/tarvelion-home-XXXXXX";
    ASSERT_NE(::mkdtemp(home), nullptr);
    const std::string homeVar = std::string("HOME=") + home;
    ::putenv(const_cast<char*>(homeVar.c_str()));
    const std::string dataFolder = std::string(home) + "/data";
    ::setenv("XDG_DATA_HOME", dataFolder.c_str(), 1);

    char* argv[] = { const_cast<char*>(TARVELION_PROGRAM), nullptr };
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, TARVELION_PROGRAM, nullptr, nullptr, argv, environ), 0);

    bool shown = false;
    for (int i = 0; i < 200 && !shown; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shown = windowTitled("Tarvelion");
    }
    EXPECT_TRUE(shown) << "no window titled \"Tarvelion\" appeared";
    // The failure log is open from the start, in the program's data folder.
    EXPECT_EQ(::access((dataFolder + "/tarvelion/tarvelion.log").c_str(), F_OK), 0);

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i)
    {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended) << "the program did not end within 10 s of SIGTERM";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
