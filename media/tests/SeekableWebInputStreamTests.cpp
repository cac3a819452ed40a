/*
 * Tests a seekable stream over HTTP against a local server that either honours range requests or
 * ignores them. The same jumps must give the same bytes in both modes, and the connection count
 * shows which jumps needed a new request. Addresses that are refused or answer with an error must
 * give no stream.
 */
#include "media/web/SeekableWebInputStream.h"
#include "plinth/tests/LoopbackHttpServer.h"

#include <gtest/gtest.h>

namespace remote_media
{
namespace
{
using plinth::test::LoopbackHttpServer;

juce::MemoryBlock webTestBody()
{
    juce::MemoryBlock body(200000);
    // i * 7 alone would repeat every 256 bytes. Adding i / 251 shifts the pattern, so byte 0 is 0
    // but byte 256 is 1, and data from a wrong offset is noticed.
    for (size_t i = 0; i < body.getSize(); ++i)
        body[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return body;
}

std::string readAt(SeekableWebInputStream& stream, juce::int64 at, int count)
{
    std::string got(static_cast<size_t>(count), '\0');
    if (!stream.setPosition(at))
        return "(no seek)";
    // Cuts the string to what was really read; an error below 0 becomes an empty string, since a
    // negative size can't be used.
    got.resize(static_cast<size_t>(juce::jmax(0, stream.read(got.data(), count))));
    return got;
}

TEST(SeekableWebInputStream, JumpsWithRangeRequestsOrReadsAgainWhenTheServerIgnoresThem)
{
    const auto body = webTestBody();
    for (const bool honourRange : { true, false })
    {
        SCOPED_TRACE(honourRange ? "ranges" : "no ranges");
        LoopbackHttpServer server;
        LoopbackHttpServer::Resource resource;
        resource.body = body;
        resource.honourRange = honourRange;
        server.setResource("/media/take.bin", resource);
        auto stream = SeekableWebInputStream::open(juce::URL(server.url("/media/take.bin")));
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->getTotalLength(), 200000);
        for (const juce::int64 at : { 0, 150000, 152000, 100, 199990 })
        {
            const auto got = readAt(*stream, at, 1000);
            // The read at 199990 has only 10 bytes left, so a short result is expected there.
            const auto size = static_cast<size_t>(juce::jmin<juce::int64>(1000, 200000 - at));
            ASSERT_EQ(got.size(), size) << at;
            EXPECT_EQ(std::memcmp(got.data(), body.begin() + at, size), 0) << at;
        }
        EXPECT_TRUE(stream->isExhausted());
        // 152000 follows 151000 closely: read through, not asked for. 150000, 100 and 199990 are asked for.
        EXPECT_EQ(stream->getConnectionCount(), 4);
        const auto requests = server.getRequests();
        ASSERT_EQ(requests.size(), 4u);
        EXPECT_EQ(requests[1].headers["Range"], "bytes=150000-");
        EXPECT_EQ(requests[2].headers["Range"], "bytes=100-");
    }
}

TEST(SeekableWebInputStream, OpensOnlyAllowedAddressesThatAnswer)
{
    LoopbackHttpServer server;
    LoopbackHttpServer::Resource missing;
    // The error comes with a body, so the refusal must follow from the status and not from a lack
    // of data.
    missing.status = 404;
    missing.body.append("not here", 8);
    server.setResource("/gone.mp3", missing);
    EXPECT_EQ(SeekableWebInputStream::open(juce::URL(server.url("/gone.mp3"))), nullptr);
    // Plain http beyond this computer is refused before any connection.
    EXPECT_EQ(SeekableWebInputStream::open(juce::URL("http://192.0.2.1/take.mp3")), nullptr);
    EXPECT_EQ(SeekableWebInputStream::open(juce::URL("ftp://127.0.0.1/take.mp3")), nullptr);
}
} // namespace
} // namespace remote_media
