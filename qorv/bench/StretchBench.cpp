// Stretched stereo voices: how many seconds of stretched stereo output one core renders per
// second, in 256-frame blocks, for the faster (R2) and finer (R3) engines. The input is a 60 s
// stereo file (STRETCH_BENCH_INPUT, a WAV; a generated mix of tones and noise otherwise) played
// at tempo 1/STRETCH_BENCH_RATIO (default ratio 1.25), like `rubberband -R -t <ratio>`.
// The counter "voices" is realtime factor: voices that could play at once on one core.
#include "qorv/sources/ElastiqueAudioSource.h"

#include "dsp/qdp/Library.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
constexpr int stretchBlockSize = 256;

// The whole input in memory, read in a loop.
class MemorySource : public juce::AudioSource
{
public:
    explicit MemorySource(const juce::AudioBuffer<float>& b) : data(b) {}
    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        for (int done = 0; done < info.numSamples;)
        {
            const int n = std::min(info.numSamples - done, data.getNumSamples() - position);
            for (int c = 0; c < 2; ++c)
                info.buffer->copyFrom(c, info.startSample + done, data, std::min(c, data.getNumChannels() - 1),
                                      position, n);
            done += n;
            position = (position + n) % data.getNumSamples();
        }
    }

private:
    const juce::AudioBuffer<float>& data;
    int position = 0;
};

struct Input
{
    juce::AudioBuffer<float> buffer;
    double rate = 44100.0;

    Input()
    {
        if (const char* path = std::getenv("STRETCH_BENCH_INPUT"))
        {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            if (std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor(juce::File(path)) })
            {
                rate = reader->sampleRate;
                buffer.setSize(2, static_cast<int>(reader->lengthInSamples));
                reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
                return;
            }
        }
        buffer.setSize(2, static_cast<int>(60 * rate));
        juce::Random random(1);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = i / rate;
            const float v = static_cast<float>(0.3 * std::sin(2 * juce::MathConstants<double>::pi * 220.0 * t)
                                               + 0.2 * std::sin(2 * juce::MathConstants<double>::pi * 1330.0 * t))
                            + 0.05f * (random.nextFloat() - 0.5f);
            buffer.setSample(0, i, v);
            buffer.setSample(1, i, 0.8f * v);
        }
    }
};

const Input& input()
{
    static const Input in;
    return in;
}

double ratio()
{
    const char* r = std::getenv("STRETCH_BENCH_RATIO");
    return r != nullptr ? std::atof(r) : 1.25;
}

void StretchedVoices(benchmark::State& state)
{
    qdp::initialise();
    const auto& in = input();
    MemorySource memory(in.buffer);
    qorv::ElastiqueAudioSource source(&memory, false, static_cast<int>(state.range(0)));
    source.setTempo(static_cast<float>(1.0 / ratio()));
    source.prepareToPlay(stretchBlockSize, in.rate);
    juce::AudioBuffer<float> block(2, stretchBlockSize);
    long long frames = 0;
    for (auto _ : state)
    {
        source.beginBlock();
        source.getNextAudioBlock(juce::AudioSourceChannelInfo(block));
        source.endBlock();
        benchmark::DoNotOptimize(block.getReadPointer(0)[0]);
        frames += stretchBlockSize;
    }
    state.SetItemsProcessed(frames);
    // Realtime factor of one voice = stretched voices one core keeps up with.
    state.counters["voices"] = benchmark::Counter(static_cast<double>(frames) / in.rate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(StretchedVoices)->Arg(0)->Arg(1)->ArgName("finer")->MinTime(3.0)->Unit(benchmark::kMicrosecond);

namespace
{
// What a pad's prepare costs: building and warming up one instance (44.1 kHz, 512-frame blocks).
void StretcherPrepare(benchmark::State& state)
{
    for (auto _ : state)
    {
        qorv::ElastiqueStretcher stretcher(2, static_cast<int>(state.range(0)));
        stretcher.prepare(512, 44100.0);
        benchmark::DoNotOptimize(stretcher.getMaxInputFrames());
    }
}
} // namespace

BENCHMARK(StretcherPrepare)->Arg(0)->Arg(1)->ArgName("finer")->Unit(benchmark::kMillisecond);
