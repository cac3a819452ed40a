/*
 * Makes test media with the ffmpeg command, decodes them with it for reference, and measures how
 * far a JUCE reader's output is from that reference. The files live in a scratch folder of this
 * process, and commands go through runCommand. Two static initialisers register the clean-up for
 * the end of the run: one deletes the folder, the other the recorder.
 */
#include "media/tests/MediaTestSupport.h"

#include "media/recorder/Recorder.h"
#include "tests/TestEnvironment.h"

#include <cmath>
#include <unistd.h>

namespace media::test
{
namespace
{
// The lambda builds the path itself, because scratchFolder() would create the folder again. The
// two expressions have to stay the same, or the folder is left behind.
const bool supportRemovesScratch = tarvelion::test::atEndOfRun(tarvelion::test::EndStage::objects, [] {
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("tarvelion-media-tests-" + juce::String(static_cast<int>(getpid())));
    folder.deleteRecursively();
});
// The session recorder a test left (every session's recorder controls make it), before the pools
// and the JUCE initialiser. End steps run latest added first, and the order of static initialisers
// across files is the linker's: added at the start of the run, this one comes after every file's.
const bool supportEndsRecorder = tarvelion::test::atStartOfRun(
    [] { tarvelion::test::atEndOfRun(tarvelion::test::EndStage::objects, [] { qorv::Recorder::deleteInstance(); }); });
} // namespace

juce::File scratchFolder()
{
    // Uses the two constants, which exist only for the effect of their initialisers.
    juce::ignoreUnused(supportRemovesScratch, supportEndsRecorder);
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("tarvelion-media-tests-" + juce::String(static_cast<int>(getpid())));
    folder.createDirectory();
    return folder;
}

bool runCommand(const juce::StringArray& args, juce::MemoryBlock* output)
{
    juce::ChildProcess process;
    if (!process.start(args, output != nullptr ? juce::ChildProcess::wantStdOut : 0))
        return false;
    if (output != nullptr)
    {
        output->reset();
        char buffer[65536];
        for (;;)
        {
            // The output is read to its end before the wait: a child whose pipe is full would
            // block and never exit.
            const int got = process.readProcessOutput(buffer, sizeof(buffer));
            if (got <= 0)
                break;
            output->append(buffer, static_cast<size_t>(got));
        }
    }
    process.waitForProcessToFinish(60000);
    return process.getExitCode() == 0;
}

juce::File makeLavfiFixture(const juce::String& fileName, const juce::String& source,
                            const juce::StringArray& arguments)
{
    const auto file = scratchFolder().getChildFile(fileName);
    // The name alone decides, and source and arguments are not compared, so one file name must go
    // with one recipe throughout the binary.
    if (file.existsAsFile())
        return file;
    juce::StringArray args { "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source };
    // The extra arguments come after the first input, so they can set output options or add
    // another input.
    args.addArray(arguments);
    args.add(file.getFullPathName());
    if (!runCommand(args))
    {
        // Without this, a half-written file would pass for a finished fixture at the next call.
        file.deleteFile();
        return {};
    }
    return file;
}

std::vector<int16_t> decodeWithFfmpeg(const juce::File& file)
{
    juce::MemoryBlock block;
    if (!runCommand({ "ffmpeg", "-nostdin", "-loglevel", "error", "-i", file.getFullPathName(), "-f", "s16le", "-ac",
                      "2", "-" },
                    &block))
        return {};
    // Two bytes make a sample. The copy below takes the s16le bytes as they are, which fits a
    // little-endian machine.
    std::vector<int16_t> samples(block.getSize() / 2);
    std::memcpy(samples.data(), block.getData(), samples.size() * 2);
    return samples;
}

bool readFrames(juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, juce::int64 start, int count,
                int offset)
{
    // readSamples takes int pointers even for float data. Nothing is converted here, so the buffer
    // holds true floats only for a reader that delivers floating point.
    return reader.readSamples(reinterpret_cast<int* const*>(buffer.getArrayOfWritePointers()), buffer.getNumChannels(),
                              offset, start, count);
}

int largestDifference(const juce::AudioBuffer<float>& read, const std::vector<int16_t>& reference, juce::int64 first)
{
    int largest = 0;
    for (int i = 0; i < read.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
        {
            // Frame 103, second channel, is at 103 * 2 + 1 = 207. A negative frame turns into a
            // huge unsigned index, so it fails the check below just like one past the end, and
            // silence is expected there.
            const auto index = static_cast<size_t>((first + i) * 2 + c);
            const int expected = index < reference.size() ? reference[index] : 0;
            // A mono buffer has its one channel compared with both channels of the reference.
            const float x = read.getSample(juce::jmin(c, read.getNumChannels() - 1), i);
            // -0.5 becomes -16384; 0.5 gives 16383.5, which rounds to 16384.
            const int got = static_cast<int>(std::lround(x < 0.0f ? x * 32768.0f : x * 32767.0f));
            largest = juce::jmax(largest, std::abs(got - expected));
        }
    return largest;
}
} // namespace media::test
