#include "media/transcode/Job.h"

#include "media/transcode/VideoFormat.h"

namespace transcode
{
namespace
{
constexpr size_t jobOutputBufferBytes = 32768;

/** The wanted value when the list holds it, else the list's last entry; 0 for an empty list. */
int jobChooseFromList(const juce::Array<int>& possible, int wanted)
{
    if (possible.contains(wanted))
        return wanted;
    return possible.isEmpty() ? 0 : possible.getLast();
}
} // namespace

Job::Job(const juce::String& input, const juce::String& audioOutput, const juce::String& finalOutput,
         juce::AudioFormat& inFormat, juce::AudioFormat& outFormat, VideoFormat* video)
    : inputPath(input), audioOutputPath(audioOutput), finalPath(finalOutput), inputFormat(inFormat),
      outputAudioFormat(outFormat), videoFormat(video)
{
}

Job::~Job()
{
    close();
    // The temporary audio of a video job never outlives the job, whether it ran or not.
    if (videoFormat != nullptr)
        juce::File(audioOutputPath).deleteFile();
}

bool Job::open()
{
    close();
    auto input = std::make_unique<juce::FileInputStream>(juce::File(inputPath));
    if (!input->openedOk())
        return false;

    auto output = std::make_unique<juce::FileOutputStream>(juce::File(audioOutputPath), jobOutputBufferBytes);
    // A file output stream appends to what is there; the output starts empty instead.
    if (!output->openedOk() || !output->setPosition(0) || output->truncate().failed())
        return false;

    std::unique_ptr<juce::AudioFormatReader> newReader(inputFormat.createReaderFor(input.release(), true));
    if (newReader == nullptr)
        return false;

    const int bits = jobChooseFromList(outputAudioFormat.getPossibleBitDepths(), (int) newReader->bitsPerSample);
    const int rate =
        jobChooseFromList(outputAudioFormat.getPossibleSampleRates(), juce::roundToInt(newReader->sampleRate));
    auto channels = (int) newReader->numChannels;
    if (outputAudioFormat.canDoStereo())
        channels = juce::jmin(channels, 2);
    else if (outputAudioFormat.canDoMono() && channels >= 2)
        channels = 1;
    const int quality = outputAudioFormat.getQualityOptions().size() / 2;

    std::unique_ptr<juce::AudioFormatWriter> newWriter(
        outputAudioFormat.createWriterFor(output.get(), rate, (unsigned int) channels, bits, {}, quality));
    if (newWriter == nullptr)
        return false; // the output stream is still ours here and goes with `output`
    output.release(); // the writer owns it now

    reader = std::move(newReader);
    writer = std::move(newWriter);
    return true;
}

bool Job::run(ProgressCallback callback, void* userData)
{
    samplesWritten = 0;
    if (!open())
        return false;

    progressCallback = callback;
    progressUserData = userData;
    const auto length = reader->lengthInSamples;
    while (samplesWritten < length)
    {
        const auto block = (int) juce::jmin((juce::int64) blockSize, length - samplesWritten);
        if (!writer->writeFromAudioReader(*reader, samplesWritten, block))
            break;
        samplesWritten += block;
        if (samplesWritten >= length)
            break;
        if (progressCallback != nullptr && !progressCallback(progressUserData, samplesWritten, length))
            break;
    }
    progressCallback = nullptr;
    progressUserData = nullptr;
    close();

    bool complete = samplesWritten >= length;
    if (videoFormat != nullptr)
    {
        // A video that could not be built is a failed job, however much audio was written.
        const bool muxed = videoFormat->mux(juce::File(audioOutputPath), juce::File(finalPath));
        complete = complete && muxed;
        juce::File(audioOutputPath).deleteFile();
    }
    return complete;
}

void Job::close()
{
    writer.reset(); // finishes the file
    reader.reset();
}
} // namespace transcode
