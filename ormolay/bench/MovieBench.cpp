// The cost of one movie frame: two seconds of 1920 x 1080 H.264 at 25 fps (made with ffmpeg's test
// source) played in real time, each frame decoded and scaled to 400 x 225 on the player's thread and
// painted as the movie component paints it. Reported per frame: the decoding thread's busy time
// (reading, decoding, scaling) plus the paint on the message thread. A 25 fps frame leaves 40 ms.
#include "media/movie/MoviePlayer.h"
#include "tests/MessageLoop.h"

#include <benchmark/benchmark.h>

namespace
{
// Makes the clip on the first call and returns the same file afterwards. The file is returned even
// when ffmpeg could not be started or failed, so the caller has to check that it exists.
juce::File benchClip()
{
    static const juce::File clip = [] {
        const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                              .getChildFile("ormolay-bench-movie-" + juce::String(juce::Time::currentTimeMillis()))
                              .withFileExtension("mp4");
        juce::ChildProcess ffmpeg;
        if (ffmpeg.start({ "ffmpeg",
                           "-nostdin",
                           "-loglevel",
                           "error",
                           "-y",
                           "-f",
                           "lavfi",
                           "-i",
                           "testsrc=size=1920x1080:rate=25:duration=2",
                           "-f",
                           "lavfi",
                           "-i",
                           "sine=f=440:duration=2",
                           "-shortest",
                           "-c:v",
                           "libx264",
                           "-pix_fmt",
                           "yuv420p",
                           "-c:a",
                           "aac",
                           file.getFullPathName() }))
            ffmpeg.waitForProcessToFinish(120000);
        return file;
    }();
    // Deletes the clip at program exit. Being constructed after clip, this static is destroyed
    // before it, so the destructor can still use the file object.
    static const struct Remover
    {
        ~Remover() { clip.deleteFile(); }
    } remover;
    juce::ignoreUnused(remover);
    return clip;
}

void BM_MovieFrameDecodedScaledPainted(benchmark::State& state)
{
    const auto clip = benchClip();
    if (!clip.existsAsFile())
    {
        state.SkipWithError("ffmpeg made no clip");
        return;
    }
    juce::Image target(juce::Image::ARGB, 400, 225, true);
    double frames = 0;
    // Each iteration opens a new player and plays the clip to its end.
    for (auto _ : state)
    {
        media::MoviePlayer player(clip.getFullPathName());
        bool ended = false;
        double paintMs = 0;
        int painted = 0;
        player.onEndOfItem = [&] { ended = true; };
        player.onFrameChanged = [&] {
            const auto started = juce::Time::getMillisecondCounterHiRes();
            juce::Graphics g(target);
            g.fillAll(juce::Colours::black);
            const auto& frame = player.getCurrentFrame();
            // Without a valid frame the black fill alone is painted, and still counted as a paint.
            if (frame.isValid())
                g.drawImage(frame, target.getBounds().toFloat());
            paintMs += juce::Time::getMillisecondCounterHiRes() - started;
            ++painted;
        };
        // The status leaves unknown on success and on failure alike, so the second condition tells
        // them apart; it also catches a timeout, when the status is still unknown.
        if (!tarvelion::test::pumpUntil([&] { return player.getStatus() != media::MoviePlayer::Status::unknown; },
                                        30000)
            || player.getStatus() != media::MoviePlayer::Status::readyToPlay)
        {
            state.SkipWithError("the clip did not open");
            return;
        }
        player.setOutputSize(400, 225);
        player.play();
        tarvelion::test::pumpUntil([&] { return ended; }, 30000);
        const auto cost = player.getDecodeCost();
        const int count = juce::jmax(1, cost.frames);
        // Decoding and painting are averaged over their own counts, which can differ, and each
        // divisor is at least 1. For example, 300 ms for 50 decoded frames and 25 ms for 50 paints
        // give 6 + 0.5 = 6.5 ms, passed on in seconds as 0.0065.
        state.SetIterationTime((cost.milliseconds / count + paintMs / juce::jmax(1, painted)) / 1000.0);
        frames += cost.frames;
        benchmark::DoNotOptimize(target.getPixelAt(1, 1));
    }
    // The sum is divided by the number of iterations, so 150 frames over three runs show as 50.
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}
// Manual time reports the value set above instead of the seconds the playback lasts. The count is
// fixed because the library would otherwise choose it from that small time and play the clip many
// times over.
BENCHMARK(BM_MovieFrameDecodedScaledPainted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
} // namespace
