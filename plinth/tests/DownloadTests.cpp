/*
 * Runs plinth::Download against an HTTP server inside the test process. A typical test describes a
 * resource, registers it under a path, points the download at that address and starts the
 * transfer, which blocks until it has ended. The outcome is then read from three sides: the state
 * and status code of the download, the bytes left in a temporary folder, and the headers the
 * server recorded. The fixture's owner object receives the progress calls and can ask for a stop.
 * The recurring question is whether a partial file is kept, continued, restarted or deleted.
 */
#include "plinth/net/Download.h"
#include "plinth/tests/LoopbackHttpServer.h"
#include "tests/ScopedFailureLog.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using plinth::Download;
using plinth::test::LoopbackHttpServer;

namespace
{
// The same seed gives the same bytes, so a failing run can be repeated exactly. Random content
// also makes a shifted or repeated stretch show up in a comparison, which a constant fill would
// hide.
juce::MemoryBlock randomBytes(size_t size, juce::int64 seed)
{
    juce::MemoryBlock block(size);
    juce::Random random(seed);
    auto* bytes = static_cast<juce::uint8*>(block.getData());
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<juce::uint8>(random.nextInt(256));
    return block;
}

// A file that cannot be read comes back as an empty block, which then differs from the non-empty
// source it is compared with.
juce::MemoryBlock contentOf(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block;
}

// Records the progress calls and answers the stop question from the last recorded fraction.
// Assigning a fresh object clears the record while the address held by the download stays valid.
struct RecordingOwner : Download::DownloadOwner
{
    bool shouldStopDownload(Download&) override
    {
        // The amount on disk is worked out from the fraction: with total 2097152 and
        // stopAfterBytes 262144 the answer turns true once the fraction reaches 0.125. The check
        // of progressCalls keeps the starting value -2 out of this product.
        return stopAfterBytes >= 0 && progressCalls > 0 && lastFraction * total >= stopAfterBytes;
    }
    void downloadProgressChanged(Download&, double fraction) override
    {
        // The post-increment makes this true for the first call only, so firstFraction keeps the
        // value at which a resumed transfer began.
        if (progressCalls++ == 0)
            firstFraction = fraction;
        lastFraction = fraction;
    }

    double total = 0;           // the resource's size, for stopAfterBytes
    double stopAfterBytes = -1; // >= 0: ask to stop once that much is on disk
    int progressCalls = 0;
    // -2 cannot be mistaken for a report: fractions run from 0 to 1, and -1 arrives when the
    // length is unknown.
    double firstFraction = -2;
    double lastFraction = -2;
};

class DownloadTest : public ::testing::Test
{
protected:
    static constexpr size_t mb = 1024 * 1024;

    // The process number keeps test processes running side by side apart, and a folder left by an
    // earlier run leads to another free name. Nothing is created on disk before SetUp.
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("plinth-download-test-" + juce::String(::getpid()), "", false);
    LoopbackHttpServer server;
    RecordingOwner owner;
    // Declared after owner because it takes the owner's address. Members are destroyed in reverse
    // order, so the download goes before the owner and the server.
    Download download { &owner };

    void SetUp() override
    {
        ASSERT_TRUE(folder.createDirectory().wasOk());
        download.setDestinationFolder(folder);
    }

    void TearDown() override { folder.deleteRecursively(); }

    // A header that was not sent reads as an empty string, so a request that never came needs a
    // different text. Otherwise a check for "no Range sent" would pass without any request.
    juce::String rangeHeaderOfRequest(size_t index) const
    {
        const auto requests = server.getRequests();
        return index < requests.size() ? requests[index].headers["Range"] : juce::String("<no request>");
    }
};

// Two calls on the same address: the first breaks off at 1 MB of 3 MB and fails, the second
// fetches the rest. The size of the file left behind gives the offset of the second request.
TEST_F(DownloadTest, InterruptedTransferResumesWithAnOpenRangeAndMatchesTheSource)
{
    const auto source = randomBytes(3 * mb, 1);
    LoopbackHttpServer::Resource resource;
    resource.body = source;
    resource.cutAfterOnce = static_cast<juce::int64>(mb); // the first connection breaks after 1 MB
    server.setResource("/pack.zip", resource);
    download.setURL(juce::URL(server.url("/pack.zip")));

    EXPECT_EQ(download.download(true), Download::failed);
    const juce::File file = folder.getChildFile("pack.zip");
    ASSERT_TRUE(file.existsAsFile()) << "a broken transfer keeps its partial file for a resume";
    EXPECT_EQ(file.getSize(), static_cast<juce::int64>(mb));

    owner = {};
    EXPECT_EQ(download.download(true), Download::done);
    EXPECT_EQ(download.getState(), Download::done);
    // The first request found no file and so asks for no range. The second found 1048576 bytes;
    // byte positions count from 0, so the first one missing is 1048576.
    EXPECT_EQ(rangeHeaderOfRequest(0), "");
    EXPECT_EQ(rangeHeaderOfRequest(1), "bytes=1048576-");
    EXPECT_EQ(download.getLastStatusCode(), 206);
    EXPECT_TRUE(contentOf(download.getFile()) == source);
    // Progress of the resumed part starts above the part already on disk.
    EXPECT_GT(owner.firstFraction, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(owner.lastFraction, 1.0);
}

// A server may answer a range request with 200 and the whole body. Appending that to the 1 MB on
// disk would give 3 MB with the first half twice, so the file has to be written anew from its
// start.
TEST_F(DownloadTest, ServerIgnoringTheRangeRestartsTheFileInsteadOfAppending)
{
    const auto source = randomBytes(2 * mb, 2);
    LoopbackHttpServer::Resource resource;
    resource.body = source;
    resource.honourRange = false;
    server.setResource("/pack.zip", resource);
    const juce::File partial = folder.getChildFile("pack.zip");
    ASSERT_TRUE(partial.replaceWithData(source.getData(), mb)); // the first half is already there

    download.setURL(juce::URL(server.url("/pack.zip")));
    EXPECT_EQ(download.download(true), Download::done);
    EXPECT_EQ(rangeHeaderOfRequest(0), "bytes=1048576-");
    EXPECT_EQ(download.getLastStatusCode(), 200);
    EXPECT_EQ(partial.getSize(), static_cast<juce::int64>(2 * mb));
    EXPECT_TRUE(contentOf(partial) == source);
}

// A partial answer must begin at the offset that was requested. Here 100000 is asked for and the
// answer claims to start at 0, so appending it would put the wrong bytes behind the first half.
TEST_F(DownloadTest, PartialAnswerStartingElsewhereFailsAndAppendsNothing)
{
    const auto source = randomBytes(200000, 3);
    LoopbackHttpServer::Resource resource;
    resource.body = source;
    resource.contentRange = "bytes 0-99999/200000"; // not the offset that was asked for
    server.setResource("/pack.zip", resource);
    const juce::File partial = folder.getChildFile("pack.zip");
    ASSERT_TRUE(partial.replaceWithData(source.getData(), 100000));

    download.setURL(juce::URL(server.url("/pack.zip")));
    EXPECT_EQ(download.download(true), Download::failed);
    EXPECT_EQ(partial.getSize(), 100000);
}

// The first round starts without a file, the second with an old one of the same name. In both, a
// 404 must leave nothing behind that could pass for the resource.
TEST_F(DownloadTest, ErrorStatusFailsAndLeavesNoFile)
{
    for (const bool resume : { true, false })
    {
        SCOPED_TRACE(resume ? "resume" : "no resume");
        download.setURL(juce::URL(server.url("/missing.zip")));
        if (!resume) // an old file of that name is replaced, so it goes too
        {
            ASSERT_TRUE(folder.getChildFile("missing.zip").replaceWithText("old"));
        }
        EXPECT_EQ(download.download(resume), Download::failed);
        EXPECT_EQ(download.getLastStatusCode(), 404);
        EXPECT_FALSE(folder.getChildFile("missing.zip").exists());
    }

    // An error answer can carry a body too. These 100 bytes are not the resource and must not end
    // up in broken.zip.
    LoopbackHttpServer::Resource serverError;
    serverError.body = randomBytes(100, 4);
    serverError.status = 500;
    server.setResource("/broken.zip", serverError);
    download.setURL(juce::URL(server.url("/broken.zip")));
    EXPECT_EQ(download.download(false), Download::failed);
    EXPECT_FALSE(folder.getChildFile("broken.zip").exists());
}

TEST_F(DownloadTest, NameComesFromTheDecodedPathWithoutQueryAndStaysInTheFolder)
{
    const auto source = randomBytes(1000, 5);
    LoopbackHttpServer::Resource resource;
    resource.body = source;
    server.setResource("/files/My%20Pack.zip", resource);
    // The resource is registered without the query, and neither %20 nor the query may show up in
    // the file name.
    download.setURL(juce::URL(server.url("/files/My%20Pack.zip?token=abc")));
    EXPECT_EQ(download.download(false), Download::done);
    EXPECT_EQ(download.getFile(), folder.getChildFile("My Pack.zip"));
    EXPECT_TRUE(contentOf(folder.getChildFile("My Pack.zip")) == source);

    struct Case
    {
        const char* url;
        const char* name;
    };
    // Decoding comes first, then separators are replaced: ..%2F..%2Fevil.zip becomes
    // ../../evil.zip and then .._.._evil.zip, a single name inside the folder. A plus stays a
    // plus, since it stands for a space only in form data. A path that ends in a slash or in ..
    // has no usable name and gives an empty string.
    const Case cases[] = {
        { "https://h.invalid/a/..%2F..%2Fevil.zip", ".._.._evil.zip" },
        { "https://h.invalid/a/%2Fetc%2Fpasswd", "_etc_passwd" },
        { "https://h.invalid/a/C++.zip", "C++.zip" },
        { "https://h.invalid/a/~x.zip", "~x.zip" },
        { "https://h.invalid/a/..", "" },
        { "https://h.invalid/a/", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Download::fileNameFor(juce::URL(c.url)), juce::String(c.name)) << c.url;
}

TEST_F(DownloadTest, PlainHttpOnlyForLoopbackAndHttpsByDefaultForSettingsHosts)
{
    struct Case
    {
        const char* url;
        bool allowed;
    };
    // In the entry with an @, the text before it is user information and the host is the part
    // behind it. In the next entry the loopback digits are merely the first labels of a longer
    // host name. Comparing only the start of the address would accept both, so the whole host has
    // to match.
    const Case cases[] = {
        { "https://packs.example.invalid/a.zip", true },
        { "http://127.0.0.1:8080/a.zip", true },
        { "http://localhost/a.zip", true },
        { "http://[::1]:99/a.zip", true },
        { "http://packs.example.invalid/a.zip", false },
        { "http://127.0.0.1@evil.invalid/a.zip", false },
        { "http://127.0.0.1.evil.invalid/a.zip", false },
        { "ftp://127.0.0.1/a.zip", false },
        { "file:///etc/passwd", false },
        { "packs.example.invalid/a.zip", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Download::isAllowedURL(juce::URL(c.url)), c.allowed) << c.url;

    // A bare host gets https, while a setting that names its scheme keeps it. Host and path are
    // joined by one slash, whether it came with the setting or with the path.
    EXPECT_EQ(Download::makeServerURL("packs.example.invalid", "/store/a.zip").toString(false),
              "https://packs.example.invalid/store/a.zip");
    EXPECT_EQ(Download::makeServerURL("http://127.0.0.1:9/", "a.zip").toString(false), "http://127.0.0.1:9/a.zip");

    // Refused before any connection is made; the folder is untouched.
    download.setURL(juce::URL("http://packs.example.invalid/a.zip"));
    EXPECT_EQ(download.download(false), Download::failed);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

// A broken connection keeps the partial file for a resume, but after a stop by the owner the file
// is not wanted, so it is deleted although resume is true.
TEST_F(DownloadTest, StopByOwnerDeletesThePartialFileEvenWithResume)
{
    const auto source = randomBytes(2 * mb, 6);
    LoopbackHttpServer::Resource resource;
    resource.body = source;
    server.setResource("/pack.zip", resource);
    // The owner is told fractions, not bytes, so it needs the full size to recognise its limit of
    // 256 KB.
    owner.total = static_cast<double>(source.getSize());
    owner.stopAfterBytes = 256 * 1024;

    download.setURL(juce::URL(server.url("/pack.zip")));
    EXPECT_EQ(download.download(true), Download::failed);
    EXPECT_FALSE(folder.getChildFile("pack.zip").exists());
    EXPECT_LT(owner.lastFraction, 0.5);
}

// The connection stays open but silent, so no arriving data gives the download an occasion to
// notice the cancel. The call has to end the wait from another thread.
TEST_F(DownloadTest, CancelBreaksOffAStalledTransferAtOnceAsAStopAndACancelFirstSendsNothing)
{
    tarvelion::test::ScopedFailureLog log;
    LoopbackHttpServer::Resource resource;
    resource.body = randomBytes(512 * 1024, 10);
    // Half is sent, then the connection stays silent for a minute.
    resource.cutAfterOnce = 256 * 1024;
    resource.holdBeforeCloseMs = 60000;
    server.setResource("/pack.zip", resource);
    download.setURL(juce::URL(server.url("/pack.zip")));

    std::atomic<int> result { -1 };
    std::atomic<double> ended { 0.0 };
    std::thread worker([&] {
        result = download.download(true);
        // Taken on the worker as soon as the call returns, so the join does not count towards the
        // measured time.
        ended = juce::Time::getMillisecondCounterHiRes();
    });
    // A failing ASSERT below leaves the test while the worker may still be transferring, and
    // destroying a thread that is still joinable ends the process. The joiner is declared after
    // the worker and is therefore destroyed before it.
    tarvelion::test::ThreadJoiner joiner(worker, [&] { download.cancel(); });
    // Cancelled once data came: without the break the silence lasts the low-speed time-out (5 s and more).
    const auto waitStart = juce::Time::getMillisecondCounterHiRes();
    // The first progress call shows that the transfer is under way, so the cancel meets a running
    // one. After 30 s the loop gives up and the assertion behind it reports the failure.
    while (owner.progressCalls == 0 && juce::Time::getMillisecondCounterHiRes() - waitStart < 30000)
        juce::Thread::sleep(10);
    ASSERT_GT(owner.progressCalls, 0);
    const auto cancelled = juce::Time::getMillisecondCounterHiRes();
    download.cancel();
    worker.join();
    EXPECT_EQ(result.load(), Download::failed);
    EXPECT_LT(ended.load() - cancelled, 3000.0) << "broken off, not timed out";
    EXPECT_FALSE(folder.getChildFile("pack.zip").exists()) << "a stop discards the partial file";
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().joinIntoString("\n");

    // Cancelled before it starts: no request at all.
    const auto requests = server.getRequests().size();
    // The cancel from above is still in force, so this call fails without another one, and the
    // unchanged count shows that nothing reached the server.
    EXPECT_EQ(download.download(true), Download::failed);
    EXPECT_EQ(server.getRequests().size(), requests);
}

// Without an announced length there is no size to compare the received bytes with, so a missing
// length must not be taken for a short transfer.
TEST_F(DownloadTest, UnknownLengthIsNotAFailureByItself)
{
    const auto source = randomBytes(300000, 7);
    LoopbackHttpServer::Resource resource;
    resource.body = source;
    resource.sendLength = false;
    server.setResource("/pack.zip", resource);

    download.setURL(juce::URL(server.url("/pack.zip")));
    EXPECT_EQ(download.download(false), Download::done);
    EXPECT_TRUE(contentOf(download.getFile()) == source);
    EXPECT_DOUBLE_EQ(owner.lastFraction, -1.0); // no fraction without a length
}

// Only the announced length is huge; the body has 1000 bytes, and the cut at 0 ends the connection
// before it. The refusal has to come before a file or a progress call exists.
TEST_F(DownloadTest, AnnouncedLengthBeyondFreeSpaceFailsBeforeWriting)
{
    LoopbackHttpServer::Resource resource;
    resource.body = randomBytes(1000, 8);
    resource.announcedLength = folder.getBytesFreeOnVolume() + (juce::int64 { 1 } << 40); // beyond what others may free
    resource.cutAfterOnce = 0;
    server.setResource("/huge.zip", resource);

    download.setURL(juce::URL(server.url("/huge.zip")));
    EXPECT_EQ(download.download(false), Download::failed);
    EXPECT_FALSE(folder.getChildFile("huge.zip").exists());
    EXPECT_EQ(owner.progressCalls, 0);
}

TEST_F(DownloadTest, UnreachableServerFailsWithoutTouchingAPartialFile)
{
    int closedPort = 0;
    {
        // The port is noted and given up again at the end of the block, so that no server answers
        // there when the download connects.
        LoopbackHttpServer gone;
        closedPort = gone.getPort();
    }
    const juce::File partial = folder.getChildFile("pack.zip");
    ASSERT_TRUE(partial.replaceWithText("partial"));
    download.setTimeout(1000);
    download.setURL(juce::URL("http://127.0.0.1:" + juce::String(closedPort) + "/pack.zip"));
    // Without any answer nothing says that the partial file is out of date, so it stays as it was,
    // ready for a later resume.
    EXPECT_EQ(download.download(true), Download::failed);
    EXPECT_EQ(partial.loadFileAsString(), "partial");
}

TEST_F(DownloadTest, FailuresGiveTheCallerAndTheLogTheirReasonWithoutTheQuery)
{
    tarvelion::test::ScopedFailureLog log;
    LoopbackHttpServer::Resource huge;
    huge.body = randomBytes(1000, 9);
    // Far beyond the free space: other processes writing and deleting on the disk cannot close the gap.
    huge.announcedLength = folder.getBytesFreeOnVolume() + (juce::int64 { 1 } << 40);
    huge.cutAfterOnce = 0;
    server.setResource("/huge.zip", huge);
    int closedPort = 0;
    {
        LoopbackHttpServer gone;
        closedPort = gone.getPort();
    }
    download.setTimeout(1000);

    const juce::String missing = server.url("/missing.zip");
    const juce::String unreachable = "http://127.0.0.1:" + juce::String(closedPort) + "/pack.zip";
    struct Case
    {
        juce::String url;
        juce::String reason; // the start of the reason
    };
    // The log lines are compared by index further down, so each entry has to cause exactly one
    // line, in this order. The first entry expects the address without its query, since a query
    // can carry a token.
    const Case cases[] = {
        { missing + "?token=Tk4711", "The server answered 404 for " + missing },
        { server.url("/huge.zip"),
          "No space left on the disk writing " + folder.getChildFile("huge.zip").getFullPathName() },
        { unreachable, "Cannot connect to " + unreachable },
        { "http://packs.example.invalid/a.zip", "Refused the address http://packs.example.invalid/a.zip" },
    };
    for (const auto& c : cases)
    {
        download.setURL(juce::URL(c.url));
        const auto result = download.tryDownload(false);
        EXPECT_TRUE(result.getErrorMessage().startsWith(c.reason)) << c.url << ": " << result.getErrorMessage();
        EXPECT_EQ(download.getState(), Download::failed) << c.url;
    }
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 4) << log.text();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(lines[i].contains(" - " + cases[i].reason)) << lines[i];
    EXPECT_FALSE(log.text().contains("Tk4711"));
}
} // namespace

// A range alone would join the old first half to a new second half if the resource changed in
// between. With If-Range the server sends the range only while the validator still matches, and
// otherwise the whole new body with status 200.
TEST_F(DownloadTest, ResumeSendsTheValidatorAndAChangedResourceRestartsTheFile)
{
    const auto first = randomBytes(2 * mb, 7);
    LoopbackHttpServer::Resource resource;
    resource.body = first;
    resource.etag = "\"one\"";
    resource.cutAfterOnce = static_cast<juce::int64>(mb);
    server.setResource("/pack.zip", resource);
    download.setURL(juce::URL(server.url("/pack.zip")));
    EXPECT_EQ(download.download(true), Download::failed);
    // The validator can be read although the transfer failed, which is just when a resume needs
    // it. The caller hands it back through setResumeValidator.
    EXPECT_EQ(download.getResponseValidator(), "\"one\"");

    // Unchanged: the range is honoured and the file completes.
    download.setResumeValidator(download.getResponseValidator());
    EXPECT_EQ(download.download(true), Download::done);
    auto requests = server.getRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].headers["Range"], "bytes=1048576-");
    EXPECT_EQ(requests[1].headers["If-Range"], "\"one\"");
    EXPECT_EQ(download.getLastStatusCode(), 206);
    EXPECT_TRUE(contentOf(download.getFile()) == first);

    // Changed on the server while half of the old one lay on disk: the whole new one comes back.
    const auto second = randomBytes(3 * mb, 8);
    // Recreates what a broken transfer of the old version leaves behind: its first 1 MB.
    ASSERT_TRUE(download.getFile().replaceWithData(first.getData(), mb));
    resource.body = second;
    resource.etag = "\"two\"";
    // The local description still carries the cut at 1 MB; registering it again unchanged would
    // break the next transfer too.
    resource.cutAfterOnce = -1;
    server.setResource("/pack.zip", resource);
    download.setResumeValidator("\"one\"");
    EXPECT_EQ(download.download(true), Download::done);
    requests = server.getRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].headers["If-Range"], "\"one\"");
    EXPECT_EQ(download.getLastStatusCode(), 200);
    EXPECT_EQ(download.getResponseValidator(), "\"two\"");
    EXPECT_TRUE(contentOf(download.getFile()) == second);
}
