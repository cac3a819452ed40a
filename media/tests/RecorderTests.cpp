/*
 * Drives the recorder as a sound card and a session would and checks the files, events and markers
 * it leaves. RecorderSession sets up a Recorder on a given folder, and recorderFeed pushes a
 * computed signal through its callback from a separate thread into the FIFO of the RecorderThread
 * singleton, which writes it out. Handing over is not writing, so a test stops the recording or
 * pumps the message loop before it looks at the outcome. As the thread is a singleton, the tests
 * that use it without a Recorder delete it at their end.
 */
#include "media/recorder/Recorder.h"
#include "media/tests/MediaTestSupport.h"
#include "media/tests/TranscodeTestSupport.h"
#include "settings/TarvelionSettingsProvider.h"
#include "tests/AllocationGuard.h"
#include "tests/IsolatedRun.h"
#include "tests/MessageLoop.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <unistd.h>

namespace qorv
{
namespace
{
using Signal = std::function<float(int channel, juce::int64 frame)>;

// The channel number shifts the phase by one radian, so swapped or doubled channels give wrong
// samples. The peak of 1.2 scales to about 39320, which recorderSample16 clamps to 32767.
float recorderTone(int channel, juce::int64 frame)
{
    // Beyond full scale on purpose: the 16-bit files clamp.
    return 1.2f * std::sin(2.0f * juce::MathConstants<float>::pi * 440.0f * (float) frame / 44100.0f + (float) channel);
}

/** The 16-bit sample a recording holds for x. */
int recorderSample16(float x) { return (int) std::nearbyint(juce::jlimit(-32767.0f, 32767.0f, x * 32767.0f)); }

/** Feeds frames [first, first + count) of signal through callback in 512-frame blocks from a
    thread of its own, as a sound card's would; waits while the recorder's FIFO is nearly full.
    The audio side must not allocate. */
void recorderFeed(rec::RecorderCallback& callback, juce::int64 first, int count, const Signal& signal)
{
    const auto& fifo = rec::RecorderThread::getInstance()->getFifo();
    std::thread audio([&] {
        // Allocated before the check starts below, since from there on this thread must not
        // allocate; signal is called under the check as well and has to obey the same rule.
        std::vector<float> left(512), right(512);
        const float* inputs[] = { left.data(), right.data() };
        const juce::AudioIODeviceCallbackContext context {};
        tarvelion::test::ScopedAudioThreadCheck check("recorder callback");
        for (int done = 0; done < count;)
        {
            // The last block may be short: 20000 frames make 39 blocks of 512 and one of 32.
            const int n = juce::jmin(512, count - done);
            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] = signal(0, first + done + i);
                right[(size_t) i] = signal(1, first + done + i);
            }
            // Keeps at least 4096 frames free, ample for a block of at most 512, so feeding faster
            // than real time causes no overflow. Something must be draining the FIFO, or a nearly
            // full one would hold this loop for ever.
            while (fifo.getNumReady() > fifo.getCapacity() - 4096)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            callback.audioDeviceIOCallbackWithContext(inputs, 2, nullptr, 0, n, context);
            done += n;
        }
    });
    tarvelion::test::ThreadJoiner joinAudio(audio);
    audio.join();
}

// Writes the notifications down as words, so that a test can compare their whole order in one
// string, and keeps the arguments of the last state and ending.
struct RecorderTestListener final : RecorderListener
{
    void prepareNotification(const Recorder*) override { events.add("prepare"); }
    void recorderNotification(const Recorder*, RecorderState state) override
    {
        events.add("state");
        last = state;
    }
    void recorderFilesPathChanged(const Recorder*, const juce::String&) override { events.add("files"); }
    void recorderStartNewHistorySession(const Recorder*, bool) override { events.add("history"); }
    void recorderEndHistorySession(const Recorder*) override { events.add("endHistory"); }
    void recorderEndOfRecording(const Recorder*, const juce::String& paths) override
    {
        events.add("end");
        endPaths = paths;
    }
    void recorderStoppedByFailure(const Recorder*, const juce::String& paths, const juce::String& reason) override
    {
        events.add("failed");
        endPaths = paths;
        failure = reason;
    }
    bool startsWritingItself(const Recorder*) override { return writesItself; }

    juce::StringArray events;
    RecorderState last;
    juce::String endPaths, failure;
    bool writesItself = false;
};

/** A recording set up as the session sets one up: the sources on input channels 0 and 1 at 44100 Hz
    into a folder of its own. */
struct RecorderSession
{
    explicit RecorderSession(const juce::File& recordings, int sources = rec::RecorderThread::channelA)
        : folder(recordings), recorder(std::make_unique<Recorder>())
    {
        recorder->setBaseOutputPath(folder.getFullPathName());
        recorder->setSources(sources);
        juce::BigInteger channels;
        channels.setRange(0, 2, true);
        recorder->setInputChannels(channels);
        recorder->setSampleRate(44100.0);
        recorder->addListener(&listener);
        listener.events.clear();
    }
    ~RecorderSession()
    {
        // The listener goes first, so that taking the recorder down cannot call into it.
        recorder->removeListener(&listener);
        recorder.reset();
    }

    rec::RecorderThread& thread() { return *rec::RecorderThread::getInstance(); }
    rec::RecorderCallback& callback() { return recorder->getRecorderCallback(); }
    bool start()
    {
        // A sound card announces its block size and rate before it delivers blocks, and the
        // callback is told in the same order here.
        callback().prepare(512, 44100.0);
        return recorder->start();
    }
    juce::Array<juce::File> files() const
    {
        return folder.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    }

    juce::File folder;
    RecorderTestListener listener;
    std::unique_ptr<Recorder> recorder;
};

std::unique_ptr<juce::AudioFormatReader> recorderOpenWav(const juce::File& file)
{
    juce::WavAudioFormat wav;
    // createReaderFor takes over the stream, and the true makes it delete the stream when the file
    // is not a readable WAV; the result is then null.
    return std::unique_ptr<juce::AudioFormatReader>(wav.createReaderFor(file.createInputStream().release(), true));
}

juce::String recorderCommandOutput(const juce::StringArray& args)
{
    juce::MemoryBlock output;
    return media::test::runCommand(args, &output) ? output.toString().trim() : juce::String("failed");
}

juce::String recorderTodaysName(const juce::String& suffix)
{
    const auto now = juce::Time::getCurrentTime();
    // The suffix brings its own leading space, and the day is padded to two digits, 5 becoming 05.
    return juce::String(now.getYear()) + " " + juce::Time::getMonthName(now.getMonth(), false) + " "
           + juce::String(now.getDayOfMonth()).paddedLeft('0', 2) + " -" + suffix + ".wav";
}

TEST(Recorder, WritesTheMasterOutputToAWavFileOfTodaysName)
{
    RecorderSession session(media::test::freshFolder("rec-wav"));
    ASSERT_TRUE(session.start());
    const int pushed = 78 * 512; // not a whole number of the recorder's blocks
    recorderFeed(session.callback(), 0, pushed, recorderTone);
    session.recorder->stop();
    // The first four come from start(), the last three from stop(). A stop without a recording
    // gives no endHistory, as the last test shows.
    EXPECT_EQ(session.listener.events.joinIntoString(","), "files,prepare,history,state,endHistory,state,end");

    const auto files = session.files();
    ASSERT_EQ(files.size(), 1);
    const auto file = files[0];
    EXPECT_EQ(file.getFileName(), recorderTodaysName(" Tarvelion Recording"));
    EXPECT_EQ(session.listener.endPaths, file.getFullPathName());
    const auto path = file.getFullPathName();
    EXPECT_EQ(recorderCommandOutput({ "soxi", "-c", path }), "2");
    EXPECT_EQ(recorderCommandOutput({ "soxi", "-b", path }), "16");
    EXPECT_EQ(recorderCommandOutput({ "soxi", "-s", path }), juce::String(pushed));

    auto reader = recorderOpenWav(file);
    ASSERT_NE(reader, nullptr);
    std::vector<int> left((size_t) pushed), right((size_t) pushed);
    int* channels[] = { left.data(), right.data() };
    ASSERT_TRUE(reader->read(channels, 2, 0, pushed, false));
    // JUCE readers deliver integers left-justified in 32 bits, so a stored 16384 arrives as
    // 1073741824 and the shift by 16 brings it back.
    int mismatches = 0;
    for (int i = 0; i < pushed; ++i)
        mismatches += (left[(size_t) i] >> 16) != recorderSample16(recorderTone(0, i))
                      || (right[(size_t) i] >> 16) != recorderSample16(recorderTone(1, i));
    EXPECT_EQ(mismatches, 0);
}

TEST(Recorder, CountsTheElapsedTimeOfWhatItWasFed)
{
    struct Case
    {
        int samples;
        int seconds;
        double milliseconds;
    };
    // 66150 / 44100 is 1.5 and counts as 2 seconds, 22050 / 44100 is 0.5 and counts as 0. Halves
    // go to the even number: truncation would fail the first case, rounding halves up the second.
    const Case cases[] = { { 66150, 2, 1500.0 }, { 22050, 0, 500.0 } };
    rec::RecorderCallback callback; // the recorder is not paused and takes no channels
    for (const auto& c : cases)
    {
        // Starts the count anew; without that the second case would read 2000 ms.
        callback.prepare(512, 44100.0);
        recorderFeed(callback, 0, c.samples, recorderTone);
        EXPECT_EQ(callback.getElapsedSeconds(), c.seconds) << c.samples;
        EXPECT_DOUBLE_EQ(callback.getElapsedMilliseconds(), c.milliseconds) << c.samples;
    }
    rec::RecorderThread::deleteInstance();
}

TEST(Recorder, WritesEveryFormatItOffers)
{
    struct Case
    {
        int format;
        const char* extension;
        const char* codec;
    };
    const Case cases[] = {
        { 1, ".aiff", "pcm_s16be" }, { 2, ".ogg", "vorbis" }, { 3, ".flac", "flac" }, { 4, ".m4a", "aac" }
    };
    const int pushed = 20000;
    for (const auto& c : cases)
    {
        RecorderSession session(media::test::freshFolder("rec-format-" + juce::String(c.format)));
        session.recorder->setOutputFormat(c.format);
        ASSERT_TRUE(session.start()) << c.codec;
        recorderFeed(session.callback(), 0, pushed, recorderTone);
        session.recorder->stop();
        const auto files = session.files();
        ASSERT_EQ(files.size(), 1) << c.codec;
        EXPECT_EQ(files[0].getFileExtension(), c.extension);
        EXPECT_EQ(media::test::probe(files[0], "stream=codec_name", "a:0"), juce::StringArray(c.codec));
        // Nothing pushed is lost, the encoder's last frames included.
        EXPECT_NEAR((double) media::test::decodeWithFfmpeg(files[0]).size() / 2, pushed, 1024) << c.codec;
    }
}

TEST(Recorder, TheVideoEditionsRecordingsCarryItsName)
{
    const auto previous = tarvelion_engine::TarvelionSettingsProvider::getProductFeatures();
    struct Restore
    {
        tarvelion_engine::ProductFeatures features;
        // A destructor puts the global features back even when an ASSERT leaves the test early.
        // restore is declared before the session, so it runs after the session is gone.
        ~Restore() { tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features); }
    } restore { previous };
    auto video = previous;
    video.sorrelcast = true;
    tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(video);
    RecorderSession session(media::test::freshFolder("rec-video"));
    // Two takes: the second's name gets the number that keeps it apart.
    for (const auto* expected : { " Sorrelcast Recording", " Sorrelcast Recording(2)" })
    {
        ASSERT_TRUE(session.start());
        recorderFeed(session.callback(), 0, 20000, recorderTone);
        session.recorder->stop();
        EXPECT_EQ(juce::File(session.listener.endPaths).getFileName(), recorderTodaysName(expected));
    }
}

TEST(Recorder, DeletesTheEmptyFileOfASourceWithoutChannelsAndReportsTheOthers)
{
    auto features = tarvelion_engine::TarvelionSettingsProvider::getProductFeatures();
    const auto previous = features;
    features.tarvelionSpec = false;
    tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(features);
    {
        // Both sources are asked for, but the session enables just channels 0 and 1 and A takes
        // them, so B receives no sound. The inner scope ends the session before the features are
        // put back.
        RecorderSession session(media::test::freshFolder("rec-sources"),
                                rec::RecorderThread::channelA | rec::RecorderThread::channelB);
        ASSERT_TRUE(session.start());
        EXPECT_EQ(session.thread().getFileNames().size(), rec::RecorderThread::numSlots);
        recorderFeed(session.callback(), 0, 20000, recorderTone);
        session.recorder->stop();
        const auto files = session.files();
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(files[0].getFileName(), recorderTodaysName(" Channel A"));
        EXPECT_EQ(session.listener.endPaths, files[0].getFullPathName());
    }
    tarvelion_engine::TarvelionSettingsProvider::setProductFeatures(previous);
}

TEST(Recorder, StartsOnSignalAtTheFirstBlockThatCarriesOne)
{
    RecorderSession session(media::test::freshFolder("rec-signal"));
    session.listener.writesItself = true; // the engine's way: the recorder's own detection starts it
    session.recorder->setStartOnSignal(true);
    session.recorder->setSourceEnabled(true, "A");
    EXPECT_FALSE(session.start()); // armed, not recording yet
    EXPECT_TRUE(session.recorder->isWaitingForSignal());

    const int silence = 44100;
    const Signal silenceThenTone = [&](int channel, juce::int64 frame) {
        return frame < silence ? 0.0f : 0.5f * recorderTone(channel, frame);
    };
    const int pushed = silence + 11025;
    recorderFeed(session.callback(), 0, pushed, silenceThenTone);
    // The recorder counts as recording while armed; the signal ends the wait on its own thread.
    EXPECT_TRUE(tarvelion::test::pumpUntil(
        [&] { return session.recorder->isRecording() && !session.recorder->isWaitingForSignal(); }));
    session.recorder->stop();

    // Detection works on whole blocks: two silent ones are dropped, and the third, in which the
    // tone begins, is kept from its first frame.
    const int firstWritten = 2 * rec::RecorderThread::blockFrames; // the block holding frame 44100
    const auto files = session.files();
    ASSERT_EQ(files.size(), 1);
    auto reader = recorderOpenWav(files[0]);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, pushed - firstWritten);
    juce::AudioBuffer<float> read(2, (int) reader->lengthInSamples);
    reader->read(&read, 0, read.getNumSamples(), 0, true, true);
    // The kept block still opens with silence. At frame 44100 the tone has done 440 whole cycles,
    // so channel 0 is close to zero there, and the next check looks ten frames later, where 0.6 *
    // sin(0.627) is about 0.35.
    EXPECT_EQ(read.getMagnitude(0, silence - firstWritten), 0.0f);
    EXPECT_GT(std::abs(read.getSample(0, silence - firstWritten + 10)), 0.0f);
}

TEST(Recorder, MarksEveryResume)
{
    RecorderSession session(media::test::freshFolder("rec-markers"));
    ASSERT_TRUE(session.start());
    std::vector<int> resumedAt;
    for (int round = 1; round <= 3; ++round)
    {
        recorderFeed(session.callback(), 0, rec::RecorderThread::blockFrames, recorderTone);
        const int written = round * rec::RecorderThread::blockFrames;
        // Resuming before the block is written could put the marker at an earlier position; the
        // wait makes each one an exact multiple of blockFrames.
        ASSERT_TRUE(tarvelion::test::pumpUntil([&] { return session.thread().getSamplesWritten() == written; }));
        EXPECT_TRUE(session.recorder->setPaused(true));
        EXPECT_FALSE(session.recorder->setPaused(false));
        resumedAt.push_back(written);
    }
    std::vector<int> positions;
    for (const auto& marker : session.thread().getMarkers())
        positions.push_back(marker.position);
    session.recorder->stop();
    // The start resumes the recorder too.
    EXPECT_EQ(positions, (std::vector<int> { 0, resumedAt[0], resumedAt[1], resumedAt[2] }));
}

/** A stream that refuses every write once limit bytes have gone through. */
class RecorderFailingStream final : public juce::OutputStream
{
public:
    explicit RecorderFailingStream(juce::int64 limit) : remaining(limit) {}
    void flush() override {}
    bool setPosition(juce::int64 p) override
    {
        // Accepts any position, so that a writer going back to fill in its header does not fail,
        // and gives no bytes back to the limit.
        position = p;
        return true;
    }
    juce::int64 getPosition() override { return position; }
    bool write(const void*, size_t n) override
    {
        // The write that crosses the limit is refused as a whole, and remaining stays below zero,
        // so later ones are refused too. With 100 left, a write of 100 passes and the next byte
        // fails. Nothing is stored.
        remaining -= (juce::int64) n;
        position += (juce::int64) n;
        return remaining >= 0;
    }

private:
    juce::int64 remaining;
    juce::int64 position = 0;
};

TEST(Recorder, AFailingStreamStopsTheRecordingByItselfAndItsListenersAreToldWhy)
{
    RecorderSession session(media::test::freshFolder("rec-failing"));
    ASSERT_TRUE(session.start());
    // A second writer beside the session's healthy file: one failing stream is enough to stop the
    // whole recording. In 16-bit stereo its 70000 bytes would be used up after 17500 frames.
    ASSERT_TRUE(session.thread().addWriterForStream(new RecorderFailingStream(70000), nullptr, 0, "failing"));
    recorderFeed(session.callback(), 0, 3 * rec::RecorderThread::blockFrames, recorderTone);
    // The test does not ask for this stop, so it pumps until the listener hears of it and checks
    // the other states afterwards.
    EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return session.listener.events.contains("failed"); }));
    EXPECT_FALSE(session.recorder->isRecording());
    EXPECT_FALSE(session.thread().hasOpenFiles()) << "the files wait, paused, for nobody";
    EXPECT_TRUE(session.thread().hasWriteFailed());
    EXPECT_FALSE(session.listener.events.contains("end")) << "a failed recording is not ended as a good one";
    EXPECT_EQ(session.listener.failure, "writing the recording failed");
    EXPECT_FALSE(session.thread().closeFiles()); // a failed write never ends as a good recording
}

TEST(Recorder, StopsInTheDiskFullStateBeforeTheVolumeFills)
{
    // The body runs twice. The outer run sets up the small volume and starts the test again in
    // isolation; that inner run finds the mount point in the environment and does the recording.
    if (tarvelion::test::inIsolatedRun())
    {
        const char* mounted = std::getenv("TARVELION_RECORDER_TMPFS");
        ASSERT_NE(mounted, nullptr);
        // Inside a private mount namespace, recording onto a 4 MiB tmpfs.
        const juce::File volume(mounted);
        RecorderSession session(volume.getChildFile("takes"));
        ASSERT_TRUE(session.start());
        juce::int64 fed = 0;
        // The bound ends the loop if the state never comes. 60 s of 16-bit stereo is about 10.6
        // MB, more than twice the volume, so the state is due long before.
        while (!session.thread().isDiskFull() && fed < 44100 * 60)
        {
            recorderFeed(session.callback(), fed, 4 * rec::RecorderThread::blockFrames, recorderTone);
            fed += 4 * rec::RecorderThread::blockFrames;
        }
        EXPECT_TRUE(session.thread().isDiskFull());
        EXPECT_FALSE(session.thread().hasWriteFailed());
        // The recording stops by itself, its files closed, and says why.
        EXPECT_TRUE(tarvelion::test::pumpUntil([&] { return session.listener.events.contains("failed"); }));
        EXPECT_FALSE(session.recorder->isRecording());
        EXPECT_FALSE(session.thread().hasOpenFiles());
        EXPECT_EQ(session.listener.failure,
                  "the disk of " + volume.getChildFile("takes").getFullPathName() + " is full");
        // More than 256 KiB must remain, so the stop has to come with room in hand, not at the
        // last byte.
        EXPECT_GT(volume.getBytesFreeOnVolume(), 256 * 1024);
        EXPECT_FALSE(session.thread().hasWriteFailed());
        ASSERT_TRUE(session.listener.endPaths.isNotEmpty());
        const juce::File file(session.listener.endPaths);
        auto reader = recorderOpenWav(file);
        ASSERT_NE(reader, nullptr);
        EXPECT_GT(reader->lengthInSamples, 44100);
        // Without this the inner run would go on to isolate itself again.
        return;
    }
    if (geteuid() != 0)
        GTEST_SKIP() << "a private mount namespace needs root";
    const auto mountPoint = media::test::freshFolder("rec-tmpfs").getFullPathName().toStdString();
    tarvelion::test::Isolation smallVolume;
    smallVolume.tmpfsMounts = { { mountPoint, "4m" } };
    smallVolume.environment = { "TARVELION_RECORDER_TMPFS=" + mountPoint };
    tarvelion::test::rerunIsolated(smallVolume);
}

TEST(Recorder, CountsOverflowsOnTheAudioThreadAndMarksTheFirstOnItsOwn)
{
    // The thread is used directly, without a Recorder, so that nothing starts it before the FIFO
    // is full.
    auto& thread = *rec::RecorderThread::getInstance();
    thread.setFolder(media::test::freshFolder("rec-overflow"));
    juce::BigInteger channels;
    channels.setRange(0, 2, true);
    thread.setChannels(channels);
    ASSERT_TRUE(thread.openFiles(nullptr, rec::RecorderThread::channelA));
    rec::RecorderCallback callback;
    callback.prepare(512, 44100.0);
    // The thread is not running: the FIFO fills, then two blocks are dropped.
    const int fits = thread.getFifo().getCapacity() / 512 * 512;
    // recorderFeed would wait for ever here, as nothing drains the FIFO, so blocks are pushed
    // without waiting. fits is the capacity rounded down to whole blocks: 1300 frames would give
    // 1024, and the two blocks after that find no room.
    std::thread audio([&] {
        std::vector<float> left(512), right(512);
        const float* inputs[] = { left.data(), right.data() };
        tarvelion::test::ScopedAudioThreadCheck check("overflowing callback");
        for (int done = 0; done < fits + 2 * 512; done += 512)
            callback.audioDeviceIOCallbackWithContext(inputs, 2, nullptr, 0, 512, {});
    });
    tarvelion::test::ThreadJoiner joinAudio(audio);
    audio.join();
    EXPECT_EQ(thread.getOverflowCount(), 2);
    EXPECT_TRUE(thread.getMarkers().empty()); // the audio thread only counted
    EXPECT_EQ(thread.getBufferState(), -2.0f);
    thread.start();
    // The backlog is written only now, and draining has to finish before the markers and the
    // written count are read.
    EXPECT_TRUE(thread.stopAndDrain(10000));
    const auto markers = thread.getMarkers();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].name, "Error occurred");
    // Two drops give one marker, at 0 because nothing had been written when they happened.
    EXPECT_EQ(markers[0].position, 0);
    EXPECT_EQ(thread.getSamplesWritten(), fits);
    thread.closeFiles();
    rec::RecorderThread::deleteInstance();
}

TEST(Recorder, ChoosesFormatsAndReportsEmptyStops)
{
    RecorderSession session(media::test::freshFolder("rec-control"));
    session.recorder->setOutputFormat(2);
    auto* vorbis = session.thread().getFormat();
    session.recorder->setOutputFormat(2);
    // Choosing the same number again keeps the existing format object, so the pointer is
    // unchanged.
    EXPECT_EQ(session.thread().getFormat(), vorbis);
    session.recorder->setOutputFormat(7);
    EXPECT_EQ(session.recorder->getOutputFormat(), 7);
    // 7 selects no new format: the number is remembered as given, but the object in use stays.
    EXPECT_EQ(session.thread().getFormat(), vorbis);

    session.recorder->stop(); // nothing recording
    EXPECT_EQ(session.listener.events.joinIntoString(","), "state,end");
    EXPECT_EQ(session.listener.endPaths, "");

    // A listener that refuses ends the asking: nothing is opened or notified.
    struct Refusing final : RecorderListener
    {
        void recorderNotification(const Recorder*, RecorderState) override {}
        bool isRecordingAllowed(const Recorder*) override { return false; }
    } refusing;
    // The session's own listener, which does not refuse, is already registered: one refusal among
    // several is enough.
    session.recorder->addListener(&refusing);
    // Drops the events of the stop above, so an empty list means that the refused start reported
    // nothing.
    session.listener.events.clear();
    EXPECT_FALSE(session.start());
    EXPECT_TRUE(session.listener.events.isEmpty());
    EXPECT_TRUE(session.files().isEmpty());
    // refusing is destroyed before the session, so it is unregistered here; otherwise the recorder
    // could be left with a pointer to a dead listener.
    session.recorder->removeListener(&refusing);
}
} // namespace
} // namespace qorv
