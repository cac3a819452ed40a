/*
 * Checks the framed channel at two levels: the frame assembler alone, fed from memory, and whole
 * channels connected over loopback TCP to a ChannelListener. The listener is driven by text
 * commands such as "raw" and "close" and answers with text lines, which the tests wait for before
 * they go on. On the near side ChannelRecorder collects what the channel tells its delegate, while
 * ConnectOutcome holds the answer to the connect itself. Both are filled while pumpUntil runs the
 * message loop. Two of the tests also look at the kernel's view of the sockets, to see whose they
 * are and which threads wait on them.
 */
#include "platform/channel/FramedChannel.h"
#include "platform/channel/LoopbackPeerOwner.h"
#include "tests/ChannelListener.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fstream>
#include <netinet/in.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace platform
{
namespace
{
using tarvelion::test::ChannelListener;
using tarvelion::test::pumpUntil;

// Group size 0 leaves out the spaces, so the digits of two blocks can be joined into one "raw"
// command.
juce::String hexOf(const juce::MemoryBlock& block)
{
    return juce::String::toHexString(block.getData(), (int) block.getSize(), 0);
}

TEST(ChannelFrameAssembler, RebuildsFramesFromPiecesOfAnySize)
{
    // An empty payload, a short one, and one of 300 bytes (0x012c), whose length needs two bytes
    // of its field.
    const std::vector<std::pair<uint32_t, juce::String>> sent { { 104, "" },
                                                                { 101, "hello" },
                                                                { 7, juce::String::repeatedString("x", 300) } };
    juce::MemoryBlock stream;
    // The tag is the type plus one, so a mix-up of the two fields would be noticed.
    for (const auto& [type, text] : sent)
        stream.append(encodeChannelFrame(type, type + 1, text.toRawUTF8(), text.getNumBytesAsUTF8()).getData(),
                      ChannelFrameAssembler::headerSize + text.getNumBytesAsUTF8());

    // The header has 12 bytes, so these sizes cut inside it, exactly after it and one byte beyond.
    // The last size hands over the whole stream of 3 * 12 + 305 = 341 bytes at once.
    for (const size_t piece : { (size_t) 1, (size_t) 5, (size_t) 12, (size_t) 13, stream.getSize() })
    {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        ChannelFrameAssembler assembler;
        std::vector<ChannelFrame> frames;
        for (size_t at = 0; at < stream.getSize(); at += piece)
        {
            ASSERT_TRUE(assembler.append(static_cast<const char*>(stream.getData()) + at,
                                         std::min(piece, stream.getSize() - at)));
            // One append can complete several frames, so next is asked until it has none; with the
            // whole stream in one piece it gives all three here.
            while (auto frame = assembler.next())
                frames.push_back(std::move(*frame));
        }
        ASSERT_EQ(frames.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i)
        {
            EXPECT_EQ(frames[i].type, sent[i].first);
            EXPECT_EQ(frames[i].tag, sent[i].first + 1);
            EXPECT_EQ(frames[i].payload.toString(), sent[i].second);
        }
        EXPECT_EQ(assembler.getPendingSize(), 0u);
    }
}

TEST(ChannelFrameAssembler, AHeaderAnnouncingMoreThanTheLimitFailsTheStream)
{
    // The first length over the limit, and the largest the field can hold: adding the header's 12
    // bytes to that one in 32 bits would wrap round to 11 and look small.
    for (const uint32_t length : { ChannelFrameAssembler::maxPayloadSize + 1, 0xffffffffu })
    {
        ChannelFrameAssembler assembler;
        // Type 104, tag 0, then the length, four bytes each with the highest byte first.
        const uint8_t header[12] = { 0,
                                     0,
                                     0,
                                     104,
                                     0,
                                     0,
                                     0,
                                     0,
                                     (uint8_t) (length >> 24),
                                     (uint8_t) (length >> 16),
                                     (uint8_t) (length >> 8),
                                     (uint8_t) length };
        // The result is left unchecked; the failure has to show at the next call of next.
        assembler.append(header, sizeof(header));
        EXPECT_FALSE(assembler.next().has_value());
        EXPECT_TRUE(assembler.hasFailed());
        // The failure is final: after a bad length there is no telling where the next frame
        // starts.
        EXPECT_FALSE(assembler.append("more", 4));
    }
}

// Records what a channel tells its delegate; refuses frames of refusedType.
struct ChannelRecorder : FramedChannel::Delegate
{
    // No test sends this type, so by default every frame is accepted.
    uint32_t refusedType = 0xffffffff;
    std::vector<ChannelFrame> frames;
    bool ended = false;
    std::optional<ChannelError> endError;

    bool shouldAcceptFrame(FramedChannel&, uint32_t type, uint32_t, size_t) override { return type != refusedType; }
    // Keeps a copy, so the tests can examine the frames after the callback.
    void frameReceived(FramedChannel&, const ChannelFrame& frame) override { frames.push_back(frame); }
    void channelEnded(FramedChannel&, const std::optional<ChannelError>& error) override
    {
        ended = true;
        // An empty error means the channel ended in an orderly way.
        endError = error;
    }
};

struct ConnectOutcome
{
    bool done = false;
    std::optional<ChannelError> error;
    juce::String peer;
};

// Returns once the connect handler has answered, whether with success or an error. The recorder
// and the outcome are held by reference, so the recorder must outlive the channel. The check is an
// EXPECT because ASSERT cannot be used in a function that returns a value.
std::shared_ptr<FramedChannel> connectTo(ChannelRecorder& recorder, int port, ChannelPeer peer, ConnectOutcome& outcome)
{
    auto channel = FramedChannel::create(recorder);
    channel->connectToIPv4("127.0.0.1", port, peer,
                           [&outcome](const std::optional<ChannelError>& error, const juce::String& p) {
                               outcome = { true, error, p };
                           });
    EXPECT_TRUE(pumpUntil([&] { return outcome.done; }));
    return channel;
}

class FramedChannelTest : public ::testing::Test
{
protected:
    // Sets up JUCE's message manager for the length of each test, which the waits need to run the
    // message loop.
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F(FramedChannelTest, CarriesFramesBothWaysInOrderAndEndsWhenThePeerCloses)
{
    ChannelListener listener;
    ASSERT_NE(listener.port(), 0);
    ChannelRecorder recorder;
    ConnectOutcome outcome;
    auto channel = connectTo(recorder, listener.port(), ChannelPeer::ownUserOnly, outcome);
    ASSERT_FALSE(outcome.error.has_value()) << outcome.error->describe();
    EXPECT_EQ(outcome.peer, "127.0.0.1:" + juce::String(listener.port()));

    EXPECT_FALSE(channel->sendFrame(104, 0, "abc", 3).has_value());
    // The line names connection 1, type 104, tag 0 and the payload in hexadecimal: 616263 is
    // "abc".
    ASSERT_TRUE(listener.waitFor("frame 1 104 0 616263"));

    // Two frames in one write, then one frame in two writes.
    const auto a = encodeChannelFrame(104, 1, "A", 1), b = encodeChannelFrame(104, 2, "BB", 2);
    const auto c = encodeChannelFrame(101, 3, "CCCC", 4);
    listener.command("raw " + (hexOf(a) + hexOf(b)).toStdString());
    // Two digits make a byte, so 10 digits are the first 5 bytes of the frame and end inside its
    // header. The other 11 bytes are sent after the first two frames have arrived.
    listener.command("raw " + hexOf(c).substring(0, 10).toStdString());
    ASSERT_TRUE(pumpUntil([&] { return recorder.frames.size() == 2; }));
    listener.command("raw " + hexOf(c).substring(10).toStdString());
    ASSERT_TRUE(pumpUntil([&] { return recorder.frames.size() == 3; }));
    EXPECT_EQ(recorder.frames[0].payload.toString(), "A");
    EXPECT_EQ(recorder.frames[1].tag, 2u);
    EXPECT_EQ(recorder.frames[2].type, 101u);
    EXPECT_EQ(recorder.frames[2].payload.toString(), "CCCC");
    EXPECT_FALSE(recorder.ended);

    listener.command("close");
    ASSERT_TRUE(pumpUntil([&] { return recorder.ended; }));
    // A close by the peer between frames is a normal end, not an error.
    EXPECT_FALSE(recorder.endError.has_value());
}

TEST_F(FramedChannelTest, ARefusedOrOversizedFrameClosesTheChannelAndNothingAfterItArrives)
{
    struct Case
    {
        const char* name;
        juce::String bytes;
        std::optional<int> endError;
    };
    // Sent in the same write as the bad frame, so it may already have been read when the channel
    // closes; it must still not be delivered.
    const juce::String later = hexOf(encodeChannelFrame(104, 0, "late", 4));
    // Refusing a type is the delegate's own choice and ends the channel without an error. In the
    // second case the length field 0x00100001 announces 1048577 bytes, and the channel ends with
    // EMSGSIZE before any payload follows.
    const Case cases[] = {
        { "refused type", hexOf(encodeChannelFrame(105, 0, nullptr, 0)) + later, std::nullopt },
        { "oversized",
          "00000068"
          "00000000"
          "00100001"
              + later,
          EMSGSIZE },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChannelListener listener;
        ChannelRecorder recorder;
        recorder.refusedType = 105;
        ConnectOutcome outcome;
        auto channel = connectTo(recorder, listener.port(), ChannelPeer::anyone, outcome);
        ASSERT_FALSE(outcome.error.has_value());
        // The listener sends to the connections it has accepted: a busy machine's listener can
        // still be on its way to this one when the client's connect has returned.
        ASSERT_TRUE(listener.waitFor("accepted 1", 1, 30000));
        listener.command("raw " + c.bytes.toStdString());
        ASSERT_TRUE(pumpUntil([&] { return recorder.ended; }, 30000));
        EXPECT_TRUE(recorder.frames.empty());
        EXPECT_EQ(recorder.endError.has_value(), c.endError.has_value());
        if (c.endError)
            EXPECT_EQ(recorder.endError->code, *c.endError);
        // The listener sees the channel closed from this side.
        EXPECT_TRUE(listener.waitFor("closed 1"));
    }
}

TEST_F(FramedChannelTest, OnlyAListenerOfThisUserIsUsedWhenThatIsAsked)
{
    // Running the listener as another user takes the right to change users; without it the test
    // fails here.
    ChannelListener other(0, "nobody");
    ASSERT_NE(other.port(), 0) << "setpriv could not run the listener as nobody";

    // The kernel's tables name the listener's user.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t) other.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // The probe is the listener's connection 1, which makes the channel's attempt below number 2.
    ASSERT_TRUE(other.waitFor("accepted 1"));
    // 65534 is the usual user id of "nobody" on Linux.
    EXPECT_EQ(loopbackPeerOwner(probe), std::optional<uid_t>(65534));
    ::close(probe);
    ASSERT_TRUE(other.waitFor("closed 1"));

    ChannelRecorder recorder;
    ConnectOutcome outcome;
    auto refused = connectTo(recorder, other.port(), ChannelPeer::ownUserOnly, outcome);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->code, EACCES);
    // Connected and closed again before a byte went either way.
    ASSERT_TRUE(other.waitFor("closed 2"));
    EXPECT_EQ(other.linesStartingWith("closed 2")[0], "closed 2 0");
    // A connect that fails is told to its handler alone; the delegate hears of no end, as the
    // channel never opened.
    EXPECT_FALSE(recorder.ended);

    // The same demand against a listener of our own succeeds, so the refusal above came from the
    // user and not from the mode itself.
    ChannelListener own;
    ConnectOutcome ownOutcome;
    auto accepted = connectTo(recorder, own.port(), ChannelPeer::ownUserOnly, ownOutcome);
    EXPECT_FALSE(ownOutcome.error.has_value());

    // Nobody listening: refused, which callers retry quietly.
    const int unused = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the kernel choose a free one, which getsockname then reads back. The socket is
    // closed without ever listening, so a connect to that port is refused.
    address.sin_port = 0;
    ASSERT_EQ(::bind(unused, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    ::getsockname(unused, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(unused);
    ConnectOutcome refusedOutcome;
    auto nothing = connectTo(recorder, ntohs(address.sin_port), ChannelPeer::ownUserOnly, refusedOutcome);
    ASSERT_TRUE(refusedOutcome.error.has_value());
    EXPECT_TRUE(refusedOutcome.error->isRefusedOrTimedOut());
}

// The ids of this process's threads of those names.
std::set<int> threadsNamed(std::initializer_list<std::string> names)
{
    std::set<int> ids;
    // The kernel keeps one folder per thread here, named by the thread's id.
    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
    {
        std::ifstream comm(task.getChildFile("comm").getFullPathName().toStdString());
        std::string name;
        std::getline(comm, name);
        // A thread that ended since the listing leaves name empty, which matches none of the
        // names.
        if (std::find(names.begin(), names.end(), name) != names.end())
            ids.insert(task.getFileName().getIntValue());
    }
    return ids;
}

// Connections of this network to 127.0.0.1:port still waiting for the listener's answer.
int waitingConnections(int port)
{
    char remote[16];
    std::snprintf(remote, sizeof(remote), "0100007F:%04X", port);
    std::ifstream table("/proc/net/tcp");
    int count = 0;
    for (std::string line; std::getline(table, line);)
    {
        std::istringstream fields(line);
        std::string slot, local, far, state;
        // State 02 is SYN_SENT, a connect not yet answered. The table's heading line is read as
        // well, but its third word is no address and never matches.
        if (fields >> slot >> local >> far >> state && far == remote && state == "02")
            ++count;
    }
    return count;
}

TEST_F(FramedChannelTest, ConnectionAttemptsTakeTurnsOnOneKeptThreadInsteadOfEachStartingOne)
{
    // A listener whose queue is full answers no one: an attempt waits there until it is closed.
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0), filler = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // With a backlog of 0 Linux still queues one connection. The filler takes that place and
    // nothing here ever accepts it, so later attempts stay unanswered.
    ASSERT_EQ(::listen(listening, 0), 0);
    socklen_t length = sizeof(address);
    ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const int port = ntohs(address.sin_port);

    ChannelRecorder recorder;
    // Gathers the ids over all three attempts; a thread that is used again adds nothing new.
    std::set<int> connecting;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        ConnectOutcome outcome;
        auto channel = FramedChannel::create(recorder);
        channel->connectToIPv4("127.0.0.1", port, ChannelPeer::anyone,
                               [&outcome](const std::optional<ChannelError>& error, const juce::String& p) {
                                   outcome = { true, error, p };
                               });
        // Once the kernel shows the attempt waiting, the thread that makes it is sure to be there
        // for the listing below.
        ASSERT_TRUE(pumpUntil([&] { return waitingConnections(port) == 1; })) << "attempt " << attempt;
        const auto ids = threadsNamed({ "FramedChannel", "ChannelConnect" });
        connecting.insert(ids.begin(), ids.end());
        // Closing is what ends the wait; the handler must still be called, with ETIMEDOUT, while
        // outcome is in scope.
        channel->close();
        ASSERT_TRUE(pumpUntil([&] { return outcome.done; }));
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(outcome.error->code, ETIMEDOUT);
        // The old socket has to be gone first, or the next round would take it for its own
        // attempt.
        ASSERT_TRUE(pumpUntil([&] { return waitingConnections(port) == 0; }));
    }
    EXPECT_EQ(connecting.size(), 1u) << "the attempts ran on threads of their own";
    EXPECT_FALSE(recorder.ended);
    ::close(filler);
    ::close(listening);
}
} // namespace
} // namespace platform
