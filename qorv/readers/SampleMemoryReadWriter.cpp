/*
 * Keeps a section of another reader in memory, converted to a target rate and optionally
 * pitch-shifted, and writes a reader's samples out as a sound file block by block. loadNextChunk
 * fills the memory from the front and publishes its progress in loadedSamples. readSamples copies
 * what lies below that mark and renders the rest directly through a second conversion of the same
 * source. Once loading has reached the end, an asynchronous update releases the source under
 * readLock, and reads live on memory alone. Writing pulls its samples through the same read path,
 * so it can start before loading is complete.
 */
#include "qorv/readers/SampleMemoryReadWriter.h"

#include "dsp/qdp/VectorOps.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/readers/ReaderSupport.h"
#include "qorv/readers/SharedCachableLoadingThread.h"
#include "qorv/readers/SharedSampleMemoryWritingThread.h"
#include "qorv/sources/ElastiqueStretcher.h"
#include "qorv/sources/MediaFormatTrasher.h"
#include "qorv/sources/PositionableResamplingAudioSource.h"

#include <cmath>
#include <numeric>

namespace qorv
{
// --- SampleMemoryReadWriter --------------------------------------------------------------------

SampleMemoryReadWriter::SampleMemoryReadWriter() : juce::AudioFormatReader(nullptr, "SampleMemoryReadWriter") {}

// A derived class has to call leaveWritingThread in its own destructor as well: when this one
// runs, the derived members that a block in progress reads from are already gone. The second call
// then finds no writer and deletes nothing.
SampleMemoryReadWriter::~SampleMemoryReadWriter() { leaveWritingThread(); }

void SampleMemoryReadWriter::leaveWritingThread()
{
    // Leaving the thread comes first, because writeNextBlock uses the writer that is destroyed
    // next.
    SharedSampleMemoryWritingThread::remove(this);
    if (writer != nullptr)
    {
        writer.reset(); // an unfinished file: closed, and not left behind as if complete
        if (outputFile != juce::File())
            outputFile.deleteFile();
    }
}

bool SampleMemoryReadWriter::formatFromName(const juce::String& name, FileFormat& format)
{
    // Matched as substrings regardless of case, first hit wins: "aif" also covers "AIFF" and
    // "aifc". When nothing matches, format is left unset, so callers must check the result before
    // using it.
    const std::pair<const char*, FileFormat> table[] = { { "wav", FileFormat::wav },
                                                         { "aif", FileFormat::aiff },
                                                         { "ogg", FileFormat::oggVorbis },
                                                         { "flac", FileFormat::flac } };
    for (auto [text, f] : table)
        if (name.containsIgnoreCase(text))
        {
            format = f;
            return true;
        }
    return false;
}

bool SampleMemoryReadWriter::startWriting(juce::OutputStream* stream, const juce::String& formatName, int channels,
                                          int bits, CompletionCallback callback, double rate, void* userData)
{
    FileFormat format;
    if (!formatFromName(formatName, format))
        return false;
    return startWriting(stream, format, channels, bits, callback, rate, userData);
}

bool SampleMemoryReadWriter::startWriting(juce::OutputStream* stream, FileFormat format, int channels, int bits,
                                          CompletionCallback callback, double rate, void* userData)
{
    // One file at a time: a second start is refused until finishWriting or leaveWritingThread has
    // cleared the writer.
    if (stream == nullptr || writer != nullptr)
        return false;
    std::unique_ptr<juce::AudioFormat> audioFormat;
    switch (format)
    {
        case FileFormat::wav: audioFormat = std::make_unique<juce::WavAudioFormat>(); break;
        case FileFormat::aiff: audioFormat = std::make_unique<juce::AiffAudioFormat>(); break;
        case FileFormat::oggVorbis: audioFormat = std::make_unique<juce::OggVorbisAudioFormat>(); break;
        case FileFormat::flac: audioFormat = std::make_unique<juce::FlacAudioFormat>(); break;
    }
    // On success the JUCE writer owns the stream and deletes it when it is reset. On failure the
    // stream still belongs to the caller, as it does after the refusal above. A negative channel
    // count becomes 0 here, since the cast to unsigned would turn it into a huge one.
    writer.reset(audioFormat->createWriterFor(stream, rate, (unsigned) juce::jmax(0, channels), bits, {}, 0));
    if (writer == nullptr)
        return false;

    outputStream = stream;
    completionCallback = callback;
    callbackUserData = userData;
    errorMessage.clear();
    samplesWritten = 0;
    // Only a file stream has something to delete after a failed or abandoned write; for other
    // streams outputFile stays empty and the deletions are skipped.
    auto* fileStream = dynamic_cast<juce::FileOutputStream*>(stream);
    outputFile = fileStream != nullptr ? fileStream->getFile() : juce::File();
    // Added last, when the state that writeNextBlock works on is complete, because the thread may
    // ask for a block from then on.
    SharedSampleMemoryWritingThread::add(this);
    return true;
}

// Does one step and returns true while there may be more to do; done is filled only by the call
// that ends the file. A length of two and a half blocks takes three calls that write and a fourth
// that finishes. A length of 0 finishes successfully on the first call.
bool SampleMemoryReadWriter::writeNextBlock(Completion& done)
{
    if (writer == nullptr)
        return false;
    if (samplesWritten < lengthInSamples)
    {
        const auto n = juce::jmin<juce::int64>(lengthInSamples - samplesWritten, writeBlockSize);
        // The writer reads back from this object, so the samples come through the derived class's
        // readSamples, from memory or rendered directly.
        if (writer->writeFromAudioReader(*this, samplesWritten, n))
        {
            samplesWritten += n;
            return true;
        }
        finishWriting(true, done);
        return false;
    }
    finishWriting(false, done);
    return false;
}

void SampleMemoryReadWriter::finishWriting(bool failed, Completion& done)
{
    // The file is closed before anyone hears of it, so a consumer never opens a truncated file.
    writer.reset();
    // The stream went with the writer that owned it, so the pointer must not outlive it.
    outputStream = nullptr;
    if (failed)
    {
        errorMessage = writeError;
        if (outputFile != juce::File())
            outputFile.deleteFile();
    }
    else
    {
        errorMessage.clear();
    }
    outputFile = juce::File();
    // The callback is handed out through done and not called here, which leaves it to the caller
    // of writeNextBlock to choose when it runs.
    done = { completionCallback, callbackUserData, errorMessage };
}

// --- SampleMemoryReadWriterFromReader ---------------------------------------------------------

SampleMemoryReadWriterFromReader::SampleMemoryReadWriterFromReader(ExtendedAudioFormatReader* shared, juce::int64 start,
                                                                   juce::int64 length, int pitch, double rate,
                                                                   Loading loading)
    : sharedSource(shared), targetSampleRate(rate), pitchSemitones(pitch)
{
    // sharedSource is already set when prepare runs, which uses it to decide whether to count a
    // use of the reader.
    source = shared;
    prepare(start, length, loading);
}

SampleMemoryReadWriterFromReader::SampleMemoryReadWriterFromReader(juce::AudioFormatReader* src, juce::int64 start,
                                                                   juce::int64 length, int pitch, double rate,
                                                                   Loading loading)
    : targetSampleRate(rate), pitchSemitones(pitch)
{
    // This reader is owned from here on: with no sharedSource, releaseSource or the destructor
    // deletes it.
    source = src;
    prepare(start, length, loading);
}

SampleMemoryReadWriterFromReader::~SampleMemoryReadWriterFromReader()
{
    leaveWritingThread(); // before anything a block in progress reads goes away
    if (registered)
        SharedCachableLoadingThread::remove(this);
    cancelPendingUpdate();
    // Takes back exactly what prepare added. An empty reader has 0 channels or length 0 and so
    // subtracts nothing.
    addCachedBytes(-(double) numChannels * (double) memoryLength * 2.0);
    // The conversions refer to the source without owning it, so they go before it.
    loadSource.reset();
    readSource.reset();
    loadStretcher.reset();
    readStretcher.reset();
    // After releaseSource both pointers are null, and this falls through to deleting a null
    // pointer, which does nothing.
    if (sharedSource != nullptr)
        MediaFormatTrasher::getInstance()->releaseReader(sharedSource);
    else
        delete source.load();
    source = nullptr;
}

// Builds an independent rate conversion over the source, with its own position. Loading and direct
// reads each have one, so a seek by a reader does not disturb the loading stream. Positions set on
// it count samples at the target rate. The false argument keeps the reader source from deleting
// the reader.
std::unique_ptr<PositionableResamplingAudioSource> SampleMemoryReadWriterFromReader::makeConversion(int blockSize) const
{
    auto* src = source.load();
    auto conversion = std::make_unique<PositionableResamplingAudioSource>(new juce::AudioFormatReaderSource(src, false),
                                                                          true, src->sampleRate);
    conversion->prepareToPlay(blockSize, targetSampleRate);
    return conversion;
}

void SampleMemoryReadWriterFromReader::prepare(juce::int64 start, juce::int64 length, Loading loading)
{
    auto* src = source.load();
    // The format fields are set before any check, so a rejected section still reports a rate and
    // sample type, with length 0 and no channels.
    sampleRate = targetSampleRate;
    bitsPerSample = 32;
    usesFloatingPointData = true;
    // 64-bit reader positions are checked before they narrow to the 32-bit section fields.
    constexpr auto maxInt = (juce::int64) std::numeric_limits<int>::max();
    const bool fits = start >= 0 && length >= 0 && start <= maxInt && length <= maxInt;
    startInSource = fits ? (int) start : 0;
    lengthInSource = fits ? (int) length : 0;
    if (!fits || src == nullptr || src->sampleRate <= 0.0 || targetSampleRate <= 0.0 || lengthInSource < 0
        || startInSource < 0)
    {
        lengthInSamples = 0;
        numChannels = 0;
        return;
    }
    // Start and length are converted to the target rate. From 44100 to 48000 Hz, a section of
    // 44100 samples starting at 22050 becomes 48000 samples at offset 24000. Halves round to the
    // even number in the default rounding mode.
    const double ratio = targetSampleRate / src->sampleRate;
    const double m = std::nearbyint(ratio * lengthInSource);
    const double offset = std::nearbyint(ratio * startInSource);
    // Lengths and offsets are 32-bit fields here: reject what does not fit instead of wrapping.
    if (m > (double) std::numeric_limits<int>::max() || offset > (double) std::numeric_limits<int>::max()
        || src->numChannels == 0 || src->numChannels > 32)
    {
        lengthInSamples = 0;
        numChannels = 0;
        return;
    }
    memoryLength = (juce::int64) m;
    memory = std::make_unique<CachedAudioSampleBuffer>((int) src->numChannels, memoryLength, -1);
    if (memory->getNumSamples() < memoryLength)
        memoryLength = 0; // no storage: an empty reader
    startOffset = (int) offset;
    numChannels = memoryLength > 0 ? src->numChannels : 0;
    lengthInSamples = memoryLength;
    if (sharedSource != nullptr)
        sharedSource->incrementUseCount();
    if (memoryLength == 0)
        return;

    // The conversion for direct reads exists from the start, so samples can be read before the
    // first chunk is loaded.
    readSource = makeConversion(directBlockSize);
    readScratch.setSize(2, directBlockSize);
    if (pitchSemitones != 0)
    {
        // Direct reads go through a pitch-shifting stage after the rate conversion.
        readStretcher = std::make_unique<ElastiqueStretcher>(2);
        readStretcher->setPitchSemitones(pitchSemitones);
        readStretcher->prepare(directBlockSize, targetSampleRate);
        readScratch.setSize(2, juce::jmax(directBlockSize, readStretcher->getMaxInputFrames()));
        // At least one frame, because renderDirectShifted advances by this size and would not end
        // with 0.
        readOutput.setSize(2, juce::jmax(1, readStretcher->getMaxOutputFrames()));
    }
    // The number of output samples after which the conversion is back at the same fractional input
    // position. For 44100 to 48000 Hz the common divisor is 300, so the period is 160 output
    // samples, which take 147 input samples. Equal rates give 1. Rates that are not whole numbers
    // leave the field as it was.
    const auto sourceRate = std::llround(src->sampleRate), targetRate = std::llround(targetSampleRate);
    if ((double) sourceRate == src->sampleRate && (double) targetRate == targetSampleRate)
        phasePeriod = juce::jmax<juce::int64>(1, targetRate / std::gcd(sourceRate, targetRate));
    addCachedBytes((double) numChannels * (double) memoryLength * 2.0);
    if (loading == Loading::sharedThread)
    {
        // Registration is the last step, since loadNextChunk relies on everything set above. The
        // flag tells the destructor to leave the thread again.
        registered = true;
        SharedCachableLoadingThread::add(this);
    }
}

// Loads one block per call and returns true while loading should go on. The conversion and the
// optional pitch stage are created on the first call, so a reader that is never loaded does not
// pay for them. The call after the last block cleans up and returns false.
bool SampleMemoryReadWriterFromReader::loadNextChunk()
{
    const auto loaded = loadedSamples.load();
    if (loaded < memoryLength)
    {
        if (loadSource == nullptr)
        {
            loadBlockSize = loadBlockSizeUnshifted;
            if (pitchSemitones != 0)
            {
                loadStretcher = std::make_unique<ElastiqueStretcher>(2);
                loadStretcher->setPitchSemitones(pitchSemitones);
                loadStretcher->prepare(loadBlockSizeShifted, targetSampleRate);
                loadBlockSize = loadBlockSizeShifted;
                loadInput.setSize(2, juce::jmax(1, loadStretcher->getMaxInputFrames()));
            }
            loadSource = makeConversion(loadBlockSize);
            // The conversion runs over the whole source, so the section's converted offset is
            // added to the position in memory.
            loadSource->setNextReadPosition(startOffset + loaded);
            loadScratch.setSize(2, loadBlockSize);
        }
        // One continuous stream: positioning the conversion again at every step would replay
        // the input its resampler has buffered ahead.
        const int n = (int) juce::jmin<juce::int64>(loadBlockSize, memoryLength - loaded);
        if (loadStretcher != nullptr)
            return loadShifted(loaded, n);
        loadScratch.clear();
        loadSource->getNextAudioBlock(juce::AudioSourceChannelInfo(&loadScratch, 0, n));
        memory->fillFromBuffer(loadScratch, loaded, n, 0);
        loadedSamples = loaded + n; // published after the samples it covers were stored
        return true;
    }
    // The loading conversion must be gone before the update is triggered, because
    // handleAsyncUpdate releases the reader it refers to.
    loadSource.reset();
    loadStretcher.reset();
    loadScratch.setSize(0, 0);
    loadInput.setSize(0, 0);
    loadOutput.setSize(0, 0);
    triggerAsyncUpdate();
    return false;
}

// Loads n pitch-shifted samples: the stage says how many input frames it needs for them, and the
// conversion supplies exactly that many. The count can differ from n and may be 0 when the stage
// has enough buffered.
bool SampleMemoryReadWriterFromReader::loadShifted(juce::int64 loaded, int n)
{
    const int k = loadStretcher->inputFramesNeeded(n);
    // The source is kept in this case, so positions from loadedSamples on can still be rendered
    // directly, and getLoadingState does not report completion.
    if (k < 0)
        return false; // the stage cannot go on: loading stops short of the end
    if (k > loadInput.getNumSamples())
        loadInput.setSize(2, k);
    if (k > 0)
    {
        loadInput.clear(0, k);
        loadSource->getNextAudioBlock(juce::AudioSourceChannelInfo(&loadInput, 0, k));
    }
    loadOutput.setSize(2, n, false, false, true);
    loadOutput.clear();
    loadStretcher->beginBlock();
    loadStretcher->process(juce::AudioSourceChannelInfo(&loadInput, 0, k),
                           juce::AudioSourceChannelInfo(&loadOutput, 0, n));
    loadStretcher->endBlock();
    memory->fillFromBuffer(loadOutput, loaded, n, 0);
    loadedSamples = loaded + n;
    return true;
}

void SampleMemoryReadWriterFromReader::handleAsyncUpdate() { releaseSource(); }

void SampleMemoryReadWriterFromReader::releaseSource()
{
    // Direct reads hold the same lock while they use the conversion and the source, so neither
    // disappears in the middle of a block.
    const juce::ScopedLock sl(readLock);
    readSource.reset();
    readStretcher.reset();
    if (sharedSource != nullptr)
    {
        MediaFormatTrasher::getInstance()->releaseReader(sharedSource);
        sharedSource = nullptr;
    }
    else
    {
        delete source.load();
    }
    source = nullptr;
}

// Serves a request in up to three parts: zeros before position 0, a copy from memory up to the
// loaded mark, and direct rendering for the rest. With 1000 of 5000 samples loaded, a request for
// 256 at 900 copies 100 and renders 156 from position 1000.
bool SampleMemoryReadWriterFromReader::readSamples(int* const* destChannels, int numDestChannels, int offset,
                                                   juce::int64 start, int numSamples)
{
    // Read once, so that the whole call works with one mark even if loading advances meanwhile.
    const auto loaded = loadedSamples.load();
    const int chans = juce::jmin(numDestChannels, 32);
    // JUCE passes int pointers, but usesFloatingPointData is set, so the buffers hold floats. Null
    // entries mark channels the caller does not want. The array's size is why prepare rejects
    // sources with more than 32 channels.
    float* dest[32] = {};
    for (int i = 0; i < chans; ++i)
        dest[i] = destChannels[i] != nullptr ? reinterpret_cast<float*>(destChannels[i]) + offset : nullptr;
    auto zero = [&](int count) {
        for (int i = 0; i < chans; ++i)
            if (dest[i] != nullptr && count > 0)
                qdp::zero<float>(dest[i], (uint64_t) count);
    };
    auto advance = [&](int count) {
        for (int i = 0; i < chans; ++i)
            if (dest[i] != nullptr)
                dest[i] += count;
    };

    if (start <= loaded)
    {
        // A start of -100 with 256 samples gives 100 zeros and goes on with 156 samples from
        // position 0.
        if (start < 0)
        {
            const int z = (int) juce::jmin<juce::int64>(numSamples, -start);
            zero(z);
            advance(z);
            numSamples -= z;
            start = 0;
        }
        const int n = (int) juce::jmax<juce::int64>(0, juce::jmin<juce::int64>(numSamples, loaded - start));
        if (n >= 1)
        {
            for (int i = 0; i < chans; ++i)
                if (dest[i] != nullptr)
                {
                    if (i < 2 && i < memory->getNumChannels()) // the conversion carries 2 channels
                        memory->copyChannelToPointer(dest[i], i, start, n);
                    else
                        qdp::zero<float>(dest[i], (uint64_t) n);
                }
            advance(n);
        }
        // Done when memory covered the whole request or the copy reached the end of the section.
        // At 900 in a fully loaded section of 1000, a request for 256 copies 100 samples and zeros
        // 156.
        if (n >= 1 && (loaded - start >= numSamples || start + n >= lengthInSamples))
        {
            zero(numSamples - n); // past the end when anything is left
            return true;
        }
        if (n < 1 && numSamples <= 0)
            return false;
        start += n;
        numSamples -= n;
    }

    if (numSamples <= 0)
        return true;
    if (start >= memoryLength)
    {
        zero(numSamples);
        return false;
    }

    const juce::ScopedLock sl(readLock);
    if (source.load() == nullptr || readSource == nullptr)
    {
        zero(numSamples);
        return false;
    }
    const auto target = start + startOffset;
    // A read that continues where the last one ended keeps using the running conversion; only a
    // jump pays for the run-in below.
    if (target != readSourceNext)
    {
        // JUCE's resampler keeps the input it buffered ahead across a seek, so a used conversion
        // would replay stale samples: start a fresh one. It starts a little early, where the
        // input phase is the loading stream's, and runs in, so that the samples match what the
        // loading steps store for the same positions.
        if (readSourceNext >= 0)
            readSource = makeConversion(directBlockSize);
        if (readStretcher != nullptr)
            readStretcher->reset(); // nothing from before the jump comes out
        const auto begin = directReadStart(target);
        readSource->setNextReadPosition(begin);
        // The run-in is rendered into the scratch buffer and discarded, leaving the conversion
        // positioned at target.
        for (auto runIn = target - begin; runIn > 0;)
        {
            const int k = (int) juce::jmin<juce::int64>(runIn, readScratch.getNumSamples());
            readSource->getNextAudioBlock(juce::AudioSourceChannelInfo(&readScratch, 0, k));
            runIn -= k;
        }
    }
    if (readStretcher != nullptr)
        renderDirectShifted(dest, chans, numSamples);
    else
        renderDirect(dest, chans, numSamples);
    // Counts output samples, even when the pitch stage drew a different number of input frames,
    // because it is compared with the next requested position.
    readSourceNext = target + numSamples;
    return true;
}

void SampleMemoryReadWriterFromReader::renderDirectShifted(float* const* dest, int chans, int numSamples)
{
    // In pieces no larger than the stage's output limit; its input comes from the conversion.
    const int most = readOutput.getNumSamples();
    for (int done = 0; done < numSamples;)
    {
        const int r = juce::jmin(numSamples - done, most);
        const int k = juce::jmax(0, readStretcher->inputFramesNeeded(r));
        if (k > readScratch.getNumSamples())
            readScratch.setSize(2, k);
        if (k > 0)
        {
            readScratch.clear(0, k);
            readSource->getNextAudioBlock(juce::AudioSourceChannelInfo(&readScratch, 0, k));
        }
        readOutput.clear();
        readStretcher->beginBlock();
        readStretcher->process(juce::AudioSourceChannelInfo(&readScratch, 0, k),
                               juce::AudioSourceChannelInfo(&readOutput, 0, r));
        // Sizes and channels are handled as in renderDirect: the stage carries two channels, so
        // wanted channels beyond those, or beyond the source's own, are filled with zeros.
        readStretcher->endBlock();
        for (int i = 0; i < chans; ++i)
            if (dest[i] != nullptr)
            {
                if (i < 2 && i < (int) numChannels)
                    qdp::copy<float>(dest[i] + done, readOutput.getReadPointer(i), (uint64_t) r);
                else
                    qdp::zero<float>(dest[i] + done, (uint64_t) r);
            }
        done += r;
    }
}

// Picks a start at least 512 samples before target, rounded down to a whole number of periods from
// startOffset. With offset 0, period 160 and target 1000, 488 rounds down to 480, a run-in of 520.
juce::int64 SampleMemoryReadWriterFromReader::directReadStart(juce::int64 target) const
{
    // The loading stream starts at startOffset; a start a whole number of phase periods away
    // from it reads the input at the same fractional positions.
    constexpr juce::int64 runIn = 512;
    auto begin = target - runIn;
    // Integer division truncates towards zero, so the case before startOffset rounds the distance
    // up to move down as well: offset 1000 and target 1200 give 688, a distance of 312, hence two
    // periods and a start at 680.
    begin = startOffset
            + (begin >= startOffset ? (begin - startOffset) / phasePeriod
                                    : -((startOffset - begin + phasePeriod - 1) / phasePeriod))
                  * phasePeriod;
    // Near the start of the source the run-in gets shorter: with offset 0, period 160 and target
    // 100, -412 rounds to -480 and is raised to 0. Whole periods keep the phase.
    while (begin < 0)
        begin += phasePeriod;
    return begin <= target ? begin : target;
}

void SampleMemoryReadWriterFromReader::renderDirect(float* const* dest, int chans, int numSamples)
{
    int done = 0;
    while (done < numSamples)
    {
        const int k = juce::jmin(numSamples - done, readScratch.getNumSamples());
        readScratch.clear();
        readSource->getNextAudioBlock(juce::AudioSourceChannelInfo(&readScratch, 0, k));
        for (int i = 0; i < chans; ++i)
            if (dest[i] != nullptr)
            {
                if (i < 2 && i < (int) numChannels)
                    qdp::copy<float>(dest[i] + done, readScratch.getReadPointer(i), (uint64_t) k);
                else
                    qdp::zero<float>(dest[i] + done, (uint64_t) k);
            }
        done += k;
    }
}

// The range is a fraction of the section: 12000 of 48000 samples loaded gives 0 to 0.25. An empty
// reader gives 0 to 0, avoiding a division by zero.
juce::Range<double> SampleMemoryReadWriterFromReader::getLoadingState(bool& complete) const
{
    const auto loaded = loadedSamples.load();
    complete = loaded == memoryLength;
    return { 0.0, memoryLength > 0 ? juce::jmax(0.0, (double) loaded / (double) memoryLength) : 0.0 };
}

// Covers the whole section and not just the loaded part, since readSamples can render what is not
// in memory yet.
juce::Range<juce::int64> SampleMemoryReadWriterFromReader::getAvailableRange() const
{
    return { 0, juce::jmax<juce::int64>(0, memoryLength) };
}

// The section's length in samples at the target rate, whatever has been loaded so far.
juce::int64 SampleMemoryReadWriterFromReader::getCache() const { return memoryLength; }
} // namespace qorv
