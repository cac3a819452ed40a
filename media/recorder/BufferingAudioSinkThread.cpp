/*
 * Carries audio from the device callback to a thread of its own through a ring of frames. The
 * audio side copies the selected channels in; the sink thread polls, reads blocks of a fixed size
 * and hands them to processBlock. Besides the ring they share one atomic word, the layout, with a
 * frame count and a channel count, and each side keeps its own running total of frames. A new
 * selection or a prepare only moves the boundary in that word, and the sink thread then discards
 * the older frames itself. The thread has to be stopped with stopAndDrain before the subclass is
 * gone.
 */
#include "media/recorder/BufferingAudioSinkThread.h"

#include "qorv/readers/ReaderSupport.h"

namespace rec
{
// --- AudioSink ----------------------------------------------------------------------------------

void AudioSink::audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const*, int,
                                                 int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // A view over the device's channels: no copy, and no allocation for up to 32 channels.
    const juce::AudioBuffer<float> view(const_cast<float* const*>(inputs), juce::jmin(numInputs, 32), numSamples);
    pushBlock(view);
}

void AudioSink::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    // prepare is virtual, so a buffering sink also requests its reset here. Without a device,
    // active stays as it was.
    if (device != nullptr)
        prepare(device->getDefaultBufferSize(), device->getCurrentSampleRate());
}

void AudioSink::audioDeviceStopped() { active.store(false, std::memory_order_release); }

void AudioSink::prepare(int, double) { active.store(true, std::memory_order_release); }

// --- AudioFifo ----------------------------------------------------------------------------------

AudioFifo::AudioFifo(int numChannels, int size) : fifo(size + 2), storage(juce::jmax(1, numChannels), size + 2)
{
    // AbstractFifo keeps one slot free to tell full from empty, hence the two extra: a size of
    // 4096 gives 4098 slots and room for 4097 frames.
    storage.clear();
}

bool AudioFifo::write(const float* const* channels, int numChannels, int n) noexcept
{
    if (n <= 0)
        return true;
    // Only the producer shrinks the free space, so the room found here is still there for the
    // write below.
    if (fifo.getFreeSpace() < n)
        return false;
    // The range splits where the ring wraps: 512 frames from slot 4090 of 4098 become 8 at the end
    // and 504 from slot 0. The frames become visible to the consumer when scope is destroyed,
    // after the copying.
    const auto scope = fifo.write(n);
    // Storage channels past these keep old samples, so a reader must ask for no more channels than
    // were written.
    const int used = juce::jmin(numChannels, storage.getNumChannels());
    for (int ch = 0; ch < used; ++ch)
    {
        const float* source = channels[ch];
        float* dest = storage.getWritePointer(ch);
        if (source == nullptr)
        {
            juce::FloatVectorOperations::clear(dest + scope.startIndex1, scope.blockSize1);
            juce::FloatVectorOperations::clear(dest + scope.startIndex2, scope.blockSize2);
            continue;
        }
        juce::FloatVectorOperations::copy(dest + scope.startIndex1, source, scope.blockSize1);
        juce::FloatVectorOperations::copy(dest + scope.startIndex2, source + scope.blockSize1, scope.blockSize2);
    }
    return true;
}

bool AudioFifo::read(juce::AudioBuffer<float>& buffer, int numChannels, int n) noexcept
{
    if (n <= 0 || fifo.getNumReady() < n)
        return false;
    const int used = juce::jmin(numChannels, storage.getNumChannels());
    // The last argument keeps the existing allocation when it is large enough, as it is for a
    // block built with the full channel count and block size.
    buffer.setSize(used, n, false, false, true);
    const auto scope = fifo.read(n);
    for (int ch = 0; ch < used; ++ch)
    {
        const float* source = storage.getReadPointer(ch);
        float* dest = buffer.getWritePointer(ch);
        juce::FloatVectorOperations::copy(dest, source + scope.startIndex1, scope.blockSize1);
        juce::FloatVectorOperations::copy(dest + scope.blockSize1, source + scope.startIndex2, scope.blockSize2);
    }
    return true;
}

void AudioFifo::discard(int n) noexcept
{
    // The temporary that read returns moves the read index on as it is destroyed, so the frames go
    // without being copied.
    if (n > 0)
        fifo.read(juce::jmin(n, fifo.getNumReady()));
}

// --- ChannelSelection ---------------------------------------------------------------------------

ChannelSelection::ChannelSelection(const juce::BigInteger& selected) : bits(selected)
{
    // Bits 0, 2 and 5 give channels 0, 2, 5 and a count of 3. Set bits after the 32nd are ignored.
    for (int bit = bits.findNextSetBit(0); bit >= 0 && count < maxChannels; bit = bits.findNextSetBit(bit + 1))
        channels[(size_t) count++] = bit;
}

void ChannelSelection::setSource(const juce::AudioBuffer<float>& source) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const int ch = channels[(size_t) i];
        // The count stays the same when the device has fewer channels: channels 0 and 5 of a
        // stereo block give one pointer and one null, which the FIFO stores as silence.
        pointers[(size_t) i] = ch < source.getNumChannels() ? source.getReadPointer(ch) : nullptr;
    }
}

// The pointers lead into the device's buffers, which are valid only during the callback.
void ChannelSelection::clearSource() noexcept { pointers.fill(nullptr); }

// --- BufferingAudioSinkThread -------------------------------------------------------------------

BufferingAudioSinkThread::BufferingAudioSinkThread(const juce::String& name, int threadPriority, int frames,
                                                   int fifoSize, int numChannels)
    : juce::Thread(name), blockSize(frames), priority(threadPriority), fifo(numChannels, fifoSize),
      block(numChannels, frames), selection(new ChannelSelection({}))
{
    // The selection starts empty and not null, so pushBlock needs no check and takes nothing until
    // setChannels is called.
    block.clear();
}

BufferingAudioSinkThread::~BufferingAudioSinkThread()
{
    // The subclass stops the thread: the drain calls its processBlock.
    jassert(!isThreadRunning());
    delete selection;
}

void BufferingAudioSinkThread::setChannels(const juce::BigInteger& bits)
{
    auto* next = new ChannelSelection(bits);
    // Read before publish, which gives the object away.
    selectedCount.store(juce::jmin(next->size(), fifo.getNumChannels()), std::memory_order_release);
    selectionHandOff.publish(next);
}

void BufferingAudioSinkThread::start() { startThread(qorv::threadPriorityFor(priority)); }

// stopThread wakes run from its wait, and run drains the FIFO before it returns. The timeout has
// to cover that drain, because JUCE kills a thread that overruns it.
bool BufferingAudioSinkThread::stopAndDrain(int timeoutMs) { return stopThread(timeoutMs); }

void BufferingAudioSinkThread::pushBlock(const juce::AudioBuffer<float>& buffer)
{
    // Audio thread: atomics, the hand-off's pointer swap and sample copies only.
    const bool reset = resetRequested.exchange(false, std::memory_order_acq_rel);
    // A non-null result means the old selection was given away in exchange; on null this side
    // still owns it.
    auto* next = selectionHandOff.exchange(selection);
    if (next != nullptr)
        selection = next;
    const int numChannels = juce::jmin(selection->size(), fifo.getNumChannels());
    // Stored before the block enters the FIFO, so a sink thread that sees the new frames sees
    // their layout too. At 48000 frames and 2 channels the word is 48000 * 256 + 2 = 12288002.
    if (reset || next != nullptr)
        layout.store(packLayout(framesWritten, numChannels), std::memory_order_release);
    if (numChannels == 0)
        return;

    const int n = buffer.getNumSamples();
    selection->setSource(buffer);
    const bool written = fifo.write(selection->getPointers(), numChannels, n);
    selection->clearSource();
    // Only frames that entered the FIFO count, which keeps this total comparable with framesRead.
    if (written)
        framesWritten += (uint64_t) n;
    else
        handleOverflow();
}

void BufferingAudioSinkThread::prepare(int frames, double sampleRate)
{
    AudioSink::prepare(frames, sampleRate);
    subclassFlag.store(false, std::memory_order_release);
    // Only a request, since the sink thread may be reading the FIFO at this moment.
    resetRequested.store(true, std::memory_order_release);
}

void BufferingAudioSinkThread::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    AudioSink::audioDeviceAboutToStart(device);
}

void BufferingAudioSinkThread::audioDeviceStopped() { AudioSink::audioDeviceStopped(); }

bool BufferingAudioSinkThread::takeBlock(bool partialAllowed)
{
    // The frames waiting first, then the layout: a layout newer than some of those frames has its
    // boundary at or after them.
    int ready = fifo.getNumReady();
    const uint64_t packed = layout.load(std::memory_order_acquire);
    const uint64_t boundary = packed >> 8;
    const int numChannels = (int) (packed & 0xff);
    // With framesRead at 1000, a boundary of 1400 and 600 frames ready, 400 are dropped and 200
    // remain.
    if (framesRead < boundary)
    {
        const int dropped = (int) juce::jmin((uint64_t) ready, boundary - framesRead);
        fifo.discard(dropped);
        framesRead += (uint64_t) dropped;
        ready -= dropped;
        // The boundary can lie beyond the frames counted above, when more were pushed in between;
        // a later call drops those.
        if (framesRead < boundary)
            return false;
    }
    const int n = ready >= blockSize ? blockSize : (partialAllowed ? ready : 0);
    if (numChannels == 0 || n == 0 || !fifo.read(block, numChannels, n))
        return false;
    framesRead += (uint64_t) n;
    processBlock(block);
    return true;
}

void BufferingAudioSinkThread::run()
{
    while (!threadShouldExit())
    {
        while (!threadShouldExit() && takeBlock(false)) {}
        wait(pollMs);
    }
    // With 1300 frames left and blocks of 512, this hands over 512, 512 and 276.
    while (takeBlock(true)) {}
}
} // namespace rec
