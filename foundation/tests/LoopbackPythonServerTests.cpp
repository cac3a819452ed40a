// The tests' python servers (tests/LoopbackPythonServer.h) hold none of their test process's files
// and end with it, also when it ends without stopping them.
#include "tests/IsolatedRun.h"
#include "tests/LoopbackPythonServer.h"
#include "tests/XTools.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
const char* const listeningScript = R"(
import http.server, os, sys
server = http.server.HTTPServer(("127.0.0.1", 0), http.server.BaseHTTPRequestHandler)
with open(sys.argv[1] + ".tmp", "w") as out:
    out.write(str(server.server_port))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
server.serve_forever()
)";

/** Whether the process is there and not a zombie left for its reaper. */
bool processRuns(int pid)
{
    const auto stat = juce::File("/proc/" + juce::String(pid) + "/stat").loadFileAsString();
    return stat.isNotEmpty() && !stat.fromLastOccurrenceOf(")", false, false).trim().startsWith("Z");
}

TEST(LoopbackPythonServer, HoldsNoFileOfItsTestAndEndsWithItsProcessUnstopped)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory());
    const auto pidFile = folder.getFile().getChildFile("server.pid");
    if (!tarvelion::test::inIsolatedRun())
    {
        tarvelion::test::Isolation isolation;
        isolation.environment.push_back("SERVER_TEST_FOLDER=" + folder.getFile().getFullPathName().toStdString());
        ASSERT_TRUE(tarvelion::test::rerunIsolated(isolation));
        const int pid = pidFile.loadFileAsString().getIntValue();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(tarvelion::test::pollUntil([pid] { return !processRuns(pid); }, 10000))
            << "the server outlived the process that started it";
        return;
    }
    // The inner run: a file open without close-on-exec, as a lock a run holds would be.
    const juce::File there(std::getenv("SERVER_TEST_FOLDER"));
    const auto held = there.getChildFile("held");
    const int descriptor = ::open(held.getFullPathName().toRawUTF8(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(descriptor, 0);
    // Never stopped: the process ends with it running.
    static auto* server = new tarvelion::test::LoopbackPythonServer();
    const auto portFile = there.getChildFile("port");
    server->start(listeningScript, { portFile.getFullPathName().toStdString() }, portFile);
    ASSERT_GT(server->waitForPort(), 0);
    int pid = 0; // the server: this process's child ("pid (name) state ppid ...")
    for (const auto& entry :
         juce::RangedDirectoryIterator(juce::File("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false).trim(), " ", "");
        if (fields[1].getIntValue() == static_cast<int>(::getpid()) && stat.contains("(python3)"))
            pid = entry.getFile().getFileName().getIntValue();
    }
    ASSERT_GT(pid, 0);
    for (const auto& link : juce::RangedDirectoryIterator(juce::File("/proc/" + juce::String(pid) + "/fd"), false, "*",
                                                          juce::File::findFilesAndDirectories))
        EXPECT_NE(link.getFile().getLinkedTarget(), held) << "the server holds its test's file";
    ASSERT_TRUE(there.getChildFile(pidFile.getFileName()).replaceWithText(juce::String(pid)));
    ::close(descriptor);
}
} // namespace
