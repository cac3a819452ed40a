/*
 * Tests the conversion of audio files from the choice of formats to the finished output, including
 * WebM videos built around the sound. The manager picks formats by file extension and makes a job,
 * which copies the audio in blocks and reports its progress to a callback that may stop it.
 * Results are read back through JUCE, soxi and ffprobe. For WebM the sound first goes to a
 * temporary file, which must be gone after the run whether it succeeded or failed.
 */
#include "media/tests/MediaTestSupport.h"
#include "media/tests/TranscodeTestSupport.h"
#include "media/transcode/Job.h"
#include "media/transcode/Manager.h"
#include "platform/files/ExclusiveFiles.h"

#include <gtest/gtest.h>
#include <regex>

namespace transcode
{
namespace
{
using media::test::freshFolder;
using media::test::makeLavfiFixture;
using media::test::probe;

/** A 16-bit stereo WAV of a 440 Hz sine, length samples at rate (made once per name). */
juce::File jobSineWav(const juce::String& name, int length, int rate, int channels = 2)
{
    // Cutting by sample number, not by duration, gives an exact length, and the tests count on
    // that for their block and length checks.
    return makeLavfiFixture(
        name, "sine=frequency=440:sample_rate=" + juce::String(rate),
        { "-af", "atrim=end_sample=" + juce::String(length), "-ac", juce::String(channels), "-c:a", "pcm_s16le" });
}

std::unique_ptr<juce::AudioFormatReader> jobOpenReader(const juce::File& file)
{
    juce::AudioFormatManager formats;
    // JUCE's own readers open the results, so a file counts as good only if a reader outside the
    // job's code accepts it.
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader>(formats.createReaderFor(file));
}

// Collects the progress calls of a job. The callback is a plain function, so the log itself
// travels through the userData pointer and must outlive the run.
struct JobProgressLog
{
    std::vector<std::pair<juce::int64, juce::int64>> calls;
    size_t stopAfter = 1000;

    static bool record(void* userData, juce::int64 written, juce::int64 total)
    {
        auto& log = *static_cast<JobProgressLog*>(userData);
        log.calls.emplace_back(written, total);
        // The call is stored before the test, so stopAfter = 1 still records one call and answers
        // false to it.
        return log.calls.size() < log.stopAfter;
    }
};

TEST(TranscodeManager, CanTranscodeByExtensionWithoutRegardToCase)
{
    struct Case
    {
        const char* input;
        const char* output;
        bool expected;
    };
    // A path such as "/b/wav" has no extension and is refused, although its name spells one. MP3
    // is accepted as input but not as output.
    const Case cases[] = {
        { "/a/x.MP3", "/b/y.wav", true },  { "/a/x.wav", "/b/y.OGG", true },  { "/a/x.flac", "/b/y.webm", true },
        { "/a/x.wav", "/b/y.mp3", false }, { "/a/x.txt", "/b/y.wav", false }, { "/a/x.wav", "/b/wav", false },
        { "/a/x.m4a", "/b/y.aif", true },  { "/a/wav", "/b/y.wav", false },
    };
    auto* manager = Manager::getInstance();
    ASSERT_NE(manager, nullptr);
    for (const auto& c : cases)
        EXPECT_EQ(manager->canTranscode(c.input, c.output), c.expected) << c.input << " -> " << c.output;
}

TEST(TranscodeManager, MakesNoJobWhenNoFormatHandlesAPath)
{
    auto* manager = Manager::getInstance();
    ASSERT_NE(manager, nullptr);
    // Only the FFmpeg format reads MP3, and no output format writes it.
    EXPECT_EQ(manager->createJob("/a/x.mp3", "/b/y.mp3", 10, {}), nullptr);
    // The three calls separate the causes: an unknown input fails even with a good output, and the
    // MP3 input of the first call works once the output is FLAC.
    EXPECT_EQ(manager->createJob("/a/x.txt", "/b/y.wav", 10, {}), nullptr);
    EXPECT_NE(manager->createJob("/a/x.mp3", "/b/y.flac", 10, {}), nullptr);
}

TEST(TranscodeJob, CopiesInBlocksOf8192AndCallsBackAfterAllButTheLast)
{
    const auto input = jobSineWav("job-20000.wav", 20000, 44100);
    ASSERT_TRUE(input.existsAsFile());
    const auto folder = freshFolder("job-blocks");
    for (const char* extension : { ".ogg", ".flac" })
    {
        // Whatever the output file held before, the job's output starts empty.
        const auto output = folder.getChildFile(juce::String("out") + extension);
        // The junk is 100000 bytes long, enough for remains of it to be noticed if the job wrote
        // over the file without emptying it.
        ASSERT_TRUE(output.replaceWithText(juce::String::repeatedString("junk ", 20000)));

        auto job = Manager::getInstance()->createJob(input.getFullPathName(), output.getFullPathName(), 10, {});
        ASSERT_NE(job, nullptr);
        JobProgressLog log;
        EXPECT_TRUE(job->run(&JobProgressLog::record, &log)) << extension;
        // 20000 samples make blocks of 8192, 8192 and 3616. The short one ends the copy, so a
        // caller never sees a call with written equal to total.
        const std::vector<std::pair<juce::int64, juce::int64>> expected { { 8192, 20000 }, { 16384, 20000 } };
        EXPECT_EQ(log.calls, expected) << extension;
        // The job must have let go of its files by now, since the output is opened again right
        // below.
        EXPECT_FALSE(job->isOpen());

        auto reader = jobOpenReader(output);
        ASSERT_NE(reader, nullptr) << extension;
        EXPECT_EQ(reader->lengthInSamples, 20000) << extension;
        EXPECT_EQ(reader->numChannels, 2u) << extension;
    }
}

TEST(TranscodeJob, ACallbackAnsweringFalseStopsTheJobWithAFinishedFile)
{
    const auto input = jobSineWav("job-20000.wav", 20000, 44100);
    const auto output = freshFolder("job-cancel").getChildFile("out.flac");
    auto job = Manager::getInstance()->createJob(input.getFullPathName(), output.getFullPathName(), 10, {});
    ASSERT_NE(job, nullptr);
    JobProgressLog log;
    log.stopAfter = 1;
    EXPECT_FALSE(job->run(&JobProgressLog::record, &log));
    // The block that was reported stays written. The file is then closed properly, so its header
    // gives 8192 samples and not the 20000 of the input.
    EXPECT_EQ(job->getSamplesWritten(), 8192);
    auto reader = jobOpenReader(output);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, 8192);
}

/** JUCE's WAV writer offering only the rates up to 48000, and mono only. */
struct JobNarrowWavFormat : juce::WavAudioFormat
{
    // 96000 lies beyond the end of this list and must fall back to 48000, while 32000 is in it and
    // must be kept.
    juce::Array<int> getPossibleSampleRates() override { return { 22050, 32000, 44100, 48000 }; }
    bool canDoStereo() override { return false; }
};

TEST(TranscodeJob, TakesRateBitsAndChannelsTheOutputFormatOffers)
{
    struct Case
    {
        int rate;
        int channels;
        bool narrowFormat;
        const char* expectedRate;
        const char* expectedChannels;
    };
    const Case cases[] = {
        { 96000, 2, true, "48000", "1" }, // the last rate offered; mono for a format without stereo
        { 32000, 2, true, "32000", "1" },
        { 96000, 6, false, "96000", "2" }, // at most 2 channels where stereo is offered
    };
    const auto folder = freshFolder("job-rates");
    JobNarrowWavFormat narrow;
    juce::WavAudioFormat wav;
    for (const auto& c : cases)
    {
        // Rate and channel count are part of the name because a fixture is made once per name; two
        // cases sharing one would share the first one's sound.
        const auto input = jobSineWav("job-" + juce::String(c.rate) + "-" + juce::String(c.channels) + ".wav", 4000,
                                      c.rate, c.channels);
        ASSERT_TRUE(input.existsAsFile());
        const auto output =
            folder.getChildFile("out-" + juce::String(c.rate) + "-" + juce::String(c.channels) + ".wav");
        // Built directly, not by the manager, so that the test can choose the output format. The
        // job works with format objects owned here, which are declared before the loop and so
        // outlive it.
        Job job(input.getFullPathName(), output.getFullPathName(), {}, wav,
                c.narrowFormat ? static_cast<juce::AudioFormat&>(narrow) : wav, nullptr);
        // Without a callback there is nobody to stop the job, so it must run to the end.
        ASSERT_TRUE(job.run(nullptr, nullptr)) << c.rate;
        juce::MemoryBlock rate, channels;
        ASSERT_TRUE(media::test::runCommand({ "soxi", "-r", output.getFullPathName() }, &rate));
        ASSERT_TRUE(media::test::runCommand({ "soxi", "-c", output.getFullPathName() }, &channels));
        EXPECT_EQ(rate.toString().trim(), c.expectedRate) << c.rate << "/" << c.channels;
        EXPECT_EQ(channels.toString().trim(), c.expectedChannels) << c.rate << "/" << c.channels;
    }
}

TEST(TranscodeJob, AWebmOutputGoesThroughAPrivateTemporaryOggFile)
{
    // 44100 samples at 44100 Hz make exactly one second, which the end-card time below builds on.
    const auto input = jobSineWav("job-webm.wav", 44100, 44100);
    const auto output = freshFolder("job-webm").getChildFile("show.webm");
    juce::Array<VideoFormat::Entry> entries;
    entries.add({ "First", "second line", 0, {} });
    // The 2 asks for two seconds of end card, at one frame a second.
    auto job = Manager::getInstance()->createJob(input.getFullPathName(), output.getFullPathName(), 2, entries);
    ASSERT_NE(job, nullptr);

    // The temporary audio exists from the start, made exclusively in a folder only this user enters.
    const juce::File temporary(job->getAudioOutputPath());
    EXPECT_TRUE(temporary.existsAsFile());
    EXPECT_TRUE(std::regex_match(temporary.getFileName().toStdString(), std::regex("temp_[0-9a-f]+\\.brennock")));
    EXPECT_EQ(temporary.getParentDirectory(), platform::getPrivateTemporaryFolder());

    ASSERT_TRUE(job->run(nullptr, nullptr));
    EXPECT_FALSE(temporary.exists());

    EXPECT_EQ(probe(output, "stream=codec_name,width,height", "v:0"), juce::StringArray({ "vp8", "1920", "1080" }));
    EXPECT_EQ(probe(output, "stream=codec_name", "a:0"), juce::StringArray({ "vorbis" }));
    EXPECT_TRUE(probe(output, "stream_tags=encoder", "v:0")[0].startsWith("BrenNock Video"));
    // Two black frames, the entry, the closing black frame and two end-card frames, in time order.
    const auto times = probe(output, "packet=pts_time", "v:0");
    ASSERT_EQ(times.size(), 6);
    for (int i = 1; i < times.size(); ++i)
        EXPECT_GT(times[i].getDoubleValue(), times[i - 1].getDoubleValue()) << i;
    // The planned times are 0, 40, 41, 1080, 1120 and 2120 ms. The entry at 0 is moved from 40 to
    // 41 to stay after the black frame, the closing frame comes 80 ms after the sound, and the
    // last card follows the first by a second.
    EXPECT_NEAR(times[times.size() - 1].getDoubleValue(), 1.0 + 0.12 + 1.0, 0.002);
}

TEST(TranscodeJob, AVideoThatCannotBeBuiltFailsTheJob)
{
    const auto input = jobSineWav("job-webm.wav", 44100, 44100);
    // The folder "missing" is never created, so the video can't be written there. Making the job
    // still succeeds, and the failure appears only in run().
    const auto output = freshFolder("job-webm-fail").getChildFile("missing/show.webm");
    auto job = Manager::getInstance()->createJob(input.getFullPathName(), output.getFullPathName(), 1, {});
    ASSERT_NE(job, nullptr);
    const juce::File temporary(job->getAudioOutputPath());
    EXPECT_FALSE(job->run(nullptr, nullptr));
    // The failure path must clean up as well, or failed jobs would pile up temporary audio.
    EXPECT_FALSE(temporary.exists());
    EXPECT_FALSE(output.exists());
}
} // namespace
} // namespace transcode
