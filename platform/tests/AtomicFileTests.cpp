/*
 * Checks replaceFileAtomically against real files: replacement that succeeds, targets that cannot
 * be replaced, and a write cut short by a size limit. Each test works in an AtomicFileScratch
 * folder that is deleted when the test ends. After an attempt the tests look at the target's
 * content and count the entries beside it, since a leftover temporary file would show up as one
 * too many.
 */
#include "platform/files/AtomicFile.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct AtomicFileScratch
{
    AtomicFileScratch() { folder.createDirectory(); }
    ~AtomicFileScratch() { folder.deleteRecursively(); }
    // Counts the direct children alone, not what lies deeper.
    int countFiles() const { return folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories); }
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("atomic-" + juce::String(::getpid()), "", false);
};

bool replace(const juce::File& f, const juce::String& text, juce::String* error = nullptr)
{
    return platform::replaceFileAtomically(f, text.toRawUTF8(), text.getNumBytesAsUTF8(), error);
}
} // namespace

TEST(AtomicFile, ReplacesContentAndCreatesFolders)
{
    AtomicFileScratch s;
    const auto target = s.folder.getChildFile("a/b/file.txt");
    ASSERT_TRUE(replace(target, "first"));
    ASSERT_TRUE(replace(target, "second, longer"));
    EXPECT_EQ(target.loadFileAsString(), "second, longer");
    // Empty text passes a size of 0, which must still replace the old content.
    ASSERT_TRUE(replace(target, ""));
    EXPECT_EQ(target.getSize(), 0);
    EXPECT_EQ(target.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories),
              1); // no temporary left
}

TEST(AtomicFile, FailuresAnswerFalseAndLeaveNothingBehind)
{
    AtomicFileScratch s;
    // The target is a folder: the rename fails.
    const auto folderTarget = s.folder.getChildFile("dir");
    folderTarget.getChildFile("inside").create();
    juce::String error;
    EXPECT_FALSE(replace(folderTarget, "x", &error));
    EXPECT_TRUE(error.isNotEmpty());
    EXPECT_TRUE(folderTarget.isDirectory());

    // A parent that is a plain file cannot become a folder.
    const auto plain = s.folder.getChildFile("plain");
    plain.replaceWithText("keep");
    EXPECT_FALSE(replace(plain.getChildFile("file"), "x"));
    EXPECT_EQ(plain.loadFileAsString(), "keep");
    // The two are "dir" and "plain"; a temporary left by either failure would make three.
    EXPECT_EQ(s.countFiles(), 2);
}

TEST(AtomicFile, AWriteThatFailsHalfwayKeepsTheOldContent)
{
    AtomicFileScratch s;
    const auto target = s.folder.getChildFile("file");
    const juce::String old = juce::String::repeatedString("old ", 256);
    ASSERT_TRUE(replace(target, old));

    // In a child: a file-size limit below the new content makes write(2) fail part way (root is
    // bound by it too).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // child. The new text has 4 * 1024 = 4096 bytes, far over 512.
        struct rlimit limit
        {
            512, 512
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The exit code is 0 when replace reported the failure. _exit runs no destructors, so the
        // child does not delete the folder the parent still examines.
        const auto ok = replace(target, juce::String::repeatedString("new ", 1024));
        ::_exit(ok ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the short write was reported as success";
    EXPECT_EQ(target.loadFileAsString(), old);
    EXPECT_EQ(s.countFiles(), 1);
}
