#include "dsp/analysis/TempoDetector.h"
#include "engine/audio/LiveBpmDetector.h"
#include "engine/session/Session.h"
#include "qorv/tests/QorvTestSupport.h"
#include "tests/AllocationGuard.h"
#include "tests/ThreadJoiner.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarvelion_engine
{
namespace
{
struct TempoLog : LiveBpmDetectorListener
{
    void liveBpmDetected(double bpm) override { readings.push_back(bpm); }
    std::vector<double> readings;
};

class LiveBpmTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File("/tmp/tarvelion-livebpm-" + juce::String(getpid()));
        folder.createDirectory();
        session.setAudioInputTempo(true);
    }
    void TearDown() override { folder.deleteRecursively(); }

    // A click track of 100 ms noise bursts over a quiet noise floor, made with sox, read whole.
    juce::AudioBuffer<float> clickTrack(double bpm, double seconds)
    {
        const double beat = 60.0 / bpm;
        const int beats = (int) std::round(seconds / beat);
        const auto clicks = folder.getChildFile("clicks.wav"), noise = folder.getChildFile("noise.wav"),
                   mixed = folder.getChildFile("track.wav");
        juce::String output;
        EXPECT_TRUE(qorv::test::runCommand({ "sox",        "-V1",
                                             "-n",         "-r",
                                             "44100",      "-c",
                                             "2",          "-b",
                                             "16",         clicks.getFullPathName(),
                                             "synth",      "0.1",
                                             "whitenoise", "fade",
                                             "0",          "0.1",
                                             "0.09",       "pad",
                                             "0",          juce::String(beat - 0.1, 6),
                                             "repeat",     juce::String(beats - 1) },
                                           &output))
            << output;
        EXPECT_TRUE(
            qorv::test::runCommand({ "sox", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", noise.getFullPathName(),
                                     "synth", juce::String(beats * beat + 1.0, 3), "whitenoise", "vol", "0.001" },
                                   &output))
            << output;
        EXPECT_TRUE(qorv::test::runCommand({ "sox", "-V1", "-m", clicks.getFullPathName(), noise.getFullPathName(),
                                             mixed.getFullPathName(), "trim", "0", juce::String(beats * beat, 6) },
                                           &output))
            << output;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(mixed.createInputStream().release(), true));
        juce::AudioBuffer<float> track(2, reader == nullptr ? 0 : (int) reader->lengthInSamples);
        if (reader != nullptr)
            reader->read(&track, 0, track.getNumSamples(), 0, true, true);
        return track;
    }

    juce::File folder;
    Session session; // the tempo follows the audio input
};

// Blocks of 512 from the track (looped) until `samples` went in.
void feedLiveBpm(LiveBpmDetector& detector, const juce::AudioBuffer<float>& track, int& played, int samples)
{
    juce::AudioBuffer<float> block(2, 512);
    juce::MidiBuffer midi;
    for (int end = played + samples; played < end; played += 512)
    {
        for (int i = 0; i < 512; ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample(c, i, track.getSample(c, (played + i) % track.getNumSamples()));
        tarvelion::test::ScopedAudioThreadCheck check("live tempo");
        detector.processBlock(block, midi);
    }
}

TEST_F(LiveBpmTest, ClickTracksReadInTheDisplayedRangeAfterTwoBuffersThenEveryBuffer)
{
    const struct
    {
        double bpm, reported;
    } cases[] = { { 180.0, 90.0 }, { 100.0, 100.0 }, { 60.0, 120.0 } };
    for (const auto& c : cases)
    {
        const auto track = clickTrack(c.bpm, 30.0);
        ASSERT_GT(track.getNumSamples(), 0);
        TempoLog log;
        LiveBpmDetector detector(log);
        detector.prepareToPlay(44100.0, 512);
        ASSERT_EQ(detector.getBufferLength(), 221184);
        int played = 0;
        for (int buffer = 1; buffer <= 3; ++buffer)
        {
            // 221184 is not a multiple of 512: the block that fills a buffer starts the next one.
            feedLiveBpm(detector, track, played, 221184 * buffer - played + (buffer < 3 ? 0 : 512));
            ASSERT_TRUE(qorv::test::pumpUntil([&] { return detector.getNumBuffersTaken() == buffer; }, 20000));
            ASSERT_TRUE(qorv::test::pumpUntil([&] { return (int) log.readings.size() == buffer - 1; }, 60000))
                << c.bpm << " BPM after buffer " << buffer;
        }
        qorv::test::pump(50);
        ASSERT_EQ(log.readings.size(), 2u) << c.bpm;
        for (double reading : log.readings)
            EXPECT_NEAR(reading, c.reported, 0.5) << c.bpm;
        EXPECT_EQ(detector.getNumBuffersDropped(), 0);
        detector.releaseResources();
    }
}

TEST_F(LiveBpmTest, LengthsAndTheReportedRange)
{
    EXPECT_EQ(LiveBpmDetector::analysisLengthFor(44100.0), 442368);
    EXPECT_EQ(LiveBpmDetector::analysisLengthFor(48000.0), 483328);
    TempoLog log;
    LiveBpmDetector detector(log);
    detector.prepareToPlay(48000.0, 256);
    EXPECT_EQ(detector.getBufferLength(), 241664);
    detector.releaseResources();

    const struct
    {
        double measured, reported;
    } cases[] = {
        { 170.0, 85.0 }, { 100.0, 100.0 }, { 99.5, 99.5 }, { 60.0, 120.0 }, { 180.0, 90.0 }, { 75.0, 150.0 }
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LiveBpmDetector::chooseTempo(TempoDetector::fold(c.measured, 50.0, 100.0),
                                                      TempoDetector::fold(c.measured, 100.0, 200.0)),
                         c.reported)
            << c.measured;
}

// The audio thread fills buffers far faster than the analysis takes them: full buffers that find
// the analysis buffer still taken are dropped and refilled, never swapped in under the reader.
// Every reading is still the track's tempo, and no reading arrives once the session stops
// following the input.
TEST_F(LiveBpmTest, ASlowAnalysisLosesReadingsButNeverReadsABufferBeingFilled)
{
    const auto track = clickTrack(100.0, 15.0); // 25 beats: loops seamlessly
    TempoLog log;
    LiveBpmDetector detector(log);
    detector.prepareToPlay(44100.0, 512);
    // On a busy machine the feeding thread may lose its core while the analysis runs, so it feeds
    // until a buffer has been dropped (a dozen do on an idle machine), within a bound.
    std::atomic<bool> fed { false };
    std::atomic<int> buffersFed { 0 };
    std::thread audio([&] {
        int played = 0;
        for (int buffer = 0; buffer < 12 || (detector.getNumBuffersDropped() == 0 && buffer < 240); ++buffer)
        {
            feedLiveBpm(detector, track, played, 221184);
            buffersFed.store(buffer + 1);
        }
        fed.store(true);
    });
    tarvelion::test::ThreadJoiner joinAudio(audio);
    while (!fed.load())
        qorv::test::pump(5);
    audio.join();
    ASSERT_TRUE(qorv::test::pumpUntil(
        [&] { return detector.getNumBuffersTaken() + detector.getNumBuffersDropped() == buffersFed.load(); }, 60000));
    EXPECT_GT(detector.getNumBuffersDropped(), 0);

    // Fed at the analysis's pace, the reading after three buffers covers the last two, whole.
    int played = 0;
    const auto feedPaced = [&](int buffers) {
        for (int buffer = 0; buffer < buffers; ++buffer)
        {
            const int taken = detector.getNumBuffersTaken();
            feedLiveBpm(detector, track, played, 221184);
            ASSERT_TRUE(qorv::test::pumpUntil([&] { return detector.getNumBuffersTaken() > taken; }, 60000));
        }
    };
    // Every buffer taken after the first gives a reading.
    const auto allAnalysed = [&] {
        return qorv::test::pumpUntil(
            [&] { return detector.getNumReadingsPosted() == detector.getNumBuffersTaken() - 1; }, 60000);
    };
    feedPaced(3);
    ASSERT_TRUE(allAnalysed());
    ASSERT_TRUE(qorv::test::pumpUntil([&] { return (int) log.readings.size() == detector.getNumReadingsPosted(); }));
    EXPECT_NEAR(log.readings.back(), 100.0, 0.5);

    // Readings that arrive after the session stopped following the input are dropped.
    session.setAudioInputTempo(false);
    const auto heard = log.readings.size();
    feedPaced(2);
    ASSERT_TRUE(allAnalysed());
    qorv::test::pump(50);
    EXPECT_EQ(log.readings.size(), heard);
    detector.releaseResources();
}
} // namespace
} // namespace tarvelion_engine
