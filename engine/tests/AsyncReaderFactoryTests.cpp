/*
 * Exercises the factory that opens audio for a path, a web address or a remote track, on a worker
 * thread or at once. A request either returns a shared reader or an error immediately, or is
 * queued under an id and answered later through a callback, so the tests pump the message loop
 * until that callback has counted. Readers obtained this way go back through releaseReader. Other
 * tests cover cache keys, the memory budget, cancelling, and pads deleted while a reader is on its
 * way. Pipes serve to hold the worker at a known point.
 */
#include "engine/media/AsyncReaderFactory.h"
#include "engine/session/Pad.h"
#include "media/ffmpeg/FfmpegAudioFormat.h"
#include "media/tests/MediaTestSupport.h"
#include "plinth/tests/LoopbackHttpServer.h"
#include "qorv/readers/DecoratedAudioSubsectionReader.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/readers/WavHeaderScreen.h"
#include "qorv/sources/MediaSource.h"
#include "sharing/tests/TestService.h"
#include "tests/IsolatedRun.h"
#include "tests/MessageLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelion_engine
{
namespace
{
// Records the outcome of one request. Plain ints are enough because the delivery arrives as a
// message on the thread that pumps the loop.
struct RecordingCallback : AsyncReaderCreationCallback
{
    void readerCreated(juce::AudioFormatReader* created, int createdStatus) override
    {
        ++calls;
        reader = created;
        status = createdStatus;
    }
    int calls = 0;
    // Stays -1 until a delivery, a value apart from 0 for success.
    int status = -1;
    // Not owned here: the test hands it back with releaseReader.
    juce::AudioFormatReader* reader = nullptr;
};

juce::File factoryTestWav(const juce::String& name, double seconds = 0.5)
{
    const auto file = media::test::scratchFolder().getChildFile(name);
    // A file of this name is used again as it is, whatever length is asked for, so a different
    // length needs a different name.
    if (file.existsAsFile())
        return file;
    juce::WavAudioFormat wav;
    // The writer takes over the released stream and completes the file when it is destroyed on
    // return.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(file.createOutputStream().release(), 44100.0, 2, 16, {}, 0));
    // The default half second gives 22050 frames, the length that several tests below expect.
    const int frames = static_cast<int>(seconds * 44100);
    juce::AudioBuffer<float> tone(2, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample(c, i, 0.5f * static_cast<float>(std::sin(0.05 * (c + 1) * i)));
    writer->writeFromAudioSampleBuffer(tone, 0, frames);
    return file;
}

/** A WAV whose extensible header names speaker bit 31 in its channel mask. */
juce::File factoryHostileWav()
{
    juce::MemoryOutputStream out;
    const int dataBytes = 400;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 8 + 40 for the format chunk
    // and 8 + 400 for the data chunk, 460 together.
    out.writeInt(4 + 8 + 40 + 8 + dataBytes);
    out.write("WAVEfmt ", 8);
    out.writeInt(40);
    // The format tag of the extensible header, which is what makes room for a channel mask.
    out.writeShort(static_cast<short>(0xfffe));
    out.writeShort(2);
    out.writeInt(44100);
    out.writeInt(44100 * 4);
    out.writeShort(4);
    out.writeShort(16);
    // Size of the extension that follows: 2 bytes of valid bits, 4 of mask and 16 of identifier.
    out.writeShort(22);
    out.writeShort(16);
    // Bits 0, 1 and 31 are set, three speakers for two channels. The rest of the header is
    // consistent, so the mask is what the reader has to refuse.
    out.writeInt(static_cast<int>(0x80000003u));
    const uint8_t pcmGuid[16] = { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    out.write(pcmGuid, 16);
    out.write("data", 4);
    // 400 bytes at 4 bytes a frame are 100 frames of silence.
    out.writeInt(dataBytes);
    out.writeRepeatedByte(0, dataBytes);
    const auto file = media::test::scratchFolder().getChildFile("hostile-mask.wav");
    file.replaceWithData(out.getData(), out.getDataSize());
    return file;
}

// Gives each test a factory of its own and wraps createReader so that the tests pass just the
// arguments they care about.
class AsyncReaderFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override { factory = AsyncReaderFactory::getInstance(); }
    void TearDown() override
    {
        // Drops registered formats, shared readers and the web stream count, so nothing carries
        // over into the next test.
        AsyncReaderFactory::deleteInstance();
        // The budget is a global that outlives the factory; the memory test lowers it to 0, so it
        // is put back here.
        memoryBudgetPercent = 60;
    }

    /** createReader with a range; the reader returned at once (else null and the job's id in id). */
    juce::AudioFormatReader* request(const juce::String& path, RecordingCallback& callback, int& status,
                                     juce::uint64& id, bool audioRequired = true, double startMs = -1.0,
                                     double lengthMs = -1.0)
    {
        // Both are outputs of createReader that these tests do not look at.
        bool mayBeSilent = false, isSubRange = false;
        return factory->createReader(path, status, false, mayBeSilent, isSubRange, startMs, lengthMs, audioRequired,
                                     &callback, id);
    }

    /** The status a queued request ends with; its reader is released. */
    int finalStatus(const juce::String& path, bool audioRequired = true)
    {
        // The callback lives on this stack frame, which is why the delivery is awaited before
        // returning.
        RecordingCallback callback;
        int status = -1;
        juce::uint64 id = 0;
        // Null together with status 0 means queued. A path refused at once would return another
        // status and never reach the callback.
        EXPECT_EQ(request(path, callback, status, id, audioRequired), nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return callback.calls > 0; }));
        // Also runs when the request ended with an error status.
        factory->releaseReader(callback.reader);
        return callback.status;
    }

    // Borrowed from the singleton, and left dangling once TearDown has deleted the instance.
    AsyncReaderFactory* factory = nullptr;
};

TEST(AsyncReaderFactoryNames, KeysAddressesAndStatusTexts)
{
    struct KeyCase
    {
        double start, length;
        const char* key;
    };
    // A negative start means the whole file, so the length is left out of the key. Numbers are
    // written with six significant digits: 1234567 becomes 1.23457e+06.
    const KeyCase keys[] = {
        { -1.0, 2000.0, "/a/b.wav" },
        { 1500.0, 2000.0, "/a/b.wav?start=1500&lengthInMs=2000" },
        { 0.0, 1500.0, "/a/b.wav?start=0&lengthInMs=1500" },
        { 2500.5, 1234567.0, "/a/b.wav?start=2500.5&lengthInMs=1.23457e+06" },
    };
    for (const auto& k : keys)
        EXPECT_EQ(AsyncReaderFactory::makeCacheKey("/a/b.wav", k.start, k.length), k.key);

    // The scheme counts in any letter case, and remote-track addresses are treated as web
    // addresses too.
    for (const auto* web :
         { "http://host/a.mp3", "HTTPS://host/a.mp3", "hTtP://127.0.0.1:8/x", "remote-track://Test/x" })
        EXPECT_TRUE(AsyncReaderFactory::isWebAddress(web)) << web;
    for (const auto* local : { "Kit.v2/kick.wav", "ftp://host/a.mp3", "www.host.com/a.mp3", "/a/http://b", "http:x" })
        EXPECT_FALSE(AsyncReaderFactory::isWebAddress(local)) << local;

    EXPECT_EQ(AsyncReaderFactory::getStatusText(0), "No Error");
    EXPECT_EQ(AsyncReaderFactory::getStatusText(6), "File not found");
    EXPECT_EQ(AsyncReaderFactory::getStatusText(8), "User canceled");
    // Codes outside the known range, here 9 and -1, share the fallback text.
    EXPECT_EQ(AsyncReaderFactory::getStatusText(9), "Unspecified Error");
    EXPECT_EQ(AsyncReaderFactory::getStatusText(-1), "Unspecified Error");
}

TEST_F(AsyncReaderFactoryTest, RefusesAnEmptyPathAndAMissingFileAtOnce)
{
    // An empty path gives status 3 and an absolute path to a missing file gives 6, both without
    // queuing a job.
    for (const auto& [path, expected] : { std::pair<juce::String, int> { "", 3 }, { "/no/such/folder/take.wav", 6 } })
    {
        RecordingCallback callback;
        int status = -1;
        juce::uint64 id = 0;
        EXPECT_EQ(request(path, callback, status, id), nullptr);
        EXPECT_EQ(status, expected) << path;
        // The id keeps its starting 0, so there is nothing a caller could cancel.
        EXPECT_EQ(id, 0u);
        // Gives a mistaken callback time to arrive before the count is checked.
        tarvelion::test::pump(30);
        EXPECT_EQ(callback.calls, 0);
    }
}

TEST_F(AsyncReaderFactoryTest, NeverResolvesARelativePathNorSendsItToTheNetwork)
{
    // The request runs in a child without a network, inside a folder that does hold Kit.v2/kick.wav.
    tarvelion::test::Isolation netless;
    netless.network = tarvelion::test::Isolation::Network::none;
    // The parent gets true once the child has run and leaves; the lines below are the child's.
    if (tarvelion::test::rerunIsolated(netless))
        return;
    const auto folder = media::test::scratchFolder();
    ASSERT_TRUE(folder.getChildFile("Kit.v2").createDirectory());
    ASSERT_TRUE(factoryTestWav("source.wav").copyFileTo(folder.getChildFile("Kit.v2/kick.wav")));
    // Changes the working directory of the whole process, which stays without effect on other
    // tests because this is the child.
    ASSERT_TRUE(folder.setAsCurrentWorkingDirectory());
    // The file would open if the path were resolved against the working directory, so this status
    // shows that it was not.
    EXPECT_EQ(finalStatus("Kit.v2/kick.wav"), AsyncReaderFactory::unknownFormat);
    EXPECT_EQ(factory->getWebStreamCount(), 0);
    // The direct way of opening refuses the relative path just as the queued one does.
    EXPECT_EQ(factory->createReaderForFile("Kit.v2/kick.wav", true), nullptr);
}

TEST_F(AsyncReaderFactoryTest, StreamsAWebAddressWithRangeRequests)
{
    // One second of tone at 44100 Hz, long enough to read from the middle further down.
    const auto mp3 = media::test::makeLavfiFixture("web.mp3", "sine=frequency=440:duration=1:sample_rate=44100");
    ASSERT_TRUE(mp3.existsAsFile());
    plinth::test::LoopbackHttpServer server;
    plinth::test::LoopbackHttpServer::Resource resource;
    ASSERT_TRUE(mp3.loadFileAsData(resource.body));
    server.setResource("/shared/web.mp3", resource);

    RecordingCallback callback;
    int status = -1;
    juce::uint64 id = 0;
    ASSERT_EQ(request(server.url("/shared/web.mp3"), callback, status, id), nullptr);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return callback.calls > 0; }));
    // A stop here avoids reading through a null pointer when the stream could not be opened.
    ASSERT_NE(callback.reader, nullptr);
    EXPECT_EQ(callback.status, 0);
    EXPECT_EQ(factory->getWebStreamCount(), 1);
    // The first request reads from the start; every jump after it asks for a range.
    const auto requests = server.getRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_FALSE(requests[0].headers.containsKey("Range"));
    for (size_t i = 1; i < requests.size(); ++i)
        EXPECT_TRUE(requests[i].headers["Range"].startsWith("bytes=")) << i;

    ffmpegutils::FfmpegAudioFormat format;
    // Decodes the same file from disk, as the reference for the streamed samples. The reader takes
    // over the released stream.
    std::unique_ptr<juce::AudioFormatReader> local(format.createReaderFor(mp3.createInputStream().release(), true));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(callback.reader->lengthInSamples, local->lengthInSamples);
    juce::AudioBuffer<float> web(2, 4000), file(2, 4000);
    // Starts at sample 10000, away from the beginning, so the streamed reader has to be positioned
    // as the local one is.
    callback.reader->read(&web, 0, 4000, 10000, true, true);
    local->read(&file, 0, 4000, 10000, true, true);
    // The same bytes through the same kind of decoder have to give equal samples, so no tolerance
    // is used.
    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ(web.getSample(0, i), file.getSample(0, i)) << i;
    factory->releaseReader(callback.reader);
}

TEST_F(AsyncReaderFactoryTest, ReadsARemoteTrackFromItsServicesStreamAddress)
{
    const auto mp3 = media::test::makeLavfiFixture("remote.mp3", "sine=frequency=660:duration=1:sample_rate=44100");
    ASSERT_TRUE(mp3.existsAsFile());
    plinth::test::LoopbackHttpServer server;
    plinth::test::LoopbackHttpServer::Resource resource;
    ASSERT_TRUE(mp3.loadFileAsData(resource.body));
    server.setResource("/stream/x.mp3", resource);
    auto& script = sharing_test::TestServiceScript::get();
    script.reset();
    {
        // The service may read the script from another thread, so the fields are written under its
        // lock. The block releases the lock before the service is started.
        const std::lock_guard<std::mutex> held(script.lock);
        script.streamAddress = server.url("/stream/x.mp3");
        script.streamHeaders = "X-Track: x";
    }
    remote_media::initialise(sharing_test::makeConfiguration({ { "SOUNDCLOUD_ENABLED", "true" } }),
                             sharing_test::makeTestFactories());
    // Runs at scope end, also when an ASSERT returns early. It is declared after the server and is
    // therefore destroyed first, so the service is shut down while its server still exists.
    struct Shutdown
    {
        ~Shutdown()
        {
            remote_media::shutdown();
            sharing_test::TestServiceScript::get().reset();
        }
    } shutdown;

    RecordingCallback callback;
    int status = -1;
    juce::uint64 id = 0;
    ASSERT_EQ(request("remote-track://Test/x", callback, status, id), nullptr);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return callback.calls > 0; }));
    ASSERT_NE(callback.reader, nullptr);
    EXPECT_EQ(callback.status, 0);
    const auto requests = server.getRequests();
    ASSERT_FALSE(requests.empty());
    // The header set in the script has to travel from the service into the request for the stream.
    EXPECT_EQ(requests[0].headers["X-Track"], "x");
    juce::AudioBuffer<float> web(2, 4000);
    callback.reader->read(&web, 0, 4000, 10000, true, true);
    // Silence would give 0, so this proves decoded tone rather than an empty buffer of the right
    // length.
    EXPECT_GT(web.getMagnitude(0, 0, 4000), 0.1f);
    factory->releaseReader(callback.reader);
    // A name no service serves opens nothing.
    RecordingCallback none;
    // An unknown service is found out in the queued job, not at once: the request still returns
    // null first and the callback then brings no reader.
    ASSERT_EQ(request("remote-track://Nobody/x", none, status, id), nullptr);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return none.calls > 0; }));
    EXPECT_EQ(none.reader, nullptr);
}

/** A format outside the streamable list, with a reader of silence. */
class UnlistedTestFormat : public juce::AudioFormat
{
public:
    UnlistedTestFormat() : juce::AudioFormat("Unlisted test format", ".unlisted") {}
    juce::Array<int> getPossibleSampleRates() override { return { 44100 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    // Ignores the file's content, so a text file with the right extension is enough to get a
    // reader.
    juce::AudioFormatReader* createReaderFor(juce::InputStream* stream, bool) override
    {
        // The format owns the stream it is given. The reader is made without one, so the stream
        // has to go here.
        delete stream;
        struct Reader : juce::AudioFormatReader
        {
            Reader() : juce::AudioFormatReader(nullptr, "Unlisted test format")
            {
                sampleRate = 44100;
                numChannels = 2;
                bitsPerSample = 16;
                lengthInSamples = 44100;
                // The int buffers then hold float bits; the integer 0 written below is also the
                // float 0.
                usesFloatingPointData = true;
            }
            bool readSamples(int* const* dest, int channels, int offset, juce::int64, int count) override
            {
                // A null entry marks a channel the caller does not want.
                for (int c = 0; c < channels; ++c)
                    if (dest[c] != nullptr)
                        std::fill_n(dest[c] + offset, count, 0);
                return true;
            }
        };
        return new Reader();
    }
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream*, double, unsigned int, int,
                                             const juce::StringPairArray&, int) override
    {
        // The format can only be read.
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;
};

// The same call holds a file in memory, streams it or refuses it, depending on the budget and on
// whether its format can be streamed.
TEST_F(AsyncReaderFactoryTest, HoldsMediaInMemoryWithinTheBudgetAndStreamsOrRefusesBeyondIt)
{
    const auto wav = factoryTestWav("budget.wav");
    const auto unlisted = media::test::scratchFolder().getChildFile("budget.unlisted");
    ASSERT_TRUE(unlisted.replaceWithText("x"));
    // The format manager takes ownership, so the format goes when the factory is deleted.
    factory->getFormatManager().registerFormat(new UnlistedTestFormat(), false);

    struct Case
    {
        int percent;
        juce::File file;
        bool made, inMemory;
        int status;
    };
    // At 60 percent the WAV fits into memory. At 0 nothing fits: the WAV is streamed from disk,
    // while the unlisted format can't be streamed and is refused as too big. In that last row
    // inMemory is not looked at, as there is no source.
    const Case cases[] = {
        { 60, wav, true, true, 0 },
        { 0, wav, true, false, 0 },
        { 0, unlisted, false, false, AsyncReaderFactory::fileTooBig },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file.getFileName().toStdString() + " at " + std::to_string(c.percent) + "%");
        // Has to be set before the source is made, as that is where the choice between memory and
        // stream shows.
        memoryBudgetPercent = c.percent;
        auto* reader = factory->createReaderForFile(c.file.getFullPathName(), false);
        ASSERT_NE(reader, nullptr);
        int status = -1;
        // No path: nothing is registered, so each case opens the file again.
        auto source = factory->createMediaSource({}, reader, status, false, false, -1.0, -1.0, -1);
        EXPECT_EQ(source != nullptr, c.made);
        if (source != nullptr)
        {
            EXPECT_EQ(source->getReader()->isInMemory(), c.inMemory);
            EXPECT_EQ(source->getReader()->lengthInSamples, 22050);
        }
        else
        {
            EXPECT_EQ(status, c.status);
        }
    }
}

TEST_F(AsyncReaderFactoryTest, SharesTheReaderOfAMediaSourceUnderItsKey)
{
    const auto path = factoryTestWav("shared.wav").getFullPathName();
    int status = -1;
    // Given a path this time, the source registers its reader under that key, and the later
    // requests depend on it.
    auto source = factory->createMediaSource(path, factory->createReaderForFile(path, false), status, false, false,
                                             -1.0, -1.0, -1);
    ASSERT_NE(source, nullptr);
    RecordingCallback callback;
    juce::uint64 id = 0;
    // The key is already known, so the reader comes back at once; id stays 0 and the callback is
    // not needed.
    auto* shared = request(path, callback, status, id);
    EXPECT_EQ(shared, source->getReader());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(factory->createReaderForFile(path, false), source->getReader());
    // The request and createReaderForFile each handed out the shared reader once, so it is
    // released twice. The source keeps its own hold and is used again below.
    factory->releaseReader(shared);
    factory->releaseReader(source->getReader());

    // A range within the file reads a part of the whole file's shared reader; a range past its end
    // gets the whole reader.
    struct RangeCase
    {
        double start, length;
        juce::int64 samples;
        bool part;
    };
    // 200 ms at 44100 Hz are 8820 samples. The second range would end at 100 seconds in a
    // half-second file, so all 22050 samples are expected.
    for (const auto& c : { RangeCase { 100.0, 200.0, 8820, true }, RangeCase { 0.0, 100000.0, 22050, false } })
    {
        RecordingCallback ranged;
        // A range has a key of its own that is not registered yet, so this request is queued even
        // though the whole file is already open.
        ASSERT_EQ(request(path, ranged, status, id, true, c.start, c.length), nullptr);
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return ranged.calls > 0; }));
        ASSERT_NE(ranged.reader, nullptr);
        EXPECT_EQ(ranged.reader->lengthInSamples, c.samples);
        auto* part = dynamic_cast<qorv::DecoratedAudioSubsectionReader*>(ranged.reader);
        EXPECT_EQ(part != nullptr, c.part);
        // In both cases the samples come from the source's reader: through the part's wrapper, or
        // as that very reader.
        EXPECT_EQ(part != nullptr ? part->getExtendedSource() : ranged.reader, source->getReader());
        factory->releaseReader(ranged.reader);
    }
}

TEST_F(AsyncReaderFactoryTest, GivesEachRequestItsOwnIdAndCancelsOnlyThatOne)
{
    // A request on a pipe holds the worker until the pipe is opened for writing, so the next two
    // requests wait in the queue.
    const auto pipe = media::test::scratchFolder().getChildFile("held.wav");
    // Opening a pipe for reading blocks until some process opens it for writing, which is what
    // stops the worker.
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    RecordingCallback held, first, second;
    int status = -1;
    juce::uint64 heldId = 0, firstId = 0, secondId = 0;
    request(pipe.getFullPathName(), held, status, heldId);
    const auto path = factoryTestWav("twice.wav").getFullPathName();
    request(path, first, status, firstId);
    request(path, second, status, secondId);
    // The path and range are the same, so the id is the one thing that tells the two requests
    // apart.
    EXPECT_NE(firstId, secondId);

    // Has to come before the pipe is opened for writing, while the first request is still waiting
    // behind the held one.
    factory->cancelReaderCreation(firstId);
    // This open blocks in turn until the worker has the pipe open for reading. Closing it again
    // gives the worker the end of the file and lets it move on to the queue.
    const int writer = ::open(pipe.getFullPathName().toRawUTF8(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ::close(writer);
    ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return second.calls > 0 && held.calls > 0; }));
    // A little more time, in case the cancelled request's callback comes late.
    tarvelion::test::pump(20);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.status, 0);
    ASSERT_NE(second.reader, nullptr);
    factory->releaseReader(second.reader);
    factory->releaseReader(held.reader);
    pipe.deleteFile();
}

TEST_F(AsyncReaderFactoryTest, APadDeletedWhileItsReaderIsPostedIsNotCalledAndItsReaderIsReleased)
{
    // Two pads load; a request on a pipe queued after them starts (and opens the pipe) only once
    // both jobs have finished and posted their readers. The first pad goes before the messages run.
    const auto pipe = media::test::scratchFolder().getChildFile("after-pads.wav");
    // The pipe marks the moment when the worker has finished both pads' jobs.
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    auto gone = std::make_unique<Pad>(nullptr, 0, 0, 0);
    Pad kept(nullptr, 1, 0, 0);
    gone->loadMedia(factoryTestWav("gone.wav").getFullPathName());
    kept.loadMedia(factoryTestWav("kept.wav").getFullPathName());
    ASSERT_TRUE(gone->isMediaLoading());
    ASSERT_TRUE(kept.isMediaLoading());
    RecordingCallback held;
    int status = -1;
    juce::uint64 heldId = 0;
    // Queued last on purpose: placed before the pads it would hold up their jobs instead of
    // following them.
    request(pipe.getFullPathName(), held, status, heldId);
    // Returns once the worker has reached the pipe. This thread does not pump messages meanwhile,
    // so both readers are posted but not delivered.
    const int writer = ::open(pipe.getFullPathName().toRawUTF8(), O_WRONLY);
    ASSERT_GE(writer, 0);
    // Deletes the pad between posting and delivery. The message still in the queue must neither
    // call it nor keep its reader.
    gone.reset();
    ::close(writer);

    // Deliveries run in order: the kept pad's comes after the deleted pad's.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return !kept.isMediaLoading() && held.calls > 0; }));
    factory->releaseReader(held.reader);
    pipe.deleteFile();
}

TEST_F(AsyncReaderFactoryTest, ReadsWavThroughTheHeaderScreen)
{
    // The format found for "wav" has to be the screened one, or files would reach the plain WAV
    // reader with their headers unchecked.
    EXPECT_NE(
        dynamic_cast<qorv::ScreenedWavAudioFormat*>(factory->getFormatManager().findFormatForFileExtension("wav")),
        nullptr);
    const auto hostile = factoryHostileWav().getFullPathName();
    // The bad mask has to be refused on the queued path and, in the next line, on the direct one.
    EXPECT_EQ(finalStatus(hostile), AsyncReaderFactory::unknownFormat);
    EXPECT_EQ(factory->createReaderForFile(hostile, false), nullptr);

    // An ordinary WAV still passes the screen with its full length. This reader was not shared
    // through a media source, so the test owns it and deletes it itself.
    std::unique_ptr<juce::AudioFormatReader> plain(
        factory->createReaderForFile(factoryTestWav("plain.wav").getFullPathName(), false));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->lengthInSamples, 22050);
}
} // namespace
} // namespace tarvelion_engine
