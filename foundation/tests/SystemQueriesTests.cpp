/*
 * Tests the lookups of environment variables, executables and file permissions against the real
 * system. Scratch supplies a temporary folder with empty files, which is deleted when the object
 * goes. The searches return a flag and also write a result file, and both are checked. Since
 * variables belong to the whole process, the PATH cases run in child processes that report through
 * their exit code.
 */
#include "foundation/machine/SystemQueries.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
struct Scratch
{
    Scratch() { folder.createDirectory(); }
    ~Scratch() { folder.deleteRecursively(); }
    // Creates missing parent folders too, so "bin/tool" works in an empty scratch folder. Returns
    // the absolute path, which the tests compare with search results.
    juce::String add(const juce::String& relative) const
    {
        auto f = folder.getChildFile(relative);
        f.getParentDirectory().createDirectory();
        f.create();
        return f.getFullPathName();
    }
    // Works out a path without creating anything, which also suits files that must be missing.
    juce::String path(const juce::String& relative) const { return folder.getChildFile(relative).getFullPathName(); }
    // The process id keeps test runs side by side apart, and an unused name is picked if that one
    // exists. This initialiser runs before the constructor's body creates the folder.
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("queries-" + juce::String(::getpid()), "", false);
};
} // namespace

TEST(SystemQueries, EnvironmentVariables)
{
    ::setenv("TARVELION_TEST_VARIABLE", "wert \xc3\xa4", 1);
    // The expected text is decoded explicitly, because the two last bytes are one UTF-8 character.
    EXPECT_EQ(machine::getEnvironmentVariable("TARVELION_TEST_VARIABLE"), juce::String::fromUTF8("wert \xc3\xa4"));
    ::unsetenv("TARVELION_TEST_VARIABLE");
    // An unset variable reads as an empty string.
    EXPECT_EQ(machine::getEnvironmentVariable("TARVELION_TEST_VARIABLE"), "");
}

TEST(SystemQueries, FindInFolderTriesTheNameThenTheAppSuffix)
{
    Scratch s;
    const auto tool = s.add("bin/tool");
    const auto other = s.add("bin/otherapp");
    const auto bin = s.path("bin");

    struct Case
    {
        const char* name;
        juce::StringArray alternatives;
        bool found;
        juce::String result;
    };
    const Case cases[] {
        { "tool", {}, true, tool },
        { "other", {}, true, other },                  // "app" is appended without a dot
        { "missing", { "nope", "tool" }, true, tool }, // the first alternative that exists
        { "missing", { "nope" }, false, {} },
        { "", {}, false, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts with a wrong path, so a failed search passes only if it clears the result.
        juce::File result("/stale");
        EXPECT_EQ(machine::findExecutable(bin, c.name, c.alternatives, result), c.found);
        EXPECT_EQ(result.getFullPathName(), c.result);
    }
    juce::File result("/stale");
    EXPECT_FALSE(machine::findInFolder({}, "tool", result));
    EXPECT_EQ(result, juce::File());
}

TEST(SystemQueriesDeathTest, SearchPathFolderOrderComesFirst)
{
    // The PATH list is read once per process, so each case runs in a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = false;
            {
                Scratch s; // gone before exit, which skips destructors
                const auto alternative = s.add("a/alt");
                s.add("b/main");
                ::setenv("PATH", (s.path("a") + ":" + s.path("b")).toRawUTF8(), 1);
                juce::File result;
                ok = machine::getSearchPath().size() == 2 && machine::findInSearchPath("main", { "alt" }, result)
                     && result.getFullPathName() == alternative;
            }
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            ::unsetenv("PATH");
            juce::File result("/stale");
            const bool ok = !machine::findInSearchPath("sh", {}, result) && result == juce::File();
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(SystemQueries, Readability)
{
    Scratch s;
    const auto file = s.add("readable");
    EXPECT_TRUE(machine::isReadable(file));
    EXPECT_TRUE(machine::isReadable(juce::File(file)));
    EXPECT_FALSE(machine::isReadable(s.path("missing")));
    EXPECT_FALSE(machine::isReadable(juce::String()));
    EXPECT_TRUE(machine::isRootReadable());

    // Permission bits do not stop root from reading, so the last check could not hold.
    if (::geteuid() == 0)
    {
        std::cout << "running as root: every file is readable, the unreadable case is skipped\n";
        return;
    }
    juce::File(file).setReadOnly(true);
    ::chmod(file.toRawUTF8(), 0);
    EXPECT_FALSE(machine::isReadable(file));
}
