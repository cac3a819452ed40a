/*
 * Runs ejectMountedDevice against a script that takes the place of udisksctl, and runAndWait
 * against small shell commands. PATH belongs to the whole process, so whatever changes it here
 * puts the earlier value back before the test ends.
 */
#include "platform/volumes/VolumeEject.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
// Puts a stand-in udisksctl first on PATH: it records its arguments and exits with a set status.
class FakeUdisks
{
public:
    explicit FakeUdisks(int exitStatus)
    {
        folder.createDirectory();
        const auto script = folder.getChildFile("udisksctl");
        // The script appends one line per call, and its last line fixes the result: a status of 1
        // ends it with "exit 1".
        script.replaceWithText("#!/bin/sh\necho \"$@\" >> '" + log().getFullPathName() + "'\nexit "
                                   + juce::String(exitStatus) + "\n",
                               false, false, "\n");
        // The search along PATH needs an executable file.
        script.setExecutePermission(true);
        const char* old = std::getenv("PATH");
        oldPath = old != nullptr ? old : "";
        ::setenv("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }
    ~FakeUdisks()
    {
        ::setenv("PATH", oldPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    // The script creates this file on its first call, so a missing log means udisksctl was never
    // run.
    juce::File log() const { return folder.getChildFile("calls.log"); }

private:
    // The process id keeps test processes running side by side in separate folders.
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("fake-udisks-" + juce::String(::getpid()), "", false);
    juce::String oldPath;
};
} // namespace

TEST(VolumeEject, UnmountsThroughUdisksWithAnArgumentVector)
{
    {
        FakeUdisks udisks(0);
        // A device name with shell syntax in it reaches udisksctl as one plain argument.
        EXPECT_TRUE(platform::ejectMountedDevice("/dev/sdq1;touch x"));
        EXPECT_EQ(udisks.log().loadFileAsString(), "unmount --no-user-interaction --block-device /dev/sdq1;touch x\n");
    }
    {
        FakeUdisks udisks(1);
        EXPECT_FALSE(platform::ejectMountedDevice("/dev/sdq1"));
    }
    {
        FakeUdisks udisks(0);
        EXPECT_FALSE(platform::ejectMountedDevice("tmpfs"));
        // The name is turned down before any command is started.
        EXPECT_FALSE(udisks.log().exists());
    }
}

TEST(VolumeEject, UnsupportedWithoutUdisks)
{
    const char* old = std::getenv("PATH");
    const juce::String oldPath = old != nullptr ? old : "";
    ::setenv("PATH", "/nonexistent-folder", 1);
    EXPECT_FALSE(platform::ejectMountedDevice("/dev/sdq1"));
    ::setenv("PATH", oldPath.toRawUTF8(), 1);
}

TEST(VolumeEject, RunAndWait)
{
    EXPECT_EQ(platform::runAndWait({ "sh", "-c", "exit 3" }, 5000), 3);
    EXPECT_EQ(platform::runAndWait({ "true" }, 5000), 0);
    EXPECT_EQ(platform::runAndWait({ "no-such-program-anywhere" }, 5000), -1);
    // The shell kills itself ($$ is its own process id), so there is no exit status to return.
    EXPECT_EQ(platform::runAndWait({ "sh", "-c", "kill -9 $$" }, 5000), -1);
    EXPECT_EQ(platform::runAndWait({}, 5000), -1);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ(platform::runAndWait({ "sleep", "10" }, 200), -1);
    // The sleep would take 10 s; ending within 5 s shows that the 200 ms limit cut the wait short.
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 5000.0);
}
