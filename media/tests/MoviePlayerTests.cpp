/*
 * Plays a generated clip through MoviePlayer and checks its status, times, frames, sound and
 * failures. WatchedPlayer hooks itself into the player's callbacks and records what they tell. The
 * tests pump the message loop until the record shows what they wait for or 30 seconds have passed,
 * because nothing arrives while the loop stands still. Most wait for the status first, since
 * duration and size are unknown until then.
 */
#include "media/movie/MoviePlayer.h"
#include "media/tests/MediaTestSupport.h"
#include "tests/AllocationGuard.h"
#include "tests/MessageLoop.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace media
{
namespace
{
using tarvelion::test::pump;
using tarvelion::test::pumpUntil;

constexpr double frameSeconds = 1.0 / 25.0;

/** Two seconds of 1920 × 1080 test picture at 25 fps with a 440 Hz tone. */
juce::File movieClip()
{
    // The second "-f lavfi -i" adds the tone as another input beside the picture, and "-shortest"
    // ends the file with the shorter of the two. The clip is made once and shared by the tests
    // here.
    return test::makeLavfiFixture("movie.mp4", "testsrc=size=1920x1080:rate=25:duration=2",
                                  { "-f", "lavfi", "-i", "sine=f=440:duration=2", "-shortest", "-c:v", "libx264",
                                    "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac" });
}

double ffprobeDuration(const juce::File& file)
{
    juce::MemoryBlock out;
    // The options strip the section and key names, so the output is the bare number of seconds. A
    // failed command gives -1, which no real duration comes near.
    if (!test::runCommand({ "ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                            "default=noprint_wrappers=1:nokey=1", file.getFullPathName() },
                          &out))
        return -1;
    return out.toString().trim().getDoubleValue();
}

/** A player and what it told, counting every callback that came off the message thread. */
struct WatchedPlayer
{
    // The callbacks capture this, so the object has to stay where it was made. They are set after
    // the player was constructed; callbacks delivered by the message loop cannot be missed, as it
    // is not pumped in between.
    explicit WatchedPlayer(const juce::String& source) : player(std::make_unique<MoviePlayer>(source))
    {
        player->onStatusChanged = [this](MoviePlayer::Status status) {
            note();
            statuses.push_back(status);
        };
        player->onEndOfItem = [this] {
            note();
            ++ends;
        };
        player->onPlaybackStalled = [this] {
            note();
            ++stalls;
        };
        player->onFrameChanged = [this] {
            note();
            ++frames;
        };
        player->onPeriodicTime = [this](MovieTime time) {
            note();
            times.push_back(time);
        };
    }

    void note()
    {
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offMessageThread;
    }

    // True for a failed status as well as a ready one, so a test that cares has to look at
    // statuses.
    bool waitForStatus()
    {
        return pumpUntil([this] { return !statuses.empty(); }, 30000);
    }

    /** Waits for the frame of time seconds; its image, or null when it did not come. */
    const juce::Image* waitForFrameAt(double seconds)
    {
        // Points to the player's own image, not to a copy, so it should be looked at before the
        // loop is pumped again.
        const juce::Image* image = nullptr;
        const bool shown = pumpUntil(
            [&] {
                image = &player->getCurrentFrame();
                // A millisecond of tolerance is far below the 40 ms between frames, so only one
                // frame can match. Without the validity check, an empty image with time 0 could
                // pass for the first frame.
                return image->isValid() && std::abs(player->getCurrentFrameTime().seconds() - seconds) < 1.0e-3;
            },
            30000);
        return shown ? image : nullptr;
    }

    std::unique_ptr<MoviePlayer> player;
    std::vector<MoviePlayer::Status> statuses;
    std::vector<MovieTime> times;
    int ends = 0, stalls = 0, frames = 0, offMessageThread = 0;
};

TEST(MoviePlayer, OpensTheClipWithItsDurationSizeAndSoundAndShowsTheFirstFrameWhilePaused)
{
    const auto clip = movieClip();
    ASSERT_TRUE(clip.existsAsFile());
    // The constructor returns before the file is open. Until the loop is pumped, a duration with
    // time scale 0 and a size of 0 by 0 stand for "not known".
    WatchedPlayer watched(clip.getFullPathName());
    // Nothing is known before the status.
    EXPECT_EQ(watched.player->getDuration().timeScale, 0);
    EXPECT_EQ(watched.player->getNaturalSize(), juce::Point<int>());

    ASSERT_TRUE(watched.waitForStatus());
    ASSERT_EQ(watched.statuses, std::vector<MoviePlayer::Status> { MoviePlayer::Status::readyToPlay })
        << watched.player->getError();
    EXPECT_NEAR(watched.player->getDuration().seconds(), ffprobeDuration(clip), frameSeconds);
    EXPECT_EQ(watched.player->getNaturalSize(), juce::Point<int>(1920, 1080));
    EXPECT_TRUE(watched.player->hasAudio());
    EXPECT_EQ(watched.player->getRate(), 0.0f);

    // play() was not called: the first frame has to come by itself at rate 0.
    const auto* first = watched.waitForFrameAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getWidth(), 1920); // the natural size until an output size is set
    EXPECT_EQ(watched.player->getCurrentFrameTime().seconds(), 0.0);
    EXPECT_EQ(watched.player->getCurrentTime(), (MovieTime { 0, MoviePlayer::timeScale }));
    EXPECT_EQ(watched.offMessageThread, 0);
}

TEST(MoviePlayer, ASeekHoldsItsTargetAsTheTimeAndShowsTheFrameDueThere)
{
    WatchedPlayer watched(movieClip().getFullPathName());
    ASSERT_TRUE(watched.waitForStatus());
    // 400 by 225 keeps the 16:9 shape of the clip.
    watched.player->setOutputSize(400, 225);

    struct Case
    {
        MovieTime target;
        juce::int64 expectedValue; // at the player's time scale
    };
    // The expected values count 100000 to the second, so 3/4 s is 75000.
    const Case cases[] = {
        { { 150000, 100000 }, 150000 }, // between frames 37 and 38: frame 37 (1.48 s) is due
        { { 3, 4 }, 75000 },            // another time scale
        { { -5, 1 }, 0 },               // before the start: the start
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expectedValue);
        watched.player->seek(c.target);
        // Checked without pumping in between: the time has to be the target as soon as seek()
        // returns, before its frame is decoded.
        EXPECT_EQ(watched.player->getCurrentTime(), (MovieTime { c.expectedValue, MoviePlayer::timeScale }));
        const double target = (double) c.expectedValue / MoviePlayer::timeScale;
        // The frame due is the last one starting at or before the target. For 75000, 0.75 / 0.04 =
        // 18.75 gives frame 18 at 0.72 s. The tiny addend keeps a target exactly on a frame from
        // being rounded down to the one before.
        const double due = std::floor(target / frameSeconds + 1.0e-9) * frameSeconds;
        const auto* image = watched.waitForFrameAt(due);
        ASSERT_NE(image, nullptr) << watched.player->getCurrentFrameTime().seconds();
        EXPECT_EQ(image->getBounds(), juce::Rectangle<int>(400, 225));
        // Paused: the time stays the target.
        pump(60);
        EXPECT_EQ(watched.player->getCurrentTime().value, c.expectedValue);
    }
    // Beyond the end: the end.
    watched.player->seek({ 10, 1 });
    // 10 s lies beyond the two-second clip, so the time is held at the duration.
    EXPECT_EQ(watched.player->getCurrentTime().seconds(), watched.player->getDuration().seconds());
}

TEST(MoviePlayer, PlaysToTheEndAndRestsThereStillRunningUntilASeekPlaysOnFromTheNewTime)
{
    WatchedPlayer watched(movieClip().getFullPathName());
    ASSERT_TRUE(watched.waitForStatus());
    watched.player->setOutputSize(400, 225);
    watched.player->play();
    ASSERT_TRUE(pumpUntil([&] { return watched.ends == 1; }, 30000));
    // Reaching the end does not pause the player: the rate stays 1, and that is why the seek below
    // plays on without another play().
    EXPECT_EQ(watched.player->getRate(), 1.0f);
    EXPECT_EQ(watched.player->getCurrentTime().seconds(), watched.player->getDuration().seconds());
    // The last frame starts at 1.96 s; the bound of 1.92 s also accepts the one before it.
    EXPECT_GE(watched.player->getCurrentFrameTime().seconds(), 2.0 - 2 * frameSeconds);
    // The periodic time rises through the movie.
    ASSERT_GE(watched.times.size(), 10u);
    // Equal neighbours are accepted; only a step back fails.
    for (size_t i = 1; i < watched.times.size(); ++i)
        EXPECT_GE(watched.times[i].value, watched.times[i - 1].value);
    // Two seconds hold 50 frames. The low bound leaves room for frames skipped on a slow machine.
    EXPECT_GT(watched.frames, 10);

    // At rest the end is told once.
    pump(200);
    EXPECT_EQ(watched.ends, 1);
    // No play() follows. The second end can come only if the seek itself sets the resting player
    // going again.
    watched.player->seek({ 0, 1 });
    EXPECT_LT(watched.player->getCurrentTime().seconds(), 1.0);
    // The time jumps at once, but the frame on show is still one from the end until a new one is
    // decoded.
    EXPECT_TRUE(pumpUntil([&] { return watched.player->getCurrentFrameTime().seconds() < 1.0; }, 30000));
    ASSERT_TRUE(pumpUntil([&] { return watched.ends == 2; }, 30000));
    watched.player->pause();
    EXPECT_EQ(watched.player->getRate(), 0.0f);
    EXPECT_EQ(watched.stalls, 0);
    EXPECT_EQ(watched.offMessageThread, 0);
}

/** Frequency of the strongest bin of a Hann-windowed FFT of samples (2^order of them). */
double strongestFrequency(const float* samples, int order, double sampleRate)
{
    // For order 13 that is 8192 samples, and at 48000 the bins are 48000 / 8192 = 5.86 Hz apart.
    // 440 Hz falls nearest to bin 75, which returns 439.45; a test can thus expect no more than
    // one bin of accuracy.
    const int size = 1 << order;
    // JUCE's frequency-only transform works in place and needs room for twice the transform size.
    // The magnitudes end up at the front.
    std::vector<float> data((size_t) size * 2, 0.0f);
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = samples[i] * (0.5f - 0.5f * std::cos(2.0f * juce::MathConstants<float>::pi * i / size));
    juce::dsp::FFT(order).performFrequencyOnlyForwardTransform(data.data());
    int best = 1;
    // Bin 0, the constant part, is left out, and on a tie the lower bin wins.
    for (int bin = 1; bin < size / 2; ++bin)
        if (data[(size_t) bin] > data[(size_t) best])
            best = bin;
    return best * sampleRate / size;
}

TEST(MoviePlayer, TheAudioSourcePlaysTheToneScaledByTheVolumeAndIsSilentWhilePaused)
{
    WatchedPlayer watched(movieClip().getFullPathName());
    ASSERT_TRUE(watched.waitForStatus());
    auto& source = watched.player->getAudioSource();
    constexpr int block = 512, order = 13, size = 1 << order;
    // Prepared before play(), so that the sound is buffered for the 48000 rate the test measures
    // with.
    source.prepareToPlay(block, 48000);
    watched.player->play();
    // The pulls below take 24576 frames in a row without pumping, much faster than real time.
    // Waiting for that many first keeps a short buffer from putting gaps into the measurement.
    ASSERT_TRUE(pumpUntil([&] { return watched.player->getNumBufferedAudioFrames() >= 3 * size; }, 30000));

    juce::AudioBuffer<float> pulled(2, 3 * size);
    // count has to be a multiple of block, as each step asks for a full block; 8192 is 16 blocks
    // of 512.
    const auto pull = [&](int start, int count) {
        tarvelion::test::ScopedAudioThreadCheck check("movie audio source");
        for (int done = 0; done < count; done += block)
            source.getNextAudioBlock(juce::AudioSourceChannelInfo(&pulled, start + done, block));
    };
    pull(0, 2 * size);
    // Changed between two pulls, so the third stretch of size frames is the one at half volume,
    // measured against the second.
    watched.player->setVolume(0.5f);
    pull(2 * size, size);

    // The encoder's first frames fade in: measure from the second block of size.
    EXPECT_NEAR(strongestFrequency(pulled.getReadPointer(0, size), order, 48000), 440.0, 48000.0 / size);
    EXPECT_NEAR(strongestFrequency(pulled.getReadPointer(1, size), order, 48000), 440.0, 48000.0 / size);
    const float full = pulled.getRMSLevel(0, size, size);
    // The sine source has an amplitude of 1/8, so its RMS level is 0.125 / 1.414 = 0.088.
    EXPECT_NEAR(full, 0.125f / std::sqrt(2.0f), 0.01f); // the lavfi tone's level
    EXPECT_NEAR(pulled.getRMSLevel(0, 2 * size, size) / full, 0.5f, 0.02f);

    watched.player->pause();
    // This stretch still holds the tone from the first pull, so zeros show that a paused source
    // writes silence and does not leave the block as it was.
    pull(0, size);
    EXPECT_EQ(pulled.getMagnitude(0, size), 0.0f);
    source.releaseResources();
}

TEST(MoviePlayer, WhatCannotBeOpenedReportsAFailedStatusOnTheMessageThread)
{
    const auto clip = movieClip();
    ASSERT_TRUE(clip.existsAsFile());
    juce::MemoryBlock bytes;
    ASSERT_TRUE(clip.loadFileAsData(bytes));
    const auto truncated = test::scratchFolder().getChildFile("truncated.mp4");
    // ffmpeg writes the index of an MP4 at the end unless told otherwise, so the first half has
    // picture data but no index to open it with.
    ASSERT_TRUE(truncated.replaceWithData(bytes.getData(), bytes.getSize() / 2));
    const auto notAMovie = test::scratchFolder().getChildFile("text.mp4");
    ASSERT_TRUE(notAMovie.replaceWithText("no movie here"));

    const juce::String sources[] = {
        truncated.getFullPathName(),
        notAMovie.getFullPathName(),
        test::scratchFolder().getChildFile("missing.mp4").getFullPathName(),
        "ftp://127.0.0.1:9/movie.mp4",                                     // only file, http and https open
        "concat:" + clip.getFullPathName() + "|" + clip.getFullPathName(), // a path, not a protocol
    };
    for (const auto& source : sources)
    {
        SCOPED_TRACE(source.toStdString());
        WatchedPlayer watched(source);
        ASSERT_TRUE(watched.waitForStatus());
        EXPECT_EQ(watched.statuses, std::vector<MoviePlayer::Status> { MoviePlayer::Status::failed });
        EXPECT_TRUE(watched.player->getError().isNotEmpty());
        EXPECT_EQ(watched.player->getDuration().timeScale, 0);
        EXPECT_EQ(watched.player->getNaturalSize(), juce::Point<int>());
        // Playing after the failure must bring no frame.
        watched.player->play();
        pump(50);
        EXPECT_EQ(watched.frames, 0);
        EXPECT_EQ(watched.offMessageThread, 0);
    }
}

TEST(MoviePlayer, APlayerDeletedInItsOwnCallbackOrWhileOpeningTellsNothingMore)
{
    const auto path = movieClip().getFullPathName();
    int calls = 0;
    {
        auto player = std::make_unique<MoviePlayer>(path);
        player->onStatusChanged = [&](MoviePlayer::Status) {
            // Counted before the reset, because the running function belongs to the player and
            // nothing it captured should be used once the player is gone.
            ++calls;
            player.reset();
        };
        ASSERT_TRUE(pumpUntil([&] { return player == nullptr; }, 30000));
        // Time for a further callback to show up, had one been left waiting.
        pump(100);
        EXPECT_EQ(calls, 1);
    }
    // Deleted at different points of the opening: the decoding thread ends with it.
    for (int i = 0; i < 5; ++i)
    {
        auto player = std::make_unique<MoviePlayer>(path);
        player->play();
        // Pumps for 0, 5, 10, 15 and 20 ms, so that the deletion meets the opening at different
        // stages, with play() already asked for.
        pump(i * 5);
        player.reset();
    }
}
} // namespace
} // namespace media
