/*
 * Records incoming audio into take buffers of a fixed length, lets a pad play what has been
 * recorded so far, and writes the finished take as a WAV when a stream was given. arm comes first:
 * it makes three buffers and resets the state, and start or startFromAudioThread then raises the
 * recording flags. processBlock fills one buffer after another but installs nothing itself; it
 * leaves atomic flags that handleAsyncUpdate serves through install and finishTake. installedIndex
 * tells the audio thread which buffer the pad holds, so that it never records over it.
 */
#include "engine/audio/RecordSampleAudioProcessor.h"

#include "engine/audio/AudioBufferReader.h"
#include "engine/audio/BeatClock.h"
#include "engine/audio/BeatLengthIndex.h"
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
    // The holder is the first base, so take is set before AudioBufferReader is given *take, and is
    // released only after that reader is destroyed. The parameter has been moved from by then, so
    // *take has to name the member.
    SampleTakeReader(std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate)
        : SampleTakeHolder { std::move(buffer) }, AudioBufferReader(*take, rate)
    {
    }
};
} // namespace

RecordSampleAudioProcessor::RecordSampleAudioProcessor() : qorv::QorvAudioProcessor("SampleRecord", 1, 2)
{
    parameters.add({ "Recording", 0.0f });
}

RecordSampleAudioProcessor::~RecordSampleAudioProcessor()
{
    // The writer was given this object as its callback's user data, so it is released here, while
    // the members that callback touches still exist.
    cancelPendingUpdate();
    writer.reset();
}

const juce::CriticalSection& RecordSampleAudioProcessor::audioLock() const
{
    // Every place that swaps buffers or indices between blocks locks through here. Without a
    // session the processor falls back on its own lock.
    auto* session = Session::getInstance();
    return session != nullptr ? session->getAudioLock() : lockWithoutSession;
}

void RecordSampleAudioProcessor::prepareToPlay(double rate, int maximumBlockSize)
{
    sampleRate = rate;
    // At least 1, because arm divides by it.
    blockSize = std::max(1, maximumBlockSize);
}

// Takes ownership of output, which may be null: the take is then played but not written. When
// loaded media is overdubbed, the media's own beat count replaces beats, so that the passes line
// up with it.
void RecordSampleAudioProcessor::arm(PadAudioProcessor& target, juce::OutputStream* output, int beats, bool overdubbing,
                                     bool drum)
{
    std::unique_ptr<juce::OutputStream> newStream(output);
    juce::File newFile;
    // Only a file stream has a file to report; otherwise takeFile stays empty and no pad is told
    // of the recording at the end.
    if (auto* file = dynamic_cast<juce::FileOutputStream*>(output))
        newFile = file->getFile();
    auto* media = target.getMediaSource();
    if (media != nullptr && overdubbing)
        beats = target.getLoadedBeats();
    auto* session = Session::getInstance();
    const double tempo = session != nullptr
                             ? session->getBeatClock().getBpm(0)
                             : (target.getBeatClock() != nullptr ? target.getBeatClock()->getBpm(0) : 120.0);
    const int byBeats = (int) (beats * 60.0 / tempo * sampleRate);
    const int byTime = (int) (sampleRate * maxTakeMs / 1000.0);
    // Rounded up to whole blocks. Four beats at 120 BPM and 44100 Hz are 88200 samples; with
    // blocks of 512 that becomes 173 blocks, 88576 samples, unless the time limit is shorter.
    const int length = (std::min(byBeats, byTime) + blockSize - 1) / blockSize * blockSize;

    // The slow part runs before the audio lock: the take buffers are made and, when the pad's own
    // media is overdubbed, the first pass layers on that media, read into the first buffer at the
    // same positions (as many samples as it has). The pad may go on playing it meanwhile: the
    // reader serialises its reads itself.
    TakeBuffer fresh[3];
    for (auto& take : fresh)
    {
        take = std::make_shared<juce::AudioBuffer<float>>(2, length);
        take->clear();
    }
    const bool layersOnMedia = overdubbing && media != nullptr;
    bool mediaRead = false;
    if (layersOnMedia)
        if (auto* reader = media->getReader())
        {
            const auto available = (int) std::min<juce::int64>(reader->lengthInSamples, length);
            reader->read(fresh[0].get(), 0, available, 0, true, true);
            mediaRead = true;
        }

    // Installed in one go, between two blocks; what it replaces is freed after the lock.
    TakeBuffer oldFinished;
    {
        const juce::ScopedLock blockOut(audioLock());
        pad = &target;
        stream.swap(newStream);
        takeFile = newFile;
        overdub = overdubbing;
        drumPad = drum;
        writePosition = 0;
        // Kept for install, so the take is described to the pad at the tempo its length was
        // computed from, even if the clock changes meanwhile.
        armTempo = tempo;
        takeLength = length;
        for (int i = 0; i < 3; ++i)
            takes[i].swap(fresh[i]);
        // Recording begins in buffer 1, since buffer 0 is either the copy of the media to layer on
        // or the silence the pad plays during the first pass.
        recordIndex = 1;
        installedIndex.store(-1);
        passToInstall.store(-1);
        // -1 means there is no layer: record then copies the input instead of adding it to an
        // earlier pass.
        previousPass = mediaRead ? 0 : -1;
        firstBlock = true;
        wasRecording = false;
        finishPending.store(false);
        startPending.store(false);
        lengthInBeats = beats;
        overdubsExistingMedia = layersOnMedia;
        // Read before looping is switched off below; install puts it back once recording has
        // ended.
        savedLooping = target.isLooping();
        oldFinished.swap(finished);
    }
    target.setLooping(false);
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
    const juce::ScopedLock blockOut(audioLock());
    install(takes[0]);
    installedIndex.store(0);
}

void RecordSampleAudioProcessor::startFromAudioThread() noexcept
{
    if (pad == nullptr)
        return;
    pad->setRecording();
    setParameter(0, 1.0f);
    // Marked before the install has happened, so a pass that ends before the message thread gets
    // there still keeps off buffer 0.
    if (!overdubsExistingMedia)
        installedIndex.store(0, std::memory_order_release); // the first buffer is the pad's from now on
    startPending.store(true, std::memory_order_release);
    relay.request();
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
    {
        // The audio thread reads these between its blocks.
        const juce::ScopedLock blockOut(audioLock());
        // Cleared together with the flags; otherwise the next block would take this for a normal
        // end and post finishPending.
        wasRecording = false;
        stopIfRecording();
        finishPending.store(false);
        startPending.store(false);
        passToInstall.store(-1);
        pad = nullptr;
    }
    if (writer != nullptr)
        writer->cancelWriting();
    // The writer reads from the buffer that finished holds, so it goes first.
    writer.reset();
    stream.reset();
    finished.reset();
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
        // A mono block feeds both channels of the take from its single channel.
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
            // This must follow the recording loop, which still needs the input that is overwritten
            // here. Without a layer the block falls silent.
            if (layer != nullptr)
                block.copyFrom(c, offset, *layer, std::min(c, 1), writePosition, count);
            else
                block.clear(c, offset, count);
        }
    // Moved last, because the input and the layer above are both addressed by the old position.
    writePosition += count;
}

void RecordSampleAudioProcessor::processBlock(juce::AudioBuffer<float>& block, juce::MidiBuffer&)
{
    const bool recording = isRecording();
    if (!recording || pad == nullptr || takeLength <= 0)
    {
        if (wasRecording)
        {
            // Posted once, by the first block that finds recording off after one that recorded;
            // from then on the take is no longer written here.
            finishPending.store(true, std::memory_order_release);
            relay.request();
        }
        wasRecording = false;
        return;
    }
    if (firstBlock)
    {
        firstBlock = false;
        const int repeat = beatLengthIndex(lengthInBeats, -1);
        // A beat count without a repeat index leaves the pad's setting alone. Index 7, for
        // example, is stored as 0.7.
        if (repeat >= 0)
            pad->setParameterValue(PadAudioProcessor::repeatFreqParameter,
                                   PadAudioProcessor::repeatFrequencyIndexToNormal(repeat), false);
    }
    const int n = block.getNumSamples();
    // What still fits in this pass. A take of 1024 samples in blocks of 512 is full after two
    // blocks; the third gets d = 0, closes the pass and, when overdubbing, records all its 512
    // samples at the start of the next buffer.
    const int d = std::min(n, takeLength - writePosition);
    if (d < n)
    {
        record(block, 0, d);
        previousPass = recordIndex;
        // A late message thread finds only the newest pass here, since an index not yet taken is
        // overwritten.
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
            // Three buffers leave at least one free. With 1 just filled and 0 playing, this gives
            // 2; if 0 is still playing when 2 is full, it gives 1 again, whose request has already
            // been replaced by 2.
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
    // Also set when the take has just ended in this block, so that the next block posts the
    // finish.
    wasRecording = true;
}

// Puts a take on the pad as new media. Called with the audio lock held. The media's reader shares
// ownership of the buffer, so the pad can go on playing it after arm has replaced takes.
void RecordSampleAudioProcessor::install(const TakeBuffer& take)
{
    if (pad == nullptr || take == nullptr)
        return;
    const bool recording = isRecording();
    // During recording the pad plays in whatever mode it has; a finished take starts only in loop
    // mode and is otherwise loaded, stopped and rewound.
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
    // Passes installed in mid-take leave looping off, as arm set it.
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
        // The buffer may be a reused one whose tail holds an older pass, so the tail comes from
        // the pass being layered on. Before any pass is complete and with no media copied, buffer
        // 0 is silent and gives silence.
        const int from = previousPass >= 0 ? previousPass : 0;
        for (int c = 0; c < 2; ++c)
            take.copyFrom(c, writePosition, *takes[from], c, writePosition, takeLength - writePosition);
    }
    finished = takes[recordIndex];
    {
        const juce::ScopedLock blockOut(audioLock());
        install(finished);
        installedIndex.store(recordIndex);
    }
    if (stream == nullptr)
    {
        pad = nullptr;
        return;
    }
    // This reader does not keep the buffer alive; finished does so while the writer works.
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
    // The writer is still inside this call, so it is not deleted here; handleAsyncUpdate does
    // that.
    self->writeDone.store(true, std::memory_order_release);
    self->relay.request();
}

void RecordSampleAudioProcessor::handleAsyncUpdate()
{
    auto* session = Session::getInstance();
    // Served before passToInstall: if the first pass is already full, the silent buffer goes in
    // first and the pass then replaces it.
    if (startPending.exchange(false, std::memory_order_acq_rel) && pad != nullptr)
    {
        if (session != nullptr)
            session->startClockIfStopped();
        if (!overdubsExistingMedia)
        {
            const juce::ScopedLock blockOut(audioLock());
            install(takes[0]);
        }
    }
    {
        const juce::ScopedLock blockOut(audioLock());
        // Taken under the lock that also covers the installedIndex update, so the audio thread
        // cannot choose its next buffer in between. A pass posted as recording ended is dropped,
        // because finishTake installs that buffer itself.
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
