#include "engine/audio/RecordSampleAudioProcessor.h"

#include "engine/audio/AudioBufferReader.h"
#include "engine/audio/BeatClock.h"
#include "engine/audio/PadAudioProcessor.h"
#include "engine/session/Pad.h"
#include "engine/session/Session.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/readers/SampleMemoryReadWriter.h"
#include "qorv/sources/MediaSource.h"

#include <algorithm>

namespace tarvelion_engine
{
namespace
{
// A reader over a take buffer that keeps the buffer alive as long as the reader (and so the pad's
// media source over it) exists.
struct SampleTakeHolder
{
    std::shared_ptr<juce::AudioBuffer<float>> take;
};

class SampleTakeReader : private SampleTakeHolder, public AudioBufferReader
{
public:
    SampleTakeReader(std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate)
        : SampleTakeHolder { std::move(buffer) }, AudioBufferReader(*take, rate)
    {
    }
};

// The repeat index of a take of 1, 2, 4, 8 or 16 beats; -1 for other lengths.
int sampleTakeRepeatIndex(int beats)
{
    switch (beats)
    {
        case 1: return 5;
        case 2: return 6;
        case 4: return 7;
        case 8: return 8;
        case 16: return 9;
        default: return -1;
    }
}
} // namespace

RecordSampleAudioProcessor::RecordSampleAudioProcessor() : qorv::QorvAudioProcessor("SampleRecord", 1, 2)
{
    parameters.add({ "Recording", 0.0f });
}

RecordSampleAudioProcessor::~RecordSampleAudioProcessor()
{
    cancelPendingUpdate();
    writer.reset();
}

void RecordSampleAudioProcessor::prepareToPlay(double rate, int maximumBlockSize)
{
    sampleRate = rate;
    blockSize = std::max(1, maximumBlockSize);
}

void RecordSampleAudioProcessor::arm(PadAudioProcessor& target, juce::OutputStream* output, int beats, bool overdubbing,
                                     bool drum)
{
    pad = &target;
    stream.reset(output);
    takeFile = juce::File();
    if (auto* file = dynamic_cast<juce::FileOutputStream*>(output))
        takeFile = file->getFile();
    overdub = overdubbing;
    drumPad = drum;
    if (target.getMediaSource() != nullptr && overdub)
        beats = target.getLoadedBeats();
    writePosition = 0;
    auto* session = Session::getInstance();
    armTempo = session != nullptr ? session->getBeatClock().getBpm(0)
                                  : (target.getBeatClock() != nullptr ? target.getBeatClock()->getBpm(0) : 120.0);
    const int byBeats = (int) (beats * 60.0 / armTempo * sampleRate);
    const int byTime = (int) (sampleRate * maxTakeMs / 1000.0);
    takeLength = (std::min(byBeats, byTime) + blockSize - 1) / blockSize * blockSize;
    for (auto& take : takes)
    {
        take = std::make_shared<juce::AudioBuffer<float>>(2, takeLength);
        take->clear();
    }
    recordIndex = 1;
    installedIndex.store(-1);
    passToInstall.store(-1);
    previousPass = -1;
    firstBlock = true;
    wasRecording = false;
    finishPending.store(false);
    lengthInBeats = beats;
    // Overdubbing the pad's own media: the first pass layers on that media, read into the first
    // buffer at the same positions (as many samples as it has). The pad keeps playing it meanwhile,
    // so the read holds the audio thread out.
    overdubsExistingMedia = overdub && target.getMediaSource() != nullptr;
    if (overdubsExistingMedia)
        if (auto* reader = target.getMediaSource()->getReader())
        {
            const juce::CriticalSection noSession;
            const juce::ScopedLock blockOut(session != nullptr ? session->getAudioLock() : noSession);
            const auto available = (int) std::min<juce::int64>(reader->lengthInSamples, takeLength);
            reader->read(takes[0].get(), 0, available, 0, true, true);
            previousPass = 0;
        }
    savedLooping = target.isLooping();
    target.setLooping(false);
    finished.reset();
}

void RecordSampleAudioProcessor::start()
{
    if (pad == nullptr)
        return;
    pad->setRecording();
    setParameter(0, 1.0f);
    if (auto* session = Session::getInstance())
        session->startClockIfStopped();
    if (overdubsExistingMedia)
        return; // the pad plays its media until the first pass is installed
    // The pad plays the empty first buffer while the take fills.
    const juce::CriticalSection noSession;
    auto* session = Session::getInstance();
    const juce::ScopedLock blockOut(session != nullptr ? session->getAudioLock() : noSession);
    install(takes[0]);
    installedIndex.store(0);
}

void RecordSampleAudioProcessor::stopRecordingFlags()
{
    if (pad != nullptr)
        pad->clearRecording();
    setParameter(0, 0.0f);
}

void RecordSampleAudioProcessor::stopIfRecording()
{
    if (isRecording())
        stopRecordingFlags();
}

void RecordSampleAudioProcessor::cancel()
{
    wasRecording = false;
    stopIfRecording();
    finishPending.store(false);
    passToInstall.store(-1);
    if (writer != nullptr)
        writer->cancelWriting();
    writer.reset();
    stream.reset();
    finished.reset();
    pad = nullptr;
}

void RecordSampleAudioProcessor::record(juce::AudioBuffer<float>& block, int offset, int count)
{
    if (count <= 0)
        return;
    auto& into = *takes[recordIndex];
    const auto* layer = previousPass >= 0 ? takes[previousPass].get() : nullptr;
    for (int c = 0; c < 2; ++c)
    {
        float* dest = into.getWritePointer(c, writePosition);
        const float* input = block.getReadPointer(std::min(c, block.getNumChannels() - 1), offset);
        if (layer != nullptr)
            juce::FloatVectorOperations::add(dest, layer->getReadPointer(c, writePosition), input, count);
        else
            juce::FloatVectorOperations::copy(dest, input, count);
    }
    // Mode 2: the block carries on with what the pad plays (the previous pass), not the input.
    if (recordMode.load() == 2)
        for (int c = 0; c < block.getNumChannels(); ++c)
        {
            if (layer != nullptr)
                block.copyFrom(c, offset, *layer, std::min(c, 1), writePosition, count);
            else
                block.clear(c, offset, count);
        }
    writePosition += count;
}

void RecordSampleAudioProcessor::processBlock(juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    const bool recording = isRecording();
    if (!recording || pad == nullptr || takeLength <= 0)
    {
        if (wasRecording)
        {
            finishPending.store(true, std::memory_order_release);
            relay.request();
        }
        wasRecording = false;
        return;
    }
    if (firstBlock)
    {
        firstBlock = false;
        const int repeat = sampleTakeRepeatIndex(lengthInBeats);
        if (repeat >= 0)
            pad->setParameterValue(PadAudioProcessor::repeatFreqParameter,
                                   PadAudioProcessor::repeatFrequencyIndexToNormal(repeat), false);
    }
    const int n = block.getNumSamples();
    const int d = std::min(n, takeLength - writePosition);
    if (d < n)
    {
        record(block, 0, d);
        previousPass = recordIndex;
        passToInstall.store(recordIndex, std::memory_order_release);
        relay.request();
        if (!overdub)
        {
            stopRecordingFlags();
        }
        else
        {
            // Next pass: a buffer that is neither the one just filled nor the one the pad plays.
            const int playing = installedIndex.load(std::memory_order_acquire);
            int next = 0;
            while (next == recordIndex || next == playing)
                ++next;
            recordIndex = next;
            writePosition = 0;
            record(block, d, n - d);
        }
    }
    else
    {
        record(block, 0, d);
    }
    wasRecording = true;
}

void RecordSampleAudioProcessor::install(const TakeBuffer& take)
{
    if (pad == nullptr || take == nullptr)
        return;
    const bool recording = isRecording();
    const bool starts = pad->getPlayMode() == PadAudioProcessor::loopMode || recording;
    if (starts)
    {
        if (auto* session = Session::getInstance())
            session->startClockIfStopped();
        pad->setStartWhenLoaded();
        pad->start(true);
    }
    auto* media = new qorv::MediaSource(
        new qorv::ExtendedAudioFormatReader(new SampleTakeReader(take, sampleRate), true, true, false));
    pad->setSource(media, true, lengthInBeats, armTempo);
    if (starts)
    {
        if (pad->isSyncedStart())
            pad->resetPhaseAnchor();
    }
    else
    {
        pad->stop(true);
    }
    if (!recording)
        pad->setLooping(savedLooping);
}

void RecordSampleAudioProcessor::finishTake()
{
    // The audio thread has stopped writing: the take is completed from the last pass where it was
    // cut short, installed, and written.
    auto& take = *takes[recordIndex];
    if (writePosition < takeLength)
    {
        const int from = previousPass >= 0 ? previousPass : 0;
        for (int c = 0; c < 2; ++c)
            take.copyFrom(c, writePosition, *takes[from], c, writePosition, takeLength - writePosition);
    }
    finished = takes[recordIndex];
    install(finished);
    installedIndex.store(recordIndex);
    if (stream == nullptr)
    {
        pad = nullptr;
        return;
    }
    auto memory = std::make_unique<qorv::SampleMemoryReadWriterFromReader>(new AudioBufferReader(*finished, sampleRate),
                                                                           0, takeLength, 0, sampleRate);
    if (memory->startWriting(stream.get(), "wav", 2, 16, &RecordSampleAudioProcessor::writeFinished, sampleRate, this))
    {
        stream.release(); // the writer owns it now
        writer = std::move(memory);
    }
    else
    {
        stream.reset();
        pad = nullptr;
    }
}

void RecordSampleAudioProcessor::writeFinished(void* userData, qorv::SampleMemoryReadWriter*, const juce::String&)
{
    auto* self = static_cast<RecordSampleAudioProcessor*>(userData);
    self->writeDone.store(true, std::memory_order_release);
    self->relay.request();
}

void RecordSampleAudioProcessor::handleAsyncUpdate()
{
    auto* session = Session::getInstance();
    const juce::CriticalSection noSession;
    {
        const juce::ScopedLock blockOut(session != nullptr ? session->getAudioLock() : noSession);
        const int pass = passToInstall.exchange(-1, std::memory_order_acq_rel);
        if (pass >= 0 && isRecording())
        {
            install(takes[pass]);
            installedIndex.store(pass, std::memory_order_release);
        }
    }
    if (finishPending.exchange(false, std::memory_order_acq_rel))
        finishTake();
    if (writeDone.exchange(false, std::memory_order_acq_rel))
    {
        writer.reset();
        auto* target = session != nullptr ? session->getFocusedPad(drumPad ? 1 : 0) : nullptr;
        if (target != nullptr && takeFile != juce::File())
            target->takeRecording(takeFile);
        pad = nullptr;
    }
}
} // namespace tarvelion_engine
