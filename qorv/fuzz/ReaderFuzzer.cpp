// Feeds arbitrary bytes to the MP3 reader (after the measure of a cut-off MPEG stream), to the AIFF
// and FLAC readers that trim a cut-off file to what it holds, and to the WAV path (the header
// screen, then JUCE's WAV reader behind the sparse block cache, the 16-bit cached reader or a sample
// memory converting it to 48000 Hz). The first byte picks the path: even with bit 1 clear the MP3
// reader, even with bit 1 set AIFF (bit 2 clear) or FLAC (bit 2 set), odd the WAV path. Reads are
// bounded windows at the start, the middle, the end and outside the stream.
#include "dsp/qdp/Library.h"
#include "qorv/readers/CachedAudioReader.h"
#include "qorv/readers/MP3AudioFormatMPG123.h"
#include "qorv/readers/ReadableLength.h"
#include "qorv/readers/SampleMemoryReadWriter.h"
#include "qorv/readers/SparseAudioFormatReader.h"
#include "qorv/readers/TrimmedAudioFormats.h"
#include "qorv/readers/WavHeaderScreen.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
constexpr int window = 4096;
constexpr juce::int64 maxCachedLength = 1 << 20; // samples; keeps the cache inside the fuzzer's memory limit

void readWindows(juce::AudioFormatReader& reader)
{
    if (reader.numChannels == 0 || reader.numChannels > 64 || reader.lengthInSamples < 0)
        return;
    juce::AudioBuffer<float> out((int) reader.numChannels, window);
    const juce::int64 length = reader.lengthInSamples;
    for (juce::int64 start : { (juce::int64) -100, (juce::int64) 0, length / 2, length - window / 2, length + 10 })
        reader.read(&out, 0, window, start, true, true);
}

struct Init
{
    Init()
    {
        qdp::initialise();
        juce::MessageManager::getInstance(); // this thread is the message thread
        std::atexit([] {                     // before the leak detectors' static counters go
            juce::MessageManager::deleteInstance();
            qdp::shutdown();
        });
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Init init;
    if (size < 1)
        return 0;
    const bool mp3 = (data[0] & 1) == 0;
    auto* stream = new juce::MemoryInputStream(data + 1, size - 1, false);

    if (mp3 && (data[0] & 2) != 0)
    {
        qorv::TrimmedAiffAudioFormat aiff;
        qorv::TrimmedFlacAudioFormat flac;
        juce::AudioFormat& format = (data[0] & 4) != 0 ? static_cast<juce::AudioFormat&>(flac) : aiff;
        std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(stream, true));
        if (reader != nullptr && reader->lengthInSamples <= maxCachedLength)
            readWindows(*reader);
        return 0;
    }
    if (mp3)
    {
        [[maybe_unused]] const auto readable = qorv::ReadableLength::ofMpegAudio(*stream);
        qorv::MP3AudioFormatMPG123 format;
        std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(stream, true));
        if (reader != nullptr)
            readWindows(*reader);
        return 0;
    }

    qorv::ScreenedWavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(stream, true));
    if (reader == nullptr)
        return 0;
    if (reader->lengthInSamples > maxCachedLength || reader->numChannels > 8)
    {
        readWindows(*reader);
        return 0;
    }
    if ((data[0] & 4) != 0)
    {
        // Upsampling from a low rate multiplies the length: keep the memory inside the limit too.
        const double m = 48000.0 / reader->sampleRate * (double) reader->lengthInSamples;
        if (m > (double) maxCachedLength)
            return 0;
        const auto length = reader->lengthInSamples;
        qorv::SampleMemoryReadWriterFromReader memory(reader.release(), 0, length, 0, 48000.0,
                                                      qorv::SampleMemoryReadWriterFromReader::Loading::byOwner);
        readWindows(memory); // nothing loaded: from the source through the conversion
        for (int steps = 0; steps < 2 && memory.loadNextChunk(); ++steps) {}
        readWindows(memory); // memory and source mixed
        for (int steps = 0; steps < 64 && memory.loadNextChunk(); ++steps) {}
        if (memory.isUpdatePending())
            juce::MessageManager::getInstance()->runDispatchLoopUntil(0); // lets the source go
        readWindows(memory);                                              // memory only
        return 0;
    }
    if ((data[0] & 2) != 0)
    {
        qorv::SparseAudioFormatReader sparse(reader.release(), true);
        readWindows(sparse);
        return 0;
    }
    qorv::CachedAudioReader cached(reader.release(), -1, qorv::CachedAudioReader::Loading::byOwner);
    for (int steps = 0; steps < 64 && cached.loadNextChunk(); ++steps) {}
    readWindows(cached);
    return 0;
}
