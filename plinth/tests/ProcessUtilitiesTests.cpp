/*
 * Checks process lookup and the launching of files and URLs by running real programs in a
 * temporary folder. A recorder script takes the place of the launched program, or of xdg-open when
 * its folder comes first in PATH, and writes down its arguments; recordedArguments waits for that
 * record, reads it and deletes it. Names and addresses carry shell syntax that would create a file
 * called "pwned", so its absence shows that none of it was executed. PATH belongs to the whole
 * process, so the fixture saves it and puts it back.
 */
#include "plinth/text/ProcessUtilities.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>

namespace
{
bool waitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 500; ++i) // up to 10 s on a loaded machine
    {
        if (condition())
            return true;
        juce::Thread::sleep(20);
    }
    // One last look, so a condition that came true during the final pause still counts.
    return condition();
}

class ProcessUtilities : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side apart.
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getNonexistentChildFile("plinth-process-" + juce::String(::getpid()), "");
        ASSERT_TRUE(root.createDirectory());
        record = root.getChildFile("argv.txt");
        // The text is copied because a later setenv may invalidate the pointer from getenv.
        if (const char* path = std::getenv("PATH"))
            savedPath = path;
    }

    void TearDown() override
    {
        if (savedPath)
            ::setenv("PATH", savedPath->c_str(), 1);
        root.deleteRecursively();
    }

    // A shell script that writes its argument count and arguments, one a line, to the record file
    // (written whole, then renamed, so a reader never sees half of it).
    juce::File writeRecorder(const juce::String& relativePath)
    {
        auto script = root.getChildFile(relativePath);
        script.getParentDirectory().createDirectory();
        const auto temp = record.getFullPathName() + ".tmp";
        // The quoted "$@" keeps an argument with spaces whole: one and "two words" are recorded as
        // 2, one, two words, each on its own line.
        script.replaceWithText("#!/bin/sh\n"
                               "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \""
                                   + temp + "\" && mv \"" + temp + "\" \"" + record.getFullPathName() + "\"\n",
                               false, false, "\n");
        script.setExecutePermission(true);
        return script;
    }

    juce::String recordedArguments()
    {
        // The launched program runs on its own, so the record may appear after the launch call has
        // returned.
        if (!waitFor([this] { return record.existsAsFile(); }))
            return "(not launched)";
        const auto text = record.loadFileAsString();
        // Without this the next call would find the old record at once and not wait for the new
        // one.
        record.deleteFile();
        return text;
    }

    juce::File root;
    juce::File record;
    std::optional<std::string> savedPath;
};
} // namespace

TEST_F(ProcessUtilities, IsProcessRunningMatchesWholeExecutableNames)
{
    // The lookup goes by name, so the random number keeps other processes from matching. The name
    // has 14 to 19 characters and can exceed the 15 that Linux keeps as a process's short name.
    const auto name = "plinthsleeper" + juce::String(juce::Random::getSystemRandom().nextInt(1000000));
    const auto executable = root.getChildFile(name);
    ASSERT_TRUE(juce::File("/bin/sleep").copyFileTo(executable));
    ASSERT_TRUE(executable.setExecutePermission(true));

    EXPECT_FALSE(plinth::isProcessRunning(executable));

    juce::ChildProcess child;
    ASSERT_TRUE(child.start(juce::StringArray(executable.getFullPathName(), "30"), 0));
    // Polled, as the child may not have switched to the new executable yet when start returns.
    EXPECT_TRUE(waitFor([&] { return plinth::isProcessRunning(executable); }));
    EXPECT_TRUE(plinth::isProcessRunning(juce::File("/elsewhere/" + name))); // the name counts, not the folder

    // A suffix or a prefix of the running name is a different program.
    EXPECT_FALSE(plinth::isProcessRunning(root.getChildFile(name.substring(6)))); // "sleeper..."
    EXPECT_FALSE(plinth::isProcessRunning(root.getChildFile(name.dropLastCharacters(1))));
    EXPECT_FALSE(plinth::isProcessRunning(root.getChildFile(name.toUpperCase())));
    EXPECT_FALSE(plinth::isProcessRunning(juce::File()));

    // The sleep would go on for up to 30 s; it is ended before TearDown deletes the folder with
    // its executable.
    child.kill();
    child.waitForProcessToFinish(5000);
}

TEST_F(ProcessUtilities, LaunchFileNeverRunsAShell)
{
    // Found before the real xdg-open, as bin goes to the front of PATH; the rest of PATH stays
    // because the script needs mv.
    writeRecorder("bin/xdg-open");
    ::setenv(
        "PATH",
        (root.getChildFile("bin").getFullPathName() + ":" + juce::String(savedPath.value_or("/usr/bin"))).toRawUTF8(),
        1);

    // Anything a shell would run lands in the test folder (the working directory) as "pwned".
    const auto previousDirectory = juce::File::getCurrentWorkingDirectory();
    root.setAsCurrentWorkingDirectory();

    const juce::String names[] = { "a;touch pwned", "b $(touch pwned) `touch pwned` \"q\" 'r' && touch pwned" };
    for (const auto& name : names)
    {
        SCOPED_TRACE(name);
        const auto document = root.getChildFile(name);
        ASSERT_TRUE(document.replaceWithText("document"));
        EXPECT_TRUE(plinth::launchFile(document, "--ignored ; touch pwned"));
        // Exactly one argument, the full path with its spaces and quotes; the parameters given for
        // a document are not passed on.
        EXPECT_EQ(recordedArguments(), "1\n" + document.getFullPathName() + "\n");
    }
    // TearDown deletes root, so the process leaves that folder first.
    previousDirectory.setAsCurrentWorkingDirectory();
    EXPECT_FALSE(root.getChildFile("pwned").exists());
    EXPECT_FALSE(previousDirectory.getChildFile("pwned").exists());
}

TEST_F(ProcessUtilities, LaunchFileStartsExecutablesWithTheirParameters)
{
    const auto tool = writeRecorder("tools/run me;now");
    EXPECT_TRUE(plinth::launchFile(tool, "one \"two words\" 'x;y'"));
    // Double quotes group words and are removed, while single quotes are ordinary characters and
    // arrive with the argument.
    EXPECT_EQ(recordedArguments(), "3\none\ntwo words\n'x;y'\n");

    EXPECT_TRUE(plinth::launchFile(tool));
    EXPECT_EQ(recordedArguments(), "0\n");

    EXPECT_FALSE(plinth::launchFile(root.getChildFile("missing")));
}

TEST_F(ProcessUtilities, LaunchURLOpensOnlyWebAddressesAsOneArgument)
{
    writeRecorder("bin/xdg-open");
    ::setenv(
        "PATH",
        (root.getChildFile("bin").getFullPathName() + ":" + juce::String(savedPath.value_or("/usr/bin"))).toRawUTF8(),
        1);
    const auto previousDirectory = juce::File::getCurrentWorkingDirectory();
    root.setAsCurrentWorkingDirectory();

    // Other schemes, web schemes without "//" or a host, and a leading dash, which a program could
    // take for an option.
    const char* refused[] = { "file:///etc/passwd",
                              "javascript:alert(1)",
                              "data:text/html,<b>x</b>",
                              "tarvelion://open?x=1",
                              "ftp://example.org/file",
                              "http:example.org",
                              "https://",
                              "about:blank",
                              "",
                              "-http://example.org" };
    for (const auto* address : refused)
    {
        EXPECT_FALSE(plinth::isWebURL(juce::URL(address))) << address;
        EXPECT_FALSE(plinth::launchURL(juce::URL(address))) << address;
    }
    // Each accepted address arrives whole as the one argument (a refused one would have been
    // recorded before it, as every launch overwrites the record).
    const char* opened[] = { "http://127.0.0.1:8000/page.html", "HTTPS://example.org/a;touch pwned",
                             "https://example.org/$(touch pwned)&x=1|y" };
    for (const auto* address : opened)
    {
        EXPECT_TRUE(plinth::isWebURL(juce::URL(address))) << address;
        EXPECT_TRUE(plinth::launchURL(juce::URL(address))) << address;
        // The address arrives as written: upper-case HTTPS, spaces and shell characters are
        // unchanged.
        EXPECT_EQ(recordedArguments(), juce::String("1\n") + address + "\n");
    }
    previousDirectory.setAsCurrentWorkingDirectory();
    EXPECT_FALSE(root.getChildFile("pwned").exists());
}
