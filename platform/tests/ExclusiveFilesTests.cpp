/*
 * Checks two ways of making a file that was not there before: a numbered sibling beside names
 * already taken, and a private temporary file with a hexadecimal name. The tests work on the real
 * file system and remove what they made at their end.
 */
#include "platform/files/ExclusiveFiles.h"

#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
TEST(ExclusiveFiles, AFreeSiblingNeverFollowsOrReplacesATakenName)
{
    const auto folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("exclusive-" + juce::String(::getpid()));
    // The name holds nothing but the process id, so a folder left by an earlier process with the
    // same id may exist.
    folder.deleteRecursively();
    ASSERT_TRUE(folder.createDirectory());
    // Taken by a file, a dangling link (whose target must not appear) and a folder.
    ASSERT_TRUE(folder.getChildFile("clip_mux.webm").replaceWithText("user's"));
    // An existence check that follows links finds nothing here, and a plain create would write
    // through the link and make "target".
    ASSERT_EQ(::symlink(folder.getChildFile("target").getFullPathName().toRawUTF8(),
                        folder.getChildFile("clip_mux (2).webm").getFullPathName().toRawUTF8()),
              0);
    ASSERT_TRUE(folder.getChildFile("clip_mux (3).webm").createDirectory());

    // The bare name, (2) and (3) are taken, so the first free number is 4.
    const auto created = platform::createFreeSiblingFile(folder, "clip_mux", ".webm");
    EXPECT_EQ(created.getFileName(), "clip_mux (4).webm");
    EXPECT_EQ(created.getSize(), 0);
    EXPECT_EQ(folder.getChildFile("clip_mux.webm").loadFileAsString(), "user's");
    EXPECT_FALSE(folder.getChildFile("target").exists());
    EXPECT_EQ(platform::createFreeSiblingFile(folder, "new", ".ogg").getFileName(), "new.ogg");
    // A missing folder is not created; the answer is an empty File.
    EXPECT_EQ(platform::createFreeSiblingFile(folder.getChildFile("missing"), "new", ".ogg"), juce::File());
    folder.deleteRecursively();
}

TEST(ExclusiveFiles, TemporaryFilesAreNewPrivateAndNamedInHexadecimal)
{
    const auto first = platform::createPrivateTemporaryFile("temp_", ".brennock");
    const auto second = platform::createPrivateTemporaryFile("temp_", ".brennock");
    ASSERT_TRUE(first.existsAsFile());
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::regex_match(first.getFileName().toStdString(), std::regex("temp_[0-9a-f]+\\.brennock")));
    EXPECT_EQ(first.getParentDirectory(), platform::getPrivateTemporaryFolder());
    struct stat info
    {
    };
    ASSERT_EQ(::stat(first.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    first.deleteFile();
    second.deleteFile();
}
} // namespace
