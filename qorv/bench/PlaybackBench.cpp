// Voices per core for plain looped pad playback (media source chain and transport, no stretching):
// each voice plays a 2 s loop of an in-memory 16-bit stereo file in 256-frame blocks at 48 kHz.
// The "voices_per_core" counter is the real-time factor of one voice on one core: seconds of audio
// produced per second of processing.

#include "dsp/qdp/Library.h"
#include "qorv/readers/CachedAudioReader.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/sources/MediaSource.h"
#include "qorv/sources/ReversibleAudioTransportSource.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace
{
constexpr double outputRate = 48000.0;
constexpr int blockSize = 256;
constexpr double fileSeconds = 4.0;

/** A stereo 16-bit WAV of a few seconds, held in memory. */
const juce::MemoryBlock& wavData(double fileRate)
{
    static std::map<double, juce::MemoryBlock> cache;
    auto& block = cache[fileRate];
    if (block.getSize() > 0)
        return block;
    const int n = (int) (fileSeconds * fileRate);
    juce::AudioBuffer<float> audio(2, n);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            audio.setSample(c, i, 0.5f * std::sin(0.01f * (float) i * (float) (c + 1)));
    auto* stream = new juce::MemoryOutputStream(block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer(
        juce::WavAudioFormat().createWriterFor(stream, fileRate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer(audio, 0, n);
    return block;
}

/** One pad's voice: the media source over a fully cached reader, played through a transport. */
struct Voice
{
    Voice(double fileRate, int index)
    {
        auto* wav = juce::WavAudioFormat().createReaderFor(new juce::MemoryInputStream(wavData(fileRate), false), true);
        auto* cached = new qorv::CachedAudioReader(wav, -1, qorv::CachedAudioReader::Loading::byOwner);
        while (cached->loadNextChunk()) {}
        media = std::make_unique<qorv::MediaSource>(new qorv::ExtendedAudioFormatReader(cached, true, true, false));
        media->setLoopRegion({ 1000.0, 2000.0 });
        media->startLooping();
        transport = std::make_unique<qorv::ReversibleAudioTransportSource>(media.get(), 0.0);
        transport->prepareToPlay(blockSize, outputRate);
        // Voices start at different places of the loop so they do not wrap in step.
        media->setPositionSeconds(1.0 + 0.0371 * index);
        transport->start(false);
    }
    ~Voice()
    {
        transport.reset();
        media.reset();
    }

    std::unique_ptr<qorv::MediaSource> media;
    std::unique_ptr<qorv::ReversibleAudioTransportSource> transport;
};

void loopedPlayback(benchmark::State& state, double fileRate)
{
    const int numVoices = (int) state.range(0);
    std::vector<std::unique_ptr<Voice>> voices;
    for (int v = 0; v < numVoices; ++v)
        voices.push_back(std::make_unique<Voice>(fileRate, v));
    juce::AudioBuffer<float> out(2, blockSize);
    for (auto& v : voices) // warm-up: the stutter capture after the seek, first resampler fill
        v->transport->getNextAudioBlock(juce::AudioSourceChannelInfo(out));
    if (out.getMagnitude(0, blockSize) == 0.0f)
    {
        state.SkipWithError("the voices play silence");
        return;
    }

    for (auto _ : state)
        for (auto& v : voices)
        {
            v->transport->getNextAudioBlock(juce::AudioSourceChannelInfo(out));
            benchmark::DoNotOptimize(out.getReadPointer(0));
        }

    const double audioSeconds = (double) state.iterations() * numVoices * blockSize / outputRate;
    state.counters["voices_per_core"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["us_per_voice_block"] =
        benchmark::Counter((double) state.iterations() * numVoices,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.SetItemsProcessed(state.iterations() * numVoices * blockSize);
}

void LoopedPlayback48k(benchmark::State& state) { loopedPlayback(state, 48000.0); }
void LoopedPlayback44k1Resampled(benchmark::State& state) { loopedPlayback(state, 44100.0); }
} // namespace

BENCHMARK(LoopedPlayback48k)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoopedPlayback44k1Resampled)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
