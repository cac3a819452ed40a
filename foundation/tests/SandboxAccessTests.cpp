/*
 * Checks how access grants for files and folders are recorded as pairs of path and data in a
 * property list, and how they are read back. The fixture gives each test a temporary root and
 * points XDG_DATA_HOME into it, so the grants of a test land there and disappear with it. Its
 * helpers load the stored file anew on each call, so the assertions see what reached the disk. The
 * last test needs none of this, as it parses a text directly.
 */
#include "foundation/machine/SandboxAccess.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A private data home ($XDG_DATA_HOME) and a folder of things to grant access to.
class SandboxAccess : public testing::Test
{
protected:
    void SetUp() override
    {
        root.createDirectory();
        // The value is copied into a juce::String before setenv runs, because the pointer from
        // getenv may not survive a change of the variable.
        const char* old = std::getenv("XDG_DATA_HOME");
        hadDataHome = old != nullptr;
        oldDataHome = old != nullptr ? old : "";
        ::setenv("XDG_DATA_HOME", dataHome().getFullPathName().toRawUTF8(), 1);
        // Names the folder once; the later calls without an argument answer with this same name.
        machine::getSharedContainerFolder("tarvelion");
    }
    void TearDown() override
    {
        // Unset and empty are different states, so the flag decides whether the variable is put
        // back or removed.
        if (hadDataHome)
            ::setenv("XDG_DATA_HOME", oldDataHome.toRawUTF8(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        root.deleteRecursively();
    }

    juce::File dataHome() const { return root.getChildFile("data"); }
    juce::File folder(const juce::String& name) const
    {
        // Creates the folder as a side effect. Asking twice for one name gives the same folder,
        // which a test below uses.
        auto f = root.getChildFile("files").getChildFile(name);
        f.createDirectory();
        return f;
    }
    static juce::StringArray storedPaths()
    {
        juce::StringArray paths;
        // An absent or unreadable file counts as an empty list of paths.
        if (const auto b = machine::loadSecurityBookmarks())
            for (int i = 0; i < b->size(); ++i)
                paths.add(b->getPath(i));
        return paths;
    }
    static juce::String storedData(const juce::String& path)
    {
        // Has to stay alive until the end of the function, since data points into it.
        const auto b = machine::loadSecurityBookmarks();
        const auto* data = b ? b->find(path) : nullptr;
        // The marker is not an absolute path, so it cannot be mistaken for stored data.
        return data != nullptr ? data->toString() : juce::String("<none>");
    }

    // Only picks a free name; SetUp creates the folder.
    juce::File root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("sandbox-" + juce::String(::getpid()), "",
                                                   false); // per process: tests run side by side

private:
    bool hadDataHome = false;
    juce::String oldDataHome;
};
} // namespace

TEST_F(SandboxAccess, DataFolderFollowsXdg)
{
    EXPECT_EQ(machine::getSharedContainerFolder(), dataHome().getChildFile("tarvelion"));
    EXPECT_EQ(machine::getSecurityBookmarksFile(),
              dataHome().getChildFile("tarvelion/security-bookmarks-unknownBundle.plist"));

    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    ::setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    // A relative value is treated as if the variable were not set: both cases lead to the default
    // below the home folder.
    EXPECT_EQ(machine::getSharedContainerFolder(), home.getChildFile(".local/share/tarvelion"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(machine::getSharedContainerFolder(), home.getChildFile(".local/share/tarvelion"));
}

TEST_F(SandboxAccess, CheckFirstOnAReadablePathStoresNothing)
{
    // With true as second argument an already readable path is answered at once, without recording
    // a grant.
    EXPECT_TRUE(machine::requestSandboxAccess(folder("music").getFullPathName(), true));
    EXPECT_FALSE(machine::requestSandboxAccess(root.getChildFile("missing").getFullPathName(), true));
    EXPECT_FALSE(machine::addSecurityBookmark(root.getChildFile("missing")));
    // The file does not even exist, so none of the three calls above wrote anything.
    EXPECT_FALSE(machine::getSecurityBookmarksFile().exists());
}

TEST_F(SandboxAccess, GrantsAreKeptByThePathAsGiven)
{
    const auto real = folder("real");
    const auto other = folder("other");
    const auto link = root.getChildFile("files/link");
    ASSERT_TRUE(real.createSymbolicLink(link, true));

    // Stored under the path of the link, while the data holds the folder it leads to.
    EXPECT_TRUE(machine::addSecurityBookmark(link));
    EXPECT_TRUE(machine::requestSandboxAccess(real.getFullPathName())); // no check first: recorded
    EXPECT_EQ(storedPaths(), juce::StringArray(link.getFullPathName(), real.getFullPathName()));
    EXPECT_EQ(storedData(link.getFullPathName()), real.getFullPathName()); // the link resolved

    // Storing again replaces the data in place; the other entries stay.
    ASSERT_TRUE(link.deleteFile());
    // The same link path now leads to a different folder, so storing it again must change the data
    // but not the key.
    ASSERT_TRUE(other.createSymbolicLink(link, true));
    EXPECT_TRUE(machine::addSecurityBookmark(link));
    EXPECT_TRUE(machine::requestRootAccess());
    // The link keeps its first place although it was stored again after real; the root is a new
    // entry and goes to the end.
    EXPECT_EQ(storedPaths(), juce::StringArray(link.getFullPathName(), real.getFullPathName(), "/"));
    EXPECT_EQ(storedData(link.getFullPathName()), other.getFullPathName());

    machine::restoreSecurityBookmarks(); // nothing to re-activate without a sandbox
    EXPECT_EQ(storedPaths().size(), 3);
}

TEST_F(SandboxAccess, PathsNeedingEscapesSurviveTheFile)
{
    // Holds the characters that XML gives a meaning, both kinds of quotes and a letter that takes
    // two bytes in UTF-8.
    const auto odd = folder(juce::String::fromUTF8("a & <b> \"c\" 'd' \xc3\xa4"));
    ASSERT_TRUE(machine::addSecurityBookmark(odd));
    EXPECT_EQ(storedPaths(), juce::StringArray(odd.getFullPathName()));
    EXPECT_EQ(storedData(odd.getFullPathName()), odd.getFullPathName());
}

TEST_F(SandboxAccess, AFailedWriteAnswersFalse)
{
    // A folder where the file should be: the replacement cannot happen.
    ASSERT_TRUE(machine::getSecurityBookmarksFile().createDirectory());
    EXPECT_FALSE(machine::addSecurityBookmark(folder("music")));
    // The failed attempt must not have removed what stood in its way.
    EXPECT_TRUE(machine::getSecurityBookmarksFile().isDirectory());
    // Clears the first obstacle, so that the second half fails for its own reason.
    ASSERT_TRUE(machine::getSecurityBookmarksFile().deleteRecursively());

    // A data home below a plain file: the folder cannot be made.
    const auto plain = root.getChildFile("plain");
    plain.replaceWithText("x");
    ::setenv("XDG_DATA_HOME", plain.getChildFile("data").getFullPathName().toRawUTF8(), 1);
    EXPECT_FALSE(machine::addSecurityBookmark(folder("music")));
}

TEST_F(SandboxAccess, AWriteCutShortLeavesTheOldFileWhole)
{
    // Twenty entries give the old file a content worth losing, and a number to count again at the
    // end.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(machine::addSecurityBookmark(folder("folder " + juce::String(i))));
    const auto file = machine::getSecurityBookmarksFile();
    const auto before = file.loadFileAsString();

    // In a child: a file-size limit just at the old size makes the longer new file's write fail.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports only through its exit code and leaves by _exit, so it does not run the
    // rest of the tests or the exit handlers inherited from the parent.
    if (child == 0)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit is set in the child alone; the parent goes on reading and writing without it.
        const auto size = static_cast<rlim_t>(file.getSize());
        struct rlimit limit
        {
            // Soft and hard limit alike.
            size, size
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // A 21st entry makes the new content longer than the old, so the write runs into the
        // limit. With the signal ignored it fails with an error and does not end the process.
        const bool answered = machine::addSecurityBookmark(folder("one more"));
        ::_exit(answered ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells a normal exit from a death by signal, for which the exit code would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was answered with true";
    EXPECT_EQ(file.loadFileAsString(), before);
    EXPECT_EQ(storedPaths().size(), 20);
    // Just the old file remains: no half-written second file is left beside it.
    EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles), 1);
}

TEST_F(SandboxAccess, AnUnreadableFileIsStartedAfresh)
{
    const auto file = machine::getSecurityBookmarksFile();
    file.getParentDirectory().createDirectory();
    // Breaks off in the middle of a key, so it cannot be parsed as XML.
    file.replaceWithText("<plist><dict><key>Security");
    EXPECT_FALSE(machine::loadSecurityBookmarks().has_value());

    EXPECT_TRUE(machine::addSecurityBookmark(folder("music")));
    // The new grant is the only entry; nothing of the broken content is carried over.
    EXPECT_EQ(storedPaths(), juce::StringArray(folder("music").getFullPathName()));
}

TEST(SecurityBookmarks, ReadsAPropertyListWrittenElsewhere)
{
    // Wrapped, indented data; another root key; a value that is not data.
    const juce::String text = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Other</key>
	<string>x</string>
	<key>SecurityBookmarks</key>
	<dict>
		<key>/Users/a/Music</key>
		<data>
		L1VzZXJz
		L2EvTXVzaWM=
		</data>
		<key>/broken</key>
		<string>not data</string>
		<key>/</key>
		<data>Lw==</data>
	</dict>
</dict>
</plist>
)";
    juce::String error;
    const auto bookmarks = machine::SecurityBookmarks::fromPropertyList(text, error);
    ASSERT_TRUE(bookmarks.has_value()) << error;
    // Two of the three entries count: the one whose value is a string is skipped without failing
    // the whole list.
    ASSERT_EQ(bookmarks->size(), 2);
    EXPECT_EQ(bookmarks->getPath(0), "/Users/a/Music");
    // The data spans two indented lines, so the white space around and between them must not
    // become part of the value.
    EXPECT_EQ(bookmarks->getData(0).toString(), "/Users/a/Music");
    EXPECT_EQ(bookmarks->getPath(1), "/");
    EXPECT_EQ(bookmarks->find("/")->toString(), "/");
    EXPECT_EQ(bookmarks->find("/broken"), nullptr);

    EXPECT_FALSE(machine::SecurityBookmarks::fromPropertyList("<plist version=\"1.0\"><dict/></plist>", error));
    // The empty error is what tells a valid list without grants from text that cannot be read, as
    // both give no value.
    EXPECT_TRUE(error.isEmpty()); // a property list, just without grants
    EXPECT_FALSE(machine::SecurityBookmarks::fromPropertyList("not xml at all", error));
    EXPECT_TRUE(error.isNotEmpty());
}
