// Decoding speed of FfmpegAudioFormatReader against the ffmpeg command line on the same 60 s files,
// both in one run: `taskset -c 0 build/release/media/media_bench` pins both (the command line
// inherits the affinity). Frames per second of each are the "frames/s" counters.
#include "media/ffmpeg/FfmpegAudioFormat.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <unistd.h>

namespace
{
// The process id keeps the folders of two simultaneous runs apart. Each call in one process gives
// the same path, so making, finding and removing the files needs no shared variable.
juce::File benchFolder()
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory)
        .getChildFile("tarvelion-media-bench-" + juce::String(static_cast<int>(getpid())));
}

/** Removes the generated files when the benchmark binary ends. */
struct BenchFolderRemoval
{
    // Runs at static destruction, after main has ended, so the files outlast the benchmarks that
    // share them.
    ~BenchFolderRemoval() { benchFolder().deleteRecursively(); }
} benchFolderRemoval;

/** A 60 s stereo tone pair in the given container, made once by ffmpeg. */
juce::File benchFile(const juce::String& extension)
{
    const auto file = benchFolder().getChildFile("minute." + extension);
    // Both benchmarks of an extension use one file: the first caller pays for the encoding, before
    // its timed loop, and later calls find it here. If ffmpeg made no file, decodeWithReader ends
    // with "no reader", because a null stream gives a null reader.
    if (!file.existsAsFile())
    {
        benchFolder().createDirectory();
        juce::ChildProcess process;
        process.start(juce::StringArray { "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                          "aevalsrc=0.6*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):s=44100:d=60",
                                          file.getFullPathName() },
                      0);
        process.waitForProcessToFinish(120000);
    }
    return file;
}

void decodeWithReader(benchmark::State& state, const char* extension)
{
    const auto file = benchFile(extension);
    juce::AudioBuffer<float> block(2, 4096);
    juce::int64 frames = 0;
    float peak = 0.0f; // shows that sound, not silence, was decoded
    for (auto _ : state)
    {
        // Made anew in each pass, so that opening and probing are timed, as the start of the
        // process is for the command line.
        ffmpegutils::FfmpegAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader(
            format.createReaderFor(file.createInputStream().release(), true));
        if (reader == nullptr)
        {
            state.SkipWithError("no reader");
            return;
        }
        for (juce::int64 at = 0; at < reader->lengthInSamples; at += block.getNumSamples())
        {
            // The last block is cut to the length: 2646000 frames would be 645 blocks of 4096 and
            // one of 4080.
            const int count =
                static_cast<int>(juce::jmin<juce::int64>(block.getNumSamples(), reader->lengthInSamples - at));
            if (!reader->read(&block, 0, count, at, true, true))
            {
                state.SkipWithError("read failed");
                return;
            }
            frames += count;
            // 64 samples of the left 440 Hz tone span more than half its period of about 100, so
            // they hold a crest near 0.6 and cost the timing little.
            peak = juce::jmax(peak, block.getMagnitude(0, 0, juce::jmin(count, 64)));
        }
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["peak"] = peak;
}

void decodeWithCommandLine(benchmark::State& state, const char* extension)
{
    const auto file = benchFile(extension);
    juce::int64 frames = 0;
    char buffer[65536];
    for (auto _ : state)
    {
        juce::ChildProcess process;
        if (!process.start(juce::StringArray { "ffmpeg", "-nostdin", "-loglevel", "error", "-i", file.getFullPathName(),
                                               "-f", "s16le", "-" },
                           juce::ChildProcess::wantStdOut))
        {
            state.SkipWithError("no ffmpeg");
            return;
        }
        juce::int64 bytes = 0;
        // Empties the pipe before the wait below; a full pipe would keep ffmpeg from ending.
        for (int got; (got = process.readProcessOutput(buffer, sizeof(buffer))) > 0;)
            bytes += got;
        process.waitForProcessToFinish(60000);
        // Two channels of 16 bits make 4 bytes a frame.
        frames += bytes / 4;
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// Real time, because the command line decodes in a child process, whose processor time is not part
// of this process's own.
BENCHMARK_CAPTURE(decodeWithReader, mp3, "mp3")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(decodeWithCommandLine, mp3, "mp3")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(decodeWithReader, aac, "aac")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(decodeWithCommandLine, aac, "aac")->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
