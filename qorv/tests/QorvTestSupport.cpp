/*
 * Implements the helpers shared by these tests and registers the objects that live for a whole
 * test run. Registration happens while static objects are initialised; the registered steps then
 * run at the start and end of the run. The helpers wrap the message loop, count threads, run
 * commands and write WAV files, and RampReader generates predictable audio without a file.
 */
#include "qorv/tests/QorvTestSupport.h"
#include "tests/MessageLoop.h"
#include "tests/TestEnvironment.h"

#include "dsp/qdp/Library.h"
#include "dsp/tests/DspTestSupport.h"
#include "qorv/readers/CachedMemoryPool.h"
#include "qorv/readers/SharedWorkerThreads.h"
#include "qorv/sources/MediaFormatTrasher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace qorv::test
{
namespace
{
// The whole run shares one message manager and the signal library, made and ended in the
// program's order (engine/program/ProcessWideObjects.h): after the last test the shared worker
// threads go first, then the pools, then the JUCE initialiser, and the library last.
std::optional<juce::ScopedJuceInitialiser_GUI> runWideJuce;

// Only stores the steps; nothing is created until the run starts. The pool and the trasher are
// created after the JUCE initialiser and so must be gone before it is reset.
bool addRunWideObjects()
{
    using namespace tarvelion::test;
    atStartOfRun([] {
        qdp::initialise();
        runWideJuce.emplace();
        CachedMemoryPool::getInstance();
        MediaFormatTrasher::getInstance();
    });
    // A stage ends its objects in the reverse order of their steps: the threads and pools before
    // the initialiser.
    atEndOfRun(EndStage::objects, [] { runWideJuce.reset(); });
    atEndOfRun(EndStage::objects, [] {
        endSharedWorkerThreads();
        CachedMemoryPool::deleteInstance();
        MediaFormatTrasher::deleteInstance();
    });
    return dsptest::releaseLibraryAfterTheRun();
}

// Initialising this constant is what makes the registration happen before any test starts. Its
// value is not read, hence the attribute.
[[maybe_unused]] const bool environment = addRunWideObjects();
} // namespace

bool pumpUntil(const std::function<bool()>& pred, int timeoutMs, const char* file, int line)
{
    return tarvelion::test::pumpUntil(pred, timeoutMs, file, line);
}

void pump(int ms) { tarvelion::test::pump(ms); }

// Linux lists each thread of the process as a directory here. The comm file ends in a newline,
// which trim removes, and the kernel cuts names to 15 characters, so a longer name would match
// nothing.
int countThreadsNamed(const juce::String& name)
{
    int count = 0;
    for (const auto& dir : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
        if (dir.getChildFile("comm").loadFileAsString().trim() == name)
            ++count;
    return count;
}

bool runCommand(const juce::StringArray& args, juce::String* output)
{
    juce::ChildProcess p;
    if (!p.start(args))
        return false;
    // Output is read to its end before waiting, because a child that fills its pipe blocks until
    // someone drains it. If the command cannot start, the caller's string is left untouched.
    auto text = p.readAllProcessOutput();
    p.waitForProcessToFinish(60000);
    if (output != nullptr)
        *output = text;
    return p.getExitCode() == 0;
}

bool writeWav(const juce::File& file, int channels, double rate, int numSamples,
              const std::function<float(int, int)>& value, int bits)
{
    // A JUCE file output stream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    auto* out = file.createOutputStream().release();
    if (out == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(out, rate, (unsigned) channels, bits, {}, 0));
    if (writer == nullptr)
    {
        // The writer takes over the stream only when it is created successfully; on failure the
        // stream still belongs to this function.
        delete out;
        return false;
    }
    juce::AudioBuffer<float> buffer(channels, numSamples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(c, i, value(c, i));
    return writer->writeFromAudioSampleBuffer(buffer, 0, numSamples);
}

// There is no input stream, since samples are computed on request. The floating point flag tells
// callers that the int pointers they pass will receive floats.
RampReader::RampReader(int channels, juce::int64 length, double rate) : juce::AudioFormatReader(nullptr, "Ramp")
{
    numChannels = (unsigned) channels;
    lengthInSamples = length;
    sampleRate = rate;
    bitsPerSample = 32;
    usesFloatingPointData = true;
}

// Lets a test see that an owner deleted the reader. The flag must outlive the reader.
RampReader::~RampReader()
{
    if (deletedFlag != nullptr)
        *deletedFlag = true;
}

// A ramp that repeats every 1000 samples, from -0.45 at index 0 to 0.4491 at index 999. Channels
// other than 0 are inverted and halved, so index 0 gives 0.225 there.
float RampReader::valueAt(int channel, juce::int64 index)
{
    return (float) ((index % 1000) * 0.0009 - 0.45) * (channel == 0 ? 1.0f : -0.5f);
}

// Writes each requested sample, using 0 outside the stream, for channels the reader lacks and
// while failing. Starting at -2 with four samples gives two zeros, then the values of indices 0
// and 1. A failing read is still counted and still overwrites the destination.
bool RampReader::readSamples(int* const* destChannels, int numDestChannels, int offset, juce::int64 start,
                             int numSamples)
{
    ++reads;
    for (int c = 0; c < numDestChannels; ++c)
    {
        // JUCE callers may pass null for a channel they do not want.
        if (destChannels[c] == nullptr)
            continue;
        auto* out = reinterpret_cast<float*>(destChannels[c]) + offset;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto p = start + i;
            out[i] = (!failing && c < (int) numChannels && p >= 0 && p < lengthInSamples) ? valueAt(c, p) : 0.0f;
        }
    }
    return !failing;
}
} // namespace qorv::test
