/*
 * Decodes MP3 with libmpg123, whose I/O functions know a stream by an integer, as they would a
 * file descriptor. The constructor registers the stream under a free id in a registry shared by
 * the readers, opens and scans it, and sets the sample rate only after its checks have passed.
 * readSamples zeroes the parts of a request outside the stream and gives the rest to decodeRange,
 * which decodes rounds of interleaved 16-bit samples and spreads them over the float channels.
 */
#include "qorv/readers/Mpg123MP3Reader.h"

#include "dsp/qdp/VectorOps.h"

#include <mpg123.h>

#include <map>

namespace qorv
{
namespace
{
// Guards streamRegistry and liveReaderCount, for the readers and for the I/O functions.
juce::CriticalSection& registryLock()
{
    static juce::CriticalSection l;
    return l;
}
std::map<int, juce::InputStream*>& streamRegistry()
{
    static std::map<int, juce::InputStream*> m;
    return m;
}
// mpg123_init runs when a reader is made at 0, mpg123_exit when the count returns to 0.
int32_t liveReaderCount = 0;

// The lock covers only the lookup. The pointer stays usable afterwards because a reader closes its
// decoder before it erases its id.
juce::InputStream* lookUp(int id)
{
    const juce::ScopedLock sl(registryLock());
    auto it = streamRegistry().find(id);
    return it != streamRegistry().end() ? it->second : nullptr;
}

// An unknown id or a failed read gives 0 bytes, which the library takes as the end of the stream.
// JUCE reads take an int, hence the limit on count.
ssize_t mpg123ReadCallback(int id, void* buffer, size_t count)
{
    auto* s = lookUp(id);
    if (s == nullptr || buffer == nullptr)
        return 0;
    const auto n = (int) juce::jmin<size_t>(count, (size_t) std::numeric_limits<int>::max());
    return (ssize_t) juce::jmax(0, s->read(buffer, n));
}

// Returns the position actually reached, or -1 for an unknown id, a target before the start, or
// SEEK_END on a stream of unknown length. With a length of 1000, SEEK_END and -128 lead to 872.
off_t mpg123SeekCallback(int id, off_t offset, int whence)
{
    auto* s = lookUp(id);
    if (s == nullptr)
        return -1;
    juce::int64 target;
    switch (whence)
    {
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = offset + s->getPosition(); break;
        case SEEK_END:
        {
            const auto total = s->getTotalLength();
            if (total < 0)
                return -1;
            target = offset + total;
            break;
        }
        default: return -1;
    }
    if (target < 0)
        return -1;
    s->setPosition(target);
    return (off_t) s->getPosition();
}

// The library's errors are -1 and the positive codes; its other negative codes, such as
// MPG123_DONE and MPG123_NEW_FORMAT, are messages and pass here.
bool isFailure(int result) { return result == MPG123_ERR || result > 0; }

// The step between a channel's samples is streamChannels even when fewer channels are used; null
// destinations are skipped. -32768 becomes -1 and 32767 becomes 1.
void deinterleaveBounded(float* const* dest, int used, const int16_t* src, int streamChannels, int frames)
{
    // Same scaling as the vector layer's 16-bit deinterleave: x / 32768 below 0, x / 32767 above.
    for (int c = 0; c < used; ++c)
    {
        float* out = dest[c];
        if (out == nullptr)
            continue;
        const int16_t* in = src + c;
        for (int f = 0; f < frames; ++f, in += streamChannels)
            out[f] = *in < 0 ? (float) *in / 32768.0f : (float) *in / 32767.0f;
    }
}
} // namespace

Mpg123MP3Reader::Mpg123MP3Reader(juce::InputStream* s) : juce::AudioFormatReader(s, formatName), stream(s)
{
    usesFloatingPointData = true;
    bitsPerSample = 16;
    readGranularity = 4096;
    sampleRate = 0;
    numChannels = 0;

    {
        // Choosing and taking the id under one lock keeps two readers from sharing it. With ids 0
        // and 2 taken, the new reader gets 1.
        const juce::ScopedLock sl(registryLock());
        int id = 0;
        while (streamRegistry().count(id) != 0)
            ++id;
        streamId = id;
        streamRegistry()[id] = stream;
        if (liveReaderCount == 0)
        {
            JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
            if (mpg123_init() != MPG123_OK)
                lastDiagnostic = "Mpg123 library initialisation: ";
            JUCE_END_IGNORE_WARNINGS_GCC_LIKE
            juce::Thread::sleep(1);
        }
        ++liveReaderCount;
    }

    int error = MPG123_OK;
    handle = mpg123_new(nullptr, &error);
    if (handle == nullptr)
    {
        lastDiagnostic = juce::String("Mpg123 handle creation: ") + mpg123_plain_strerror(error);
        return;
    }
    // From here a failed step leaves its message and the constructor goes on; the format check
    // below decides. The I/O functions must be replaced before the open, which passes them
    // streamId as their descriptor.
    if (isFailure(mpg123_replace_reader(handle, mpg123ReadCallback, mpg123SeekCallback)))
        diagnose("Mpg123 callbacks replacement: ");
    if (isFailure(mpg123_param(handle, MPG123_VERBOSE, 0, 0.0)))
        diagnose("Mpg123 parameter setting: ");
    // Without gapless decoding the encoder's delay and padding stay in the output, so positions
    // and length count them too.
    if (isFailure(mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0)))
        diagnose("Mpg123 parameter setting: ");
    if (isFailure(mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0)))
        diagnose("Mpg123 parameter setting: ");
    if (isFailure(mpg123_param(handle, MPG123_RESYNC_LIMIT, 8192, 0.0)))
        diagnose("Mpg123 parameter setting: ");
    if (isFailure(mpg123_open_fd(handle, streamId)))
        diagnose("Mpg123 decoder opening: ");
    // Walks the whole stream, so that mpg123_length is exact and not an estimate.
    if (isFailure(mpg123_scan(handle)))
        diagnose("Mpg123 stream scan: ");
    long rate = 0;
    int channels = 0, encoding = 0;
    if (isFailure(mpg123_getformat(handle, &rate, &channels, &encoding)))
        diagnose("Mpg123 stream info retrieving: ");

    const auto length = (juce::int64) mpg123_length(handle);
    // Only 16-bit signed output with a sane shape is decodable here.
    if (rate <= 0 || channels < 1 || channels > maxChannels || encoding != MPG123_ENC_SIGNED_16 || length <= 0)
    {
        if (lastDiagnostic.isEmpty())
            lastDiagnostic = rate <= 0 || length <= 0
                                 ? juce::String("no MP3 audio found")
                                 : "an MP3 stream of a shape not decoded here (" + juce::String(rate) + " Hz, "
                                       + juce::String(channels) + " channels)";
        return;
    }

    const auto seek = mpg123_seek(handle, 0, SEEK_SET);
    if (seek > 0 || seek == MPG123_ERR)
    {
        diagnose("Mpg123 stream seeking :");
        return;
    }
    // Set last: a sample rate above 0 tells the format class that opening succeeded.
    sampleRate = (double) rate;
    numChannels = (unsigned int) channels;
    lengthInSamples = length;
}

Mpg123MP3Reader::~Mpg123MP3Reader()
{
    // Closed while the id is still registered; the stream itself is deleted later, by the base
    // class.
    if (handle != nullptr)
    {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
    qdp::free(decodeBuffer);
    const juce::ScopedLock sl(registryLock());
    streamRegistry().erase(streamId);
    if (--liveReaderCount == 0)
    {
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
        mpg123_exit();
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    }
}

void Mpg123MP3Reader::diagnose(const char* label)
{
    lastDiagnostic = juce::String(label) + (handle != nullptr ? mpg123_strerror(handle) : "");
}

bool Mpg123MP3Reader::readSamples(int* const* destChannels, int numDestChannels, int offset, juce::int64 start,
                                  int numSamples)
{
    if (numSamples <= 0)
        return true;
    // d samples lie before the stream, h after it and l inside. For start -100, 500 samples and a
    // length of 300: d = 100, h = 100, l = 300, read from p = 0.
    int d = 0;
    juce::int64 p = start;
    if (start < 0)
    {
        d = (int) juce::jmin<juce::int64>(numSamples, -start);
        p = 0;
    }
    int h = 0;
    if (start + numSamples > lengthInSamples)
        h = (int) juce::jmin<juce::int64>(numSamples - d, start + numSamples - lengthInSamples);
    const int l = numSamples - d - h;

    clearChannels(destChannels, numDestChannels, offset, d);
    clearChannels(destChannels, numDestChannels, offset + d + l, h);
    if (l <= 0)
        return true;

    // The int buffers receive floats, as usesFloatingPointData announces; each pointer is moved to
    // the first sample inside the stream.
    float* dest[maxChannels] = {};
    const int numDest = juce::jmin(numDestChannels, maxChannels);
    for (int i = 0; i < numDest; ++i)
        dest[i] = destChannels[i] != nullptr ? reinterpret_cast<float*>(destChannels[i]) + offset + d : nullptr;

    const bool ok = decodeRange(dest, numDest, p, l);
    return ok;
}

// Fills l samples from stream position p; c counts those delivered, and each failing exit zeroes
// what follows them.
bool Mpg123MP3Reader::decodeRange(float* const* dest, int numDest, juce::int64 p, int l)
{
    auto zeroFrom = [&](int c) {
        for (int i = 0; i < numDest; ++i)
            if (dest[i] != nullptr && l > c)
                juce::FloatVectorOperations::clear(dest[i] + c, l - c);
    };
    if (handle == nullptr || numChannels < 1 || numChannels > (unsigned) maxChannels)
    {
        zeroFrom(0);
        return false;
    }

    // The decoder can read on without a seek only when the last round left the position known and
    // this request starts there.
    positionKnown = positionKnown && nextPosition == p;
    int c = 0;
    while (c < l)
    {
        const int streamChannels = (int) numChannels;
        // At most 65536 frames x 8 channels x 2 bytes = 1 MiB a round; a request for 150000 frames
        // takes rounds of 65536, 65536 and 18928 when each is delivered in full.
        const int frames = juce::jmin(l - c, maxFramesPerRound);
        const juce::int64 samplesNeeded = (juce::int64) frames * streamChannels;
        if (samplesNeeded > decodeBufferSize)
        {
            // The old samples are not needed, so the buffer is freed before the larger one is
            // allocated. A size of 0 after a failure makes the next request try again.
            qdp::free(decodeBuffer);
            decodeBuffer = qdp::allocate<int16_t>((uint64_t) samplesNeeded);
            decodeBufferSize = decodeBuffer != nullptr ? (int32_t) samplesNeeded : 0;
            if (decodeBuffer == nullptr)
            {
                zeroFrom(c);
                return false;
            }
        }
        const size_t bytes = (size_t) samplesNeeded * 2;

        if (!positionKnown)
        {
            const auto pos = mpg123_seek(handle, (off_t) (p + c), SEEK_SET);
            if (pos < 0 || pos != (off_t) (p + c))
            {
                diagnose("Mpg123 stream seeking :");
                zeroFrom(c);
                return false;
            }
        }

        size_t done = 0;
        const int result = mpg123_read(handle, decodeBuffer, bytes, &done);
        done = juce::jmin(done, bytes);
        bool formatChanged = false;
        bool endAfterThisRound = false;
        bool failed = false;
        if (result == MPG123_DONE || result == MPG123_ERR || result == MPG123_NEED_MORE || result == MPG123_OUT_OF_SYNC
            || result == MPG123_RESYNC_FAIL)
        {
            // The scan promised these samples: the decoder failing to deliver them is a failure.
            diagnose("Mpg123 stream decoding :");
            endAfterThisRound = true;
            failed = result != MPG123_DONE; // the end of the stream only fails when samples are missing
        }
        else if (result == MPG123_NEW_FORMAT)
        {
            long rate = 0;
            int channels = 0, encoding = 0;
            if (isFailure(mpg123_getformat(handle, &rate, &channels, &encoding)))
                diagnose("Mpg123 stream info retrieving: ");
            if (rate > 0)
                sampleRate = (double) rate;
            formatChanged = true;
            if (channels != streamChannels)
            {
                // Frames of this round are still in the old layout; the rest of the request cannot be.
                endAfterThisRound = true;
                if (channels >= 1 && channels <= maxChannels)
                    numChannels = (unsigned) channels;
            }
        }
        else if (result != MPG123_OK)
        {
            diagnose("Mpg123 stream decoding :");
        }
        // Only a round that met a format change lets the next one read on; after the others the
        // loop seeks again.
        positionKnown = formatChanged;

        const int k = (int) (done / ((size_t) streamChannels * 2));
        nextPosition = p + c + k;
        if (k > 0)
        {
            const int used = juce::jmin(numDest, streamChannels, maxChannels);
            float* shifted[maxChannels] = {};
            // The vector routine needs a destination for each stream channel; with one missing,
            // the bounded loop does the work.
            bool allPresent = used == streamChannels;
            for (int i = 0; i < used; ++i)
            {
                shifted[i] = dest[i] != nullptr ? dest[i] + c : nullptr;
                allPresent = allPresent && shifted[i] != nullptr;
            }
            if (allPresent)
            {
                // The loop runs one past the last channel, so the list ends in a null pointer even
                // with 8 channels.
                for (int i = 0; i <= maxChannels; ++i)
                    channelPointers[i] = i < used ? shifted[i] : nullptr;
                qdp::deinterleaveInt16ToFloat(channelPointers, decodeBuffer, streamChannels, (uint64_t) k);
            }
            else
            {
                deinterleaveBounded(shifted, used, decodeBuffer, streamChannels, k);
            }
            for (int i = used; i < numDest; ++i)
                if (dest[i] != nullptr)
                    juce::FloatVectorOperations::clear(dest[i] + c, k);
            c += k;
        }

        // A round that yields nothing would otherwise repeat for ever.
        if (endAfterThisRound || (k == 0 && !formatChanged))
        {
            if (c < l)
                failed = true;
            zeroFrom(c);
            if (failed)
                positionKnown = false;
            return !failed;
        }
    }
    return true;
}
} // namespace qorv
