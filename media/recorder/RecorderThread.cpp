/*
 * Writes the blocks that the audio side pushed into up to one chain of writers per slot, where
 * slot s takes channels 2s and 2s + 1. openFiles only opens streams; the first block for a slot
 * makes its writer in writePair, on the recorder thread, and closeSlotLocked completes or discards
 * the file. writersLock guards the chains, format, folder and names, while markers and the write
 * error have locks of their own and the counters and flags are atomics. A failed write or a full
 * volume pauses the thread and sends a change message, and closing the files is left to whoever
 * listens. RecorderCallback at the end forwards the device's audio and counts the samples it saw.
 */
#include "media/recorder/RecorderThread.h"

#include "foundation/realtime/SharedInstance.h"
#include "media/recorder/AsynchronousOutputStream.h"
#include "settings/ProgramServices.h"
#include "settings/TarvelionSettingsProvider.h"

#include <algorithm>
#include <cmath>

namespace rec
{
namespace
{
using RecorderHolder = realtime::SharedInstance<RecorderThread>;

// Ties a source's flag bit to its slot. The two orders differ: the mix has slot 2 and is opened
// last.
struct RecorderSourceInfo
{
    int bit;
    // Also chooses the audio: slot 3 reads channels 6 and 7 of the block.
    int slot;
    const char* suffix; // null: the edition's suffix for source A
    const char* streamId;
};

// In the order the files are opened.
constexpr RecorderSourceInfo recorderSources[] = {
    { RecorderThread::channelA, 0, nullptr, "A" },        { RecorderThread::channelB, 1, " Channel B", "B" },
    { RecorderThread::channelC, 3, " Channel C", "C" },   { RecorderThread::channelD, 4, " Channel D", "D" },
    { RecorderThread::auxInput, 5, " Aux Input", "aux" }, { RecorderThread::masterMix, 2, " Master Mix", "mix" },
};

// The trigger sources in the order they are tested: A, B, C, D, aux (the mix pair has none).
constexpr int recorderTriggerBits[] = { RecorderThread::channelA, RecorderThread::channelB, RecorderThread::channelC,
                                        RecorderThread::channelD, RecorderThread::auxInput };
// Runs parallel to recorderTriggerBits, and the same index selects the switch in triggers, so the
// three must keep one order. Slot 2 is left out because it is the mix.
constexpr int recorderTriggerSlots[] = { 0, 1, 3, 4, 5 };
// About -100 dB below full scale. One step of 16-bit audio, 1/32768 or roughly 0.00003, already
// exceeds it, so in practice anything but digital silence counts as a signal.
constexpr float recorderSignalThreshold = 0.00001f;

// A source with its own suffix returns it at once; only source A has none and asks the product
// features.
juce::String recorderSuffixFor(const RecorderSourceInfo& source)
{
    if (source.suffix != nullptr)
        return source.suffix;
    const auto& features = tarvelion_engine::TarvelionSettingsProvider::getProductFeatures();
    if (!features.tarvelionSpec)
        return " Channel A";
    return features.sorrelcast ? " Sorrelcast Recording" : " Tarvelion Recording";
}

// Gives an empty File for a null stream or one that does not write to a file, so callers must
// expect an empty path.
juce::File recorderFileOf(juce::OutputStream* stream)
{
    if (auto* file = dynamic_cast<juce::FileOutputStream*>(stream))
        return file->getFile();
    return {};
}
} // namespace

RecorderThread* RecorderThread::make() { return new RecorderThread(); }

RecorderThread* RecorderThread::getInstance() { return RecorderHolder::get(&make); }

RecorderThread* RecorderThread::getInstanceWithoutCreating() { return RecorderHolder::getWithoutCreating(); }

void RecorderThread::deleteInstance() { RecorderHolder::end(); }

RecorderThread::RecorderThread()
    : BufferingAudioSinkThread("Recorder", 5, blockFrames, fifoFrames, maxChannels), folder(getDefaultFolder()),
      fileName(juce::File::getSpecialLocation(juce::File::userHomeDirectory), "%Y %m %D - "),
      work(maxChannels, blockFrames)
{
    // Gives each slot an entry up front: StringArray::set appends when the index lies past the
    // end, which would put a name at the wrong slot.
    for (int i = 0; i < numSlots; ++i)
        fileNames.add({});
    freeBytesAtLastEstimate.store(folder.getBytesFreeOnVolume() - 1024);
    // Room for two channels of one block, laid out one after the other; writePair relies on a
    // block having no more than blockFrames frames.
    integerSamples.malloc((size_t) 2 * blockFrames);
}

// The thread is stopped first, with no time limit, because it uses the chains. The writers go
// next, while the shared output thread still runs, since completing a file drains its queue
// through that thread.
RecorderThread::~RecorderThread()
{
    RecorderHolder::forget(this);
    stopThread(-1);
    {
        const juce::ScopedLock sl(writersLock);
        for (auto& chain : chains)
            chain.clear();
    }
    SharedAsynchronousOutputStreamThread::endInstance();
}

// The path is worked out once, at the first call, and stays the same for the life of the process.
juce::File RecorderThread::getDefaultFolder()
{
    static const juce::String path = juce::File::getSpecialLocation(juce::File::userMusicDirectory)
                                         .getChildFile(tarvelion_program::getProgramServices().getProgramName())
                                         .getFullPathName();
    return juce::File(path);
}

// --- files --------------------------------------------------------------------------------------

juce::AudioFormat& RecorderThread::formatLocked()
{
    if (format == nullptr)
        format = std::make_unique<juce::WavAudioFormat>();
    return *format;
}

void RecorderThread::setFormat(juce::AudioFormat* newFormat)
{
    const juce::ScopedLock sl(writersLock);
    // Passing the object already held must do nothing: resetting a unique_ptr to its own pointer
    // would delete the format and keep the dangling pointer.
    if (newFormat != format.get())
        format.reset(newFormat);
}

// The format stays owned here; the pointer is good only until another format replaces it.
juce::AudioFormat* RecorderThread::getFormat() const
{
    const juce::ScopedLock sl(writersLock);
    return format.get();
}

juce::StringArray RecorderThread::getQualityOptions() const
{
    const juce::ScopedLock sl(writersLock);
    return format != nullptr ? format->getQualityOptions() : juce::StringArray();
}

// n counts from 1 and is held within the list: with three options, 0 and 1 give the first, 3 and 9
// the third. A format without options shows the number itself.
juce::String RecorderThread::getQualityOptionName(int n) const
{
    const auto options = getQualityOptions();
    if (options.isEmpty())
        return juce::String(n);
    return options[juce::jlimit(0, options.size() - 1, n - 1)];
}

void RecorderThread::setFolder(const juce::File& newFolder)
{
    const juce::ScopedLock sl(writersLock);
    folder = newFolder;
}

juce::File RecorderThread::getFolder() const
{
    const juce::ScopedLock sl(writersLock);
    return folder;
}

void RecorderThread::setFileNameTemplate(const juce::String& fileNameTemplate)
{
    const juce::ScopedLock sl(writersLock);
    fileName.setTemplate(fileNameTemplate);
}

juce::String RecorderThread::getFileNameTemplate() const
{
    const juce::ScopedLock sl(writersLock);
    return fileName.getTemplate();
}

juce::StringArray RecorderThread::getFileNames() const
{
    const juce::ScopedLock sl(writersLock);
    return fileNames;
}

bool RecorderThread::hasOpenFiles() const
{
    const juce::ScopedLock sl(writersLock);
    return std::any_of(chains.begin(), chains.end(), [](const auto& chain) { return !chain.empty(); });
}

juce::String RecorderThread::getLastDumpPath() const
{
    const juce::ScopedLock sl(writersLock);
    return lastDumpPath;
}

// Brings the open files in line with requested: missing sources are opened, sources no longer
// asked for are closed, and the rest go on untouched. Returns false when the folder or a file
// could not be opened, and also for an empty request, which closes the sources that were open.
bool RecorderThread::openFiles(juce::AudioFormat* newFormat, const core::Flags& requested)
{
    const juce::ScopedLock sl(writersLock);
    if (newFormat != nullptr && newFormat != format.get())
        format.reset(newFormat);
    auto& fileFormat = formatLocked();
    if (!folder.createDirectory().wasOk())
        return false;
    // Failure marks are cleared only when a recording begins. Adding a source to a running one
    // keeps an earlier failure visible.
    if (sources == 0)
    {
        writeFailed.store(false);
        diskFull.store(false);
        overflowMarked.store(false);
        const juce::ScopedLock failure(writeErrorLock);
        writeError.clear();
    }

    fileName.setFolder(folder);
    fileName.setExtension(fileFormat.getFileExtensions()[0]);
    const auto now = juce::Time::getCurrentTime();
    const juce::StringPairArray metadata(true);
    bool allOpened = true;
    core::Flags opened = sources;
    for (const auto& source : recorderSources)
    {
        const bool isOpen = sources.isAnySet((uint32_t) source.bit);
        const bool wanted = requested.isAnySet((uint32_t) source.bit);
        if (wanted && !isOpen)
        {
            fileName.setSuffix(recorderSuffixFor(source));
            const auto file = fileName.makeFile(now, metadata);
            // Only the stream is made here. The writer, and with it the header, follows with the
            // first block, so a source that never gets one leaves a file of 0 bytes that closing
            // can recognise.
            auto stream = std::make_unique<juce::FileOutputStream>(file, 32768);
            if (!stream->openedOk())
            {
                allOpened = false;
                continue;
            }
            auto entry = std::make_unique<WriterEntry>();
            entry->streamId = source.streamId;
            entry->slot = source.slot;
            entry->stream = std::move(stream);
            chains[(size_t) source.slot].push_back(std::move(entry));
            fileNames.set(source.slot, file.getFullPathName());
            opened.set((uint32_t) source.bit);
        }
        else if (!wanted && isOpen)
        {
            closeSlotLocked(source.slot);
            fileNames.set(source.slot, {});
            opened.clear((uint32_t) source.bit);
        }
    }
    // A source whose file did not open stays closed, so that asking again retries it.
    sources = opened;
    return allOpened && requested.getValue() != 0;
}

// The caller holds writersLock. An entry that has a writer is completed; one that is still a bare
// stream never received audio, and its empty file is deleted. The result is false when a file was
// discarded that way.
bool RecorderThread::closeSlotLocked(int slot)
{
    bool ok = true;
    auto& chain = chains[(size_t) slot];
    while (!chain.empty())
    {
        auto entry = std::move(chain.back());
        chain.pop_back();
        if (entry->writer != nullptr)
        {
            entry->writer.reset(); // completes the file; its asynchronous stream drains here
        }
        else if (entry->stream != nullptr)
        {
            // The path must be taken before the stream goes, and the size is tested after, when
            // the stream has flushed what it held.
            const auto file = recorderFileOf(entry->stream.get());
            entry->stream.reset();
            if (file.existsAsFile() && file.getSize() == 0)
            {
                file.deleteFile();
                ok = false;
            }
        }
        remainingSeconds.store(0.0);
        elapsedAtLastEstimate.store(0.0);
        overflowCount.store(0);
    }
    return ok;
}

// Names of the closed files stay readable through getFileNames. The result is false when an empty
// file was discarded or a write failed.
bool RecorderThread::closeFiles()
{
    bool ok = true;
    {
        const juce::ScopedLock sl(writersLock);
        // closeSlotLocked stands before ok in the condition, so the remaining slots are closed
        // even after one returned false.
        for (int slot = 0; slot < numSlots; ++slot)
            ok = closeSlotLocked(slot) && ok;
        sources = 0;
    }
    active.store(false);
    // Stored directly rather than through setPaused, which would add a marker and send a change
    // message for a recording that is over.
    paused.store(false);
    resetCounters();
    // writeFailed is read last because draining the queues while closing can still fail.
    return ok && !writeFailed.load();
}

void RecorderThread::resetCounters()
{
    samplesWritten.store(0);
    elapsedSeconds.store(0.0);
    remainingSeconds.store(0.0);
    elapsedAtLastEstimate.store(0.0);
}

bool RecorderThread::closeSource(int slot)
{
    if (slot < 0 || slot >= numSlots)
        return false;
    const juce::ScopedLock sl(writersLock);
    const bool ok = closeSlotLocked(slot);
    fileNames.set(slot, {});
    return ok;
}

// The caller holds writersLock. Takes the stream in every case and returns null on failure.
// Without a stream it writes to a dump file in the folder, named by the slot counted from 1: slot
// 0 with WAV gives "audiodump1.wav".
juce::AudioFormatWriter* RecorderThread::createWriterLocked(std::unique_ptr<juce::OutputStream> stream, int slot,
                                                            juce::AudioFormat* givenFormat,
                                                            AsynchronousOutputStream** queue)
{
    if (givenFormat != nullptr && givenFormat != format.get())
        format.reset(givenFormat);
    auto& fileFormat = formatLocked();
    if (stream == nullptr)
    {
        const auto dump = folder.getChildFile("audiodump" + juce::String(slot + 1) + fileFormat.getFileExtensions()[0]);
        // An old dump has to go first, because a FileOutputStream on an existing file appends to
        // it.
        if (dump.exists() && !dump.deleteFile())
            return nullptr;
        auto file = std::make_unique<juce::FileOutputStream>(dump, 16384);
        if (!file->openedOk())
            return nullptr;
        lastDumpPath = dump.getFullPathName();
        stream = std::move(file);
    }
    // Called on the thread whose write failed, which may wait for the writers lock meanwhile: the
    // error goes under a lock of its own.
    auto* fileStream = dynamic_cast<juce::FileOutputStream*>(stream.get());
    auto* async = new AsynchronousOutputStream(stream.release(), true, [this, fileStream] {
        if (fileStream != nullptr)
        {
            const juce::ScopedLock failure(writeErrorLock);
            // A write the system took only in part leaves the stream's status without a reason.
            const auto why = fileStream->getStatus().getErrorMessage();
            // Only the first error is kept, since later ones usually follow from it.
            if (writeError.isEmpty())
                writeError = "writing " + fileStream->getFile().getFullPathName() + " failed ("
                             + (why.isNotEmpty() ? why : juce::String("no more of it could be written")) + ")";
        }
        writeFailed.store(true);
        pauseForDiskFull();
    });
    // Two channels of 16 bits are requested. qualityIndex counts from 1 and the format's options
    // from 0, hence the subtraction. A failed call leaves the stream with the caller, so it is
    // deleted below, and queue is set only on success so that it never points to a deleted stream.
    auto* writer = fileFormat.createWriterFor(async, sampleRate.load(), 2, 16, {}, qualityIndex.load() - 1);
    if (writer == nullptr)
        delete async;
    else if (queue != nullptr)
        *queue = async;
    return writer;
}

// Owns stream from the call on, and deletes it for a slot out of range. A null stream asks for a
// dump file. Unlike openFiles, it makes the writer at once and leaves the slot's file name empty,
// so getFileNames does not list the file.
bool RecorderThread::addWriterForStream(juce::OutputStream* stream, juce::AudioFormat* givenFormat, int slot,
                                        const juce::String& name)
{
    if (slot < 0 || slot >= numSlots)
    {
        delete stream;
        return false;
    }
    const juce::ScopedLock sl(writersLock);
    // Read before the stream is handed over, which may end in its deletion.
    juce::String path = name.isNotEmpty() ? name : recorderFileOf(stream).getFullPathName();
    AsynchronousOutputStream* queue = nullptr;
    auto* writer = createWriterLocked(std::unique_ptr<juce::OutputStream>(stream), slot, givenFormat, &queue);
    if (stream == nullptr)
    {
        path = lastDumpPath;
        lastDumpPath.clear();
    }
    if (writer == nullptr)
        return false;
    auto entry = std::make_unique<WriterEntry>();
    entry->streamId = path;
    entry->slot = slot;
    entry->writer.reset(writer);
    entry->queue = queue;
    chains[(size_t) slot].push_back(std::move(entry));
    fileNames.set(slot, {});
    return true;
}

void RecorderThread::addWriter(juce::AudioFormatWriter* writer, int slot, const juce::String& streamId,
                               const juce::String& path)
{
    appendEntry(std::unique_ptr<juce::AudioFormatWriter>(writer), nullptr, slot, streamId, path);
}

void RecorderThread::addStream(juce::OutputStream* stream, int slot, const juce::String& streamId,
                               const juce::String& path)
{
    appendEntry(nullptr, std::unique_ptr<juce::OutputStream>(stream), slot, streamId, path);
}

// Exactly what is passed decides the later path: a writer is used as it is, a bare stream at the
// front of its chain gets a writer with the first block. For a slot out of range the unique_ptrs
// delete both on return.
void RecorderThread::appendEntry(std::unique_ptr<juce::AudioFormatWriter> writer,
                                 std::unique_ptr<juce::OutputStream> stream, int slot, const juce::String& streamId,
                                 const juce::String& path)
{
    if (slot < 0 || slot >= numSlots)
        return;
    const juce::ScopedLock sl(writersLock);
    auto entry = std::make_unique<WriterEntry>();
    entry->streamId = streamId;
    entry->slot = slot;
    entry->writer = std::move(writer);
    entry->stream = std::move(stream);
    chains[(size_t) slot].push_back(std::move(entry));
    fileNames.set(slot, path);
}

// Erasing an entry destroys its writer or stream. Entries with other ids and the slot's file name
// stay.
void RecorderThread::removeWriter(int slot, const juce::String& streamId)
{
    if (slot < 0 || slot >= numSlots)
        return;
    const juce::ScopedLock sl(writersLock);
    auto& chain = chains[(size_t) slot];
    chain.erase(std::remove_if(chain.begin(), chain.end(), [&](const auto& e) { return e->streamId == streamId; }),
                chain.end());
}

// --- pausing and markers ------------------------------------------------------------------------

void RecorderThread::setPaused(bool shouldPause)
{
    if (paused.exchange(shouldPause) == shouldPause)
        return;
    if (shouldPause)
        diskFull.store(false);
    else
        addMarker();
    sendChangeMessage();
}

// Does nothing unless the recording is active, armed and still waiting. Once subclassFlag is set,
// processBlock no longer looks for a signal.
void RecorderThread::stopWaitingForSignal()
{
    if (!isActive() || !startOnSignal.load() || subclassFlag.load())
        return;
    // The flag first: the change message the unpause sends must find the wait over.
    subclassFlag.store(true);
    if (paused.load())
        setPaused(false);
}

// A negative position means the present one. The list stays sorted, with one marker per position:
// a second marker at the same place replaces the first, and getStatus relies on the order.
void RecorderThread::addMarker(int position, const juce::String& name)
{
    const juce::ScopedLock sl(markersLock);
    Marker marker { position < 0 ? samplesWritten.load() : position, name, {} };
    auto at = std::lower_bound(markers.begin(), markers.end(), marker.position,
                               [](const Marker& m, int p) { return m.position < p; });
    if (at != markers.end() && at->position == marker.position)
        *at = marker;
    else
        markers.insert(at, marker);
}

std::vector<RecorderThread::Marker> RecorderThread::getMarkers() const
{
    const juce::ScopedLock sl(markersLock);
    return markers;
}

void RecorderThread::removeMarker(int position)
{
    const juce::ScopedLock sl(markersLock);
    markers.erase(
        std::remove_if(markers.begin(), markers.end(), [&](const Marker& m) { return m.position == position; }),
        markers.end());
}

void RecorderThread::clearMarkers()
{
    const juce::ScopedLock sl(markersLock);
    markers.clear();
}

RecorderThread::Status RecorderThread::getStatus() const
{
    Status status;
    status.elapsedSeconds = (int) elapsedSeconds.load();
    status.remainingSeconds = juce::roundToInt(remainingSeconds.load());
    const int written = samplesWritten.load();
    const juce::ScopedLock sl(markersLock);
    // The markers are in ascending order, so the last match wins: with markers at 0, 44100 and
    // 88200 and 50000 samples written, the result is 44100.
    for (const auto& marker : markers)
        if (marker.position <= written)
            status.lastMarkerPosition = marker.position;
    return status;
}

// One number carries two meanings: the fill ratio while nothing was lost, or the negated count of
// overflows, so -3 means three.
float RecorderThread::getBufferState() const
{
    const int overflows = overflowCount.load();
    return overflows == 0 ? getFifo().getFillRatio() : -(float) overflows;
}

// Both are reset together, so that the next overflow is marked again.
void RecorderThread::resetOverflowCount()
{
    overflowCount.store(0);
    overflowMarked.store(false);
}

// Only counts, without a lock; processBlock adds the marker later on the recorder thread.
void RecorderThread::handleOverflow() { overflowCount.fetch_add(1, std::memory_order_relaxed); }

// --- the "Recorder" thread ----------------------------------------------------------------------

bool RecorderThread::detectSignal(const juce::AudioBuffer<float>& buffer) const
{
    // Copies the flags and lets the lock go, so that the scan below does not hold up a thread that
    // opens or closes files.
    const auto open = [this] {
        const juce::ScopedLock sl(writersLock);
        return sources;
    }();
    for (size_t i = 0; i < std::size(recorderTriggerBits); ++i)
    {
        // A trigger counts when its own source is being recorded, or when the mix is.
        if (!triggers[i].load() || !open.isAnySet((uint32_t) (recorderTriggerBits[i] | masterMix)))
            continue;
        for (int ch = 2 * recorderTriggerSlots[i]; ch < 2 * recorderTriggerSlots[i] + 2; ++ch)
        {
            if (ch >= buffer.getNumChannels())
                break;
            const auto range =
                juce::FloatVectorOperations::findMinAndMax(buffer.getReadPointer(ch), buffer.getNumSamples());
            // The larger magnitude is the peak: a minimum of -0.2 and a maximum of 0.1 give 0.2.
            if (juce::jmax(std::abs(range.getStart()), std::abs(range.getEnd())) > recorderSignalThreshold)
                return true;
        }
    }
    return false;
}

// The caller holds writersLock, and buffer is the working copy, which the gain changes in place.
// Every writer of the slot gets the same samples.
void RecorderThread::writePair(int pair, juce::AudioBuffer<float>& buffer, int numFrames)
{
    auto& chain = chains[(size_t) pair];
    if (chain.empty())
        return;
    auto& first = *chain.front();
    // Made this late, the writer takes the sample rate and quality in force when the first audio
    // arrives. Should it fail, the stream is gone and the entry is skipped below.
    if (first.stream != nullptr && first.writer == nullptr)
        first.writer.reset(createWriterLocked(std::move(first.stream), pair, nullptr, &first.queue));

    const double g = gain.load();
    if (g != 1.0 && (float) g != 1.0f)
        for (int ch = 2 * pair; ch < 2 * pair + 2; ++ch)
            buffer.applyGain(ch, 0, numFrames, (float) g);

    // JUCE writers take a null-terminated list of channel pointers, hence the third element.
    const float* floats[3] = { buffer.getReadPointer(2 * pair), buffer.getReadPointer(2 * pair + 1), nullptr };
    int* ints[3] = { integerSamples.get(), integerSamples.get() + numFrames, nullptr };
    bool intsMade = false;
    for (auto& entry : chain)
    {
        // The pause is tested for each entry because a failed write can pause the recorder from
        // another thread while this loop runs.
        if (entry->writer == nullptr || paused.load())
            continue;
        bool written;
        if (entry->writer->isFloatingPoint())
        {
            // write takes int pointers for both kinds; a floating-point writer reads the same
            // memory as floats, so no conversion is made.
            written = entry->writer->write(reinterpret_cast<const int**>(floats), numFrames);
        }
        else
        {
            // Converted at most once per block, and only when an integer writer needs it. A sample
            // of 0.5 gives 16383.5, which rounds to 16384 and is stored as 1073741824.
            if (!intsMade)
            {
                // The 16-bit sample in the upper half: clamp(x * 32767), ties to even.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < numFrames; ++i)
                        ints[ch][i] =
                            (int) std::nearbyint(juce::jlimit(-32767.0f, 32767.0f, floats[ch][i] * 32767.0f)) * 65536;
                intsMade = true;
            }
            written = entry->writer->write(const_cast<const int**>(ints), numFrames);
        }
        if (!written)
            writeFailed.store(true);
    }
}

// Handles one block in a fixed order: requests, copy, wait for a signal, writing, counting, disk
// check. Each later step relies on the pause state that the earlier ones left.
void RecorderThread::processBlock(juce::AudioBuffer<float>& block)
{
    active.store(true);
    // Taken before the signal test, so that the block at hand is already written. The exchange
    // uses up the request.
    if (stopWaitRequested.exchange(false))
        stopWaitingForSignal();
    if (!paused.load())
        recordedSomething.store(true);
    // One marker stands for all overflows until the count is reset; the mark is set only once an
    // overflow has happened, as the left side is tested first.
    if (overflowCount.load() > 0 && !overflowMarked.exchange(true))
        addMarker(samplesWritten.load(), "Error occurred");

    const int n = block.getNumSamples();
    const int numChannels = block.getNumChannels();
    work.setSize(numChannels, n, false, false, true);
    int pairs = numChannels / 2;
    // Sums the pairs into channels 0 and 1 without scaling, then writes slot 0 only: twelve
    // channels are six pairs added into one. Peaks beyond full scale are clamped when converted to
    // integers.
    if (mixAllPairs.load() && pairs > 0)
    {
        work.clear();
        for (int p = 0; p < pairs; ++p)
            for (int ch = 0; ch < 2; ++ch)
                work.addFrom(ch, 0, block, 2 * p + ch, 0, n);
        pairs = 1;
    }
    else
    {
        for (int ch = 0; ch < numChannels; ++ch)
            work.copyFrom(ch, 0, block, ch, 0, n);
    }

    if (startOnSignal.load() && !subclassFlag.load())
    {
        // Waiting is a pause: blocks without a signal are dropped here. The block that brings the
        // signal is written whole, from its first sample, including what came before the sound.
        setPaused(true);
        if (!detectSignal(work))
            return;
        subclassFlag.store(true);
        setPaused(false);
    }

    {
        // Held for the whole block, so a file is never closed between two of its writers.
        const juce::ScopedLock sl(writersLock);
        for (int pair = 0; pair < pairs && pair < numSlots; ++pair)
            writePair(pair, work, n);
    }

    if (!paused.load())
    {
        // Counted once per block however many files it went to, so the count is a length in
        // frames. Paused blocks do not count.
        samplesWritten.fetch_add(n);
        elapsedSeconds.store(samplesWritten.load() / sampleRate.load());
    }
    // Must come before the test below, which reads the free space it stores.
    updateEstimate();
    if (freeBytes.load() <= diskFullBytes || writeFailed.load())
        pauseForDiskFull();
}

// The recorded write error is the most exact reason and goes first, then the general write
// failure, then the full disk. Empty when nothing failed.
juce::String RecorderThread::getFailureReason() const
{
    if (!diskFull.load() && !writeFailed.load())
        return {};
    {
        // Released before getFolder takes writersLock: openFiles takes this lock while it holds
        // writersLock, and the opposite order here could deadlock.
        const juce::ScopedLock failure(writeErrorLock);
        if (writeError.isNotEmpty())
            return writeError;
    }
    if (writeFailed.load())
        return "writing the recording failed";
    return "the disk of " + getFolder().getFullPathName() + " is full";
}

// Called from processBlock and from a failing output stream. The pause comes first because
// setPaused clears diskFull when it pauses.
void RecorderThread::pauseForDiskFull()
{
    if (paused.load() && diskFull.load())
        return;
    setPaused(true);
    diskFull.store(true);
    // A second message, because the one from setPaused can be handled before diskFull is set, and
    // because setPaused sends none when the recorder was already paused.
    sendChangeMessage();
}

// The caller holds writersLock, which keeps a writer, and the queue that belongs to it, from being
// destroyed during the sum.
juce::int64 RecorderThread::queuedBytesLocked() const
{
    juce::int64 queued = 0;
    for (const auto& chain : chains)
        for (const auto& entry : chain)
            if (entry->writer != nullptr && entry->queue != nullptr)
                queued += (juce::int64) entry->queue->getQueuedBytes();
    return queued;
}

// Stores the free space on each block but revises the remaining time only after more than one
// recorded second, from the space used since the last revision.
void RecorderThread::updateEstimate()
{
    // What the shared writer thread has yet to write counts as used: the volume must not fill
    // behind the recorder's back.
    const juce::int64 free = [this] {
        const juce::ScopedLock sl(writersLock);
        return folder.getBytesFreeOnVolume() - queuedBytesLocked() - 1024;
    }();
    freeBytes.store(free);
    const double elapsed = elapsedSeconds.load();
    const double delta = elapsed - elapsedAtLastEstimate.load();
    if (delta <= 1.0)
        return;
    const juce::int64 used = freeBytesAtLastEstimate.load() - free;
    double remaining = remainingSeconds.load();
    if (used == 0)
    {
        if (remaining != 0.0 && remaining < maxRemainingSeconds)
            remaining -= 1.0;
    }
    else
    {
        // With 960,000,000 bytes free and 240,000 used in 1.25 s this gives 5000 s. If space was
        // freed meanwhile, used is negative and so is the estimate, which the tests for a positive
        // estimate reject.
        const double estimate = (double) free * delta / (double) used;
        if (estimate > maxRemainingSeconds)
        {
            remaining = maxRemainingSeconds;
        }
        else if ((juce::int64)(remaining - estimate) == 10)
        {
            if (estimate > 0.0)
            {
                remaining = estimate;
                estimateRounds = 0;
            }
            else
            {
                // Without an estimate to adopt, the displayed time simply counts down.
                remaining -= 1.0;
            }
        }
        else if (const int previousRounds = estimateRounds++; estimate > 0.0 && previousRounds >= (int) (used / 60000))
        {
            remaining = estimate;
            estimateRounds = 0;
        }
        else
        {
            remaining -= 1.0;
        }
    }
    remainingSeconds.store(remaining);
    freeBytesAtLastEstimate.store(free);
    elapsedAtLastEstimate.store(elapsed);
}

// --- RecorderCallback ---------------------------------------------------------------------------

RecorderCallback::RecorderCallback() : recorder(RecorderThread::getInstance()) {}

// Counts what the device delivered while unpaused, including blocks still queued for the recorder
// thread, so the figure can run ahead of samplesWritten.
void RecorderCallback::audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs,
                                                        float* const* outputs, int numOutputs, int numSamples,
                                                        const juce::AudioIODeviceCallbackContext& context)
{
    recorder->audioDeviceIOCallbackWithContext(inputs, numInputs, outputs, numOutputs, numSamples, context);
    if (!recorder->isPaused())
        samplesSeen.fetch_add(numSamples, std::memory_order_relaxed);
}

// A null device is treated as a stop. Otherwise the recorder takes the device first, since the
// sample rate is then read back from it, and the count starts again at 0.
void RecorderCallback::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    if (device == nullptr)
    {
        audioDeviceStopped();
        return;
    }
    recorder->audioDeviceAboutToStart(device);
    sampleRate.store(recorder->getSampleRate());
    samplesSeen.store(0);
}

void RecorderCallback::audioDeviceStopped() { recorder->audioDeviceStopped(); }

void RecorderCallback::prepare(int blockSize, double rate)
{
    recorder->prepare(blockSize, rate);
    sampleRate.store(recorder->getSampleRate());
    samplesSeen.store(0);
}

int RecorderCallback::getElapsedSeconds() const
{
    return (int) std::nearbyint((double) samplesSeen.load() / sampleRate.load());
}

double RecorderCallback::getElapsedMilliseconds() const
{
    return (double) samplesSeen.load() / sampleRate.load() * 1000.0;
}
} // namespace rec
