// The audio timeline during playback: a 1920 x 200 timeline showing a 60 s stereo tone, its play
// position moved on by one 25 fps frame before each repaint, painted with paintEntireComponent
// into an image of its size. The waveform image is rendered once, before the loop, as in the
// program: a position change only draws the cached image and the bar again.
#include "ormolay/components/StylableAudioTimelineComponent.h"

#include "tests/MessageLoop.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int timelineWidth = 1920;
constexpr int timelineHeight = 200;
constexpr double toneSeconds = 60.0;
constexpr double sampleRate = 44100.0;

/** A WAV file of a 440 Hz stereo tone in the temporary folder, deleted with the object. */
struct ToneFile
{
    ToneFile()
    {
        file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getNonexistentChildFile("ormolay-bench-tone", ".wav", false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::FileOutputStream(file), sampleRate, 2, 16, {}, 0));
        juce::AudioBuffer<float> block(2, 4096);
        const auto total = static_cast<juce::int64>(toneSeconds * sampleRate);
        for (juce::int64 start = 0; start < total; start += block.getNumSamples())
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto value = static_cast<float>(0.8
                                                      * std::sin(2.0 * juce::MathConstants<double>::pi * 440.0
                                                                 * static_cast<double>(start + i) / sampleRate));
                block.setSample(0, i, value);
                block.setSample(1, i, value);
            }
            writer->writeFromAudioSampleBuffer(block, 0, block.getNumSamples());
        }
    }
    ~ToneFile() { file.deleteFile(); }
    juce::File file;
};

class BenchTimeline : public ormolay::StylableAudioTimelineComponent
{
public:
    BenchTimeline()
    {
        formats.registerBasicFormats();
        setThumbnail(&thumbnail);
    }
    ~BenchTimeline() override { setThumbnail(nullptr); }
    bool isLoaded() const { return thumbnail.isFullyLoaded(); }

protected:
    void loadSource() override
    {
        if (auto* reader = formats.createReaderFor(juce::File(getSourcePath())))
            deliverReader(reader, static_cast<double>(reader->lengthInSamples) / reader->sampleRate);
    }
    void releaseReader(juce::AudioFormatReader*& reader) override { reader = nullptr; }

private:
    juce::AudioFormatManager formats;
    juce::AudioThumbnail thumbnail { 512, formats, getThumbnailCache() };
};

void BM_TimelineRepaintDuringPlayback(benchmark::State& state)
{
    ToneFile tone;
    BenchTimeline timeline;
    timeline.setBounds(0, 0, timelineWidth, timelineHeight);
    timeline.setSource(tone.file.getFullPathName(), false, false, false);
    if (!tarvelion::test::pumpUntil([&] { return timeline.isLoaded(); }, 60000))
    {
        state.SkipWithError("the tone did not load");
        return;
    }
    juce::Image frame(juce::Image::ARGB, timelineWidth, timelineHeight, true);
    {
        juce::Graphics g(frame);
        timeline.paintEntireComponent(g, false); // renders the waveform image once
    }
    double position = 0.0;
    const double step = 1.0 / (25.0 * toneSeconds);
    for (auto _ : state)
    {
        position = position + step > 1.0 ? step : position + step;
        timeline.setPlayPosition(position);
        juce::Graphics g(frame);
        timeline.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(frame.getPixelAt(1, 1));
    }
    if (timeline.isImageDirty())
        state.SkipWithError("the waveform was rendered again during playback");
}
BENCHMARK(BM_TimelineRepaintDuringPlayback)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
