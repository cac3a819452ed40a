#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace samples::test
{
/** count short mono WAVs "loop-0000.wav" ... in the folder, written in-process (sox once per file
    would take longer than the import). */
inline void makeWavFolder(const juce::File& folder, int count, double seconds = 0.05)
{
    folder.createDirectory();
    juce::WavAudioFormat wav;
    const int samples = static_cast<int>(44100 * seconds);
    juce::AudioBuffer<float> buffer(1, samples);
    for (int i = 0; i < samples; ++i)
        buffer.setSample(0, i, 0.25f * std::sin(static_cast<float>(i) * 0.0627f));
    for (int n = 0; n < count; ++n)
    {
        const auto file = folder.getChildFile("loop-" + juce::String(n).paddedLeft('0', 4) + ".wav");
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::FileOutputStream(file), 44100.0, 1, 16, {}, 0));
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer(buffer, 0, samples);
    }
}
} // namespace samples::test
