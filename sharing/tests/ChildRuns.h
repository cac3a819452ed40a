#pragma once

// Starting this test binary again, or a command, in an environment of its own: a session bus with a
// keyring, no session bus at all.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace sharing_test
{
/** A command's output (stderr too) and exit code. */
struct ShellResult
{
    juce::String output;
    int exitCode = -1;
};

/** Runs a command through sh -c with the environment given before it. */
inline ShellResult runCommand(const juce::String& command)
{
    ShellResult run;
    juce::ChildProcess child;
    if (!child.start(juce::StringArray { "sh", "-c", command + " 2>&1" }))
        return run;
    run.output = child.readAllProcessOutput();
    child.waitForProcessToFinish(60000);
    run.exitCode = static_cast<int>(child.getExitCode());
    return run;
}

/** The sanitizers' settings of this run, for a child started with a cleared environment. */
inline juce::String sanitizerEnvironment()
{
    juce::String settings;
    for (const char* name : { "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS" })
        if (const char* value = std::getenv(name))
            settings << name << "='" << juce::String(value).replace("'", "") << "' ";
    return settings;
}

inline juce::String selfPath()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName();
}

inline bool haveKeyringTools()
{
    return runCommand("command -v dbus-run-session && command -v gnome-keyring-daemon && command -v secret-tool")
               .exitCode
           == 0;
}

/** The start of a command that runs what follows it under a private session bus with an unlocked
    keyring, in the HOME given, with a cleared environment but for the sanitizers' settings, PATH
    and the extra "NAME=value " settings. */
inline juce::String inKeyringSession(const juce::File& home, const juce::String& extraSettings)
{
    return "env -i " + sanitizerEnvironment() + "PATH=\"$PATH\" HOME='" + home.getFullPathName() + "' XDG_RUNTIME_DIR='"
           + home.getFullPathName() + "' " + extraSettings
           + "dbus-run-session -- sh -c 'printf tarvelion-test | gnome-keyring-daemon --unlock --components=secrets "
             ">/dev/null; exec \"$0\" \"$1\"' ";
}

/** Whether this process is a run of runInKeyringSession's. */
inline bool inKeyringRun() { return std::getenv("TARVELION_SHARING_KEYRING") != nullptr; }

/** Runs one test of this binary again under a private session bus with an unlocked keyring (and
    this display, for a web view), where inKeyringRun() is true. */
inline ShellResult runInKeyringSession(const juce::File& home, const juce::String& testName)
{
    juce::String settings = "TARVELION_SHARING_KEYRING=1 ";
    if (const char* display = std::getenv("DISPLAY"))
        settings << "DISPLAY='" << display << "' ";
    return runCommand(inKeyringSession(home, settings) + "'" + selfPath() + "' --gtest_filter=" + testName);
}

/** The body of a test that runs another test of this binary under a keyring of its own (in a
    temporary HOME) and expects it to pass; it skips in that run itself, and without the tools. */
inline void expectPassesWithAKeyring(const juce::String& testName)
{
    if (inKeyringRun())
        GTEST_SKIP();
    if (!haveKeyringTools())
        GTEST_SKIP() << "dbus-run-session, gnome-keyring-daemon or secret-tool missing (scripts/install-deps)";
    const juce::TemporaryFile homeFolder;
    const juce::File home = homeFolder.getFile();
    ASSERT_TRUE(home.createDirectory());
    const auto run = runInKeyringSession(home, testName);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output;
    home.deleteRecursively();
}
} // namespace sharing_test
