/*
 * Turns a path, or a time range of it, into an audio reader and then into a media source. A
 * request is first answered from the registry of shared readers; otherwise a job on the factory's
 * single worker opens the media and posts the result to the message thread. There the requester is
 * called only if the same factory still exists and the request is still awaited. createMediaSource
 * then decides whether the reader is held in memory or streamed, and registers the ones that later
 * sources can share. Shared readers are counted by use, so a reader is given up through
 * releaseReader rather than deleted.
 */
#include "engine/media/AsyncReaderFactory.h"

#include "foundation/realtime/SharedInstance.h"
#include "media/ffmpeg/FfmpegAudioFormat.h"
#include "media/umc/SeekableUMCAudioFormat.h"
#include "platform/memory/MemoryInfo.h"
#include "qorv/readers/Cachable.h"
#include "qorv/readers/CachedAudioReader.h"
#include "qorv/readers/DecoratedAudioSubsectionReader.h"
#include "qorv/readers/ExtendedAudioFormatReader.h"
#include "qorv/readers/ImageAudioFormat.h"
#include "qorv/readers/MP3AudioFormatMPG123.h"
#include "qorv/readers/SilentAudioReader.h"
#include "qorv/readers/TrimmedAudioFormats.h"
#include "qorv/readers/WavHeaderScreen.h"
#include "qorv/sources/MediaFormatTrasher.h"
#include "qorv/sources/MediaSource.h"
#include "settings/TarvelionSettingsProvider.h"
#include "sharing/ServiceManager.h"
#include "sharing/WebRequests.h"

#include <cstdio>

namespace tarvelion_engine
{
namespace
{
using FactoryHolder = realtime::SharedInstance<AsyncReaderFactory>;

// Each factory has a number of its own, so that a result posted by a factory that has gone is
// never delivered by a later one.
std::atomic<juce::uint64> factoryGenerations { 0 };
std::atomic<juce::uint64> factoryRequestCounter { 0 };

// A leading '~' counts as absolute because juce::File expands it to the home folder.
bool factoryIsAbsolutePath(const juce::String& path) { return path.startsWithChar('/') || path.startsWithChar('~'); }

/** The existing file an absolute path names; none for a relative path (never resolved against the
    working folder) or a missing file. */
juce::File factoryFileOf(const juce::String& path)
{
    if (!factoryIsAbsolutePath(path))
        return {};
    const juce::File file(path);
    return file.existsAsFile() ? file : juce::File();
}

// The order matters twice: the manager tries formats in the order they were registered, and the
// constructor fetches the ffmpeg and image formats by their positions 0 and 1. A format added
// ahead of them would shift both.
void registerFactoryFormats(juce::AudioFormatManager& manager)
{
    manager.registerFormat(new ffmpegutils::FfmpegAudioFormat(), false);
    manager.registerFormat(new qorv::ImageAudioFormat(), false);
    // WAV through the header screen (JUCE's own parser misbehaves on hostile channel masks); WAV,
    // AIFF and FLAC files cut short read for what they hold.
    qorv::registerSoundFileFormats(manager);
    manager.registerFormat(new media::SeekableUMCAudioFormat(), false);
    manager.registerFormat(new qorv::MP3AudioFormatMPG123(), false);
}

// Tells whether media too large for the memory budget may be read while it plays. A format missing
// from this list can only be loaded whole, and createMediaSource refuses it when it does not fit.
bool factoryFormatIsStreamable(const juce::String& name)
{
    static const juce::StringArray streamable {
        juce::WavAudioFormat().getFormatName(),       juce::AiffAudioFormat().getFormatName(),
        juce::FlacAudioFormat().getFormatName(),      juce::OggVorbisAudioFormat().getFormatName(),
        qorv::MP3AudioFormatMPG123().getFormatName(), ffmpegutils::FfmpegAudioFormat::formatName,
        qorv::ImageAudioFormat::formatName,           media::SeekableUMCAudioFormat::formatName
    };
    return streamable.contains(name);
}

/** An engine extended reader goes back to the reader registry; any other reader is deleted. */
void factoryReleaseReader(juce::AudioFormatReader* reader)
{
    if (auto* extended = dynamic_cast<qorv::ExtendedAudioFormatReader*>(reader))
        qorv::MediaFormatTrasher::getInstance()->releaseReader(extended);
    else
        delete reader;
}

// Carries a job's outcome from the worker to the message thread. The reader is a plain pointer
// that nothing here deletes, so whoever takes the result hands it on or releases it.
struct FactoryResult
{
    juce::AudioFormatReader* reader = nullptr;
    AsyncReaderCreationCallback* callback = nullptr;
    int status = 0;
};
} // namespace

AsyncReaderFactory* AsyncReaderFactory::getInstance()
{
    return FactoryHolder::get([] { return new AsyncReaderFactory(); });
}

AsyncReaderFactory* AsyncReaderFactory::getInstanceWithoutCreating() noexcept
{
    return FactoryHolder::getWithoutCreating();
}

void AsyncReaderFactory::deleteInstance() { FactoryHolder::end(); }

// One worker thread means that jobs run one at a time, in the order they were queued. The
// generation is taken from a process-wide counter and marks the results posted by this factory.
AsyncReaderFactory::AsyncReaderFactory() : generation(++factoryGenerations), pool(1)
{
    registerFactoryFormats(primaryFormats);
    registerFactoryFormats(secondaryFormats);
    // These positions follow the registration order in registerFactoryFormats. The pointers belong
    // to secondaryFormats and live as long as it does.
    secondaryFfmpeg = secondaryFormats.getKnownFormat(0);
    secondaryImage = secondaryFormats.getKnownFormat(1);
}

AsyncReaderFactory::~AsyncReaderFactory()
{
    // Jobs use both this object and the reader registry, so they are told to stop, and given up to
    // a second to do so, before the registry is deleted.
    pool.removeAllJobs(true, 1000);
    qorv::MediaFormatTrasher::deleteInstance();
    FactoryHolder::forget(this);
}

juce::String AsyncReaderFactory::getStatusText(int code)
{
    // Indexed by status code, so the order of the texts must follow the status values; a new code
    // also needs the range check below widened.
    static const char* const texts[] = {
        "No Error",
        "File too big to be loaded into memory",
        "Unknown Format",
        "Invalid File",
        ("This file access is restricted (OSX-sandbox limitations), you first have to resolve access by selecting one "
         "of its parent folder"),
        "Unspecified Error",
        "File not found",
        "Check your audio settings",
        "User canceled",
    };
    return code >= 0 && code <= 8 ? texts[code] : "Unspecified Error";
}

juce::String AsyncReaderFactory::makeCacheKey(const juce::String& path, double startMs, double lengthMs)
{
    // A negative start stands for the whole media, whose key is the bare path. A start of 0 is
    // already a range: "a.wav" with start 0 and length 250 becomes "a.wav?start=0&lengthInMs=250".
    if (startMs < 0.0)
        return path;
    char numbers[96];
    std::snprintf(numbers, sizeof(numbers), "?start=%g&lengthInMs=%g", startMs, lengthMs);
    return path + juce::String(numbers);
}

// Paths accepted here skip the file checks in createReader and are opened as streams by the job.
bool AsyncReaderFactory::isWebAddress(const juce::String& path)
{
    return path.startsWithIgnoreCase("http://") || path.startsWithIgnoreCase("https://")
           || path.startsWith(remoteTrackPrefix);
}

juce::uint64 AsyncReaderFactory::makeRequestId(const juce::String& path)
{
    const auto wholeSeconds = juce::Time::currentTimeMillis() / 1000 * 1000;
    // The counter gives two requests for the same path within one second different texts to hash.
    const juce::String text = path + juce::String(wholeSeconds) + "#" + juce::String(++factoryRequestCounter);
    juce::uint64 hash = 0;
    // Each character multiplies the hash by 101 and adds its code, so "ab" would give 97 * 101 +
    // 98 = 9895. Overflow wraps, which is well defined for an unsigned type.
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        hash = hash * 101u + static_cast<juce::uint64>(*p);
    return hash;
}

// There are three outcomes. A returned reader is ready at once and the callback is not called.
// Null with an error status means that nothing was queued. Null with noError means that a job was
// queued, and its result comes through the callback unless requestId is cancelled. The early
// returns leave mayBeSilent, isSubRange and requestId untouched, and isSubRange is never cleared
// here, so the caller must initialise them.
juce::AudioFormatReader* AsyncReaderFactory::createReader(const juce::String& path, int& status, bool allowVideoMedia,
                                                          bool& mayBeSilent, bool& isSubRange, double startMs,
                                                          double lengthMs, bool audioRequired,
                                                          AsyncReaderCreationCallback* callback,
                                                          juce::uint64& requestId)
{
    status = noError;
    if (path.isEmpty())
    {
        status = invalidFile;
        return nullptr;
    }
    // Asked before the file is looked at, so media already registered is shared without touching
    // the disk. The reader comes with a use that the caller has to give back.
    if (auto* shared = qorv::MediaFormatTrasher::getInstance()->acquireReader(makeCacheKey(path, startMs, lengthMs)))
        return shared;
    // A relative path passes unchecked and is queued; the job then finds no file for it.
    if (!isWebAddress(path) && factoryIsAbsolutePath(path))
    {
        const juce::File file(path);
        if (!file.existsAsFile())
        {
            status = fileNotFound;
            return nullptr;
        }
        if (TarvelionSettingsProvider::getProductFeatures().macAppStoreRestrictions && !file.hasReadAccess())
        {
            status = accessRestricted;
            return nullptr;
        }
    }
    mayBeSilent = !audioRequired;
    if (lengthMs > 0.0 && startMs >= 0.0 && audioRequired)
        isSubRange = true;

    // The id is recorded before the job is queued, because a delivery whose id is not in the set
    // is released instead of being handed to the callback.
    requestId = makeRequestId(path);
    {
        const juce::ScopedLock sl(jobsLock);
        awaitedDeliveries.insert(requestId);
    }
    auto* job = new AsyncCreateFullReader(*this, requestId,
                                          { path, allowVideoMedia, audioRequired, startMs, lengthMs, callback });
    // With true the pool owns the job and deletes it when it is done, so the pointer must not be
    // used after this line.
    pool.addJob(job, true);
    return nullptr;
}

// Called from the job's constructor, and removeLiveJob from its destructor, so the list holds just
// the jobs that exist, whether queued or running.
void AsyncReaderFactory::addLiveJob(AsyncCreateReader* job)
{
    const juce::ScopedLock sl(jobsLock);
    liveJobs.push_back(job);
}

void AsyncReaderFactory::removeLiveJob(AsyncCreateReader* job)
{
    const juce::ScopedLock sl(jobsLock);
    liveJobs.erase(std::remove(liveJobs.begin(), liveJobs.end(), job), liveJobs.end());
}

// Delivery and cancellation both erase the id under the same lock, so whichever comes first wins,
// and a request is delivered once at most.
bool AsyncReaderFactory::takeDelivery(juce::uint64 requestId)
{
    const juce::ScopedLock sl(jobsLock);
    return awaitedDeliveries.erase(requestId) > 0;
}

void AsyncReaderFactory::cancelReaderCreation(juce::uint64 requestId)
{
    // The jobs list lives under its lock, so a job that ends meanwhile is never signalled after
    // it has gone. A job that has finished may have posted its reader already: forgetting the
    // request makes that delivery release the reader rather than call a requester that may be gone.
    const juce::ScopedLock sl(jobsLock);
    awaitedDeliveries.erase(requestId);
    for (auto* job : liveJobs)
        if (job->getRequestId() == requestId)
        {
            // This only raises a flag that the job looks at between its steps; the call does not
            // wait for the job to end.
            job->signalJobShouldExit();
            return;
        }
}

void AsyncReaderFactory::releaseReader(juce::AudioFormatReader* reader) { factoryReleaseReader(reader); }

juce::AudioFormatReader* AsyncReaderFactory::readerFromFormat(juce::AudioFormat& format, const juce::File& file)
{
    auto stream = file.createInputStream();
    // With true the format deletes the stream if it cannot read it, so the released stream has an
    // owner either way. A file that cannot be opened gives null.
    return stream != nullptr ? format.createReaderFor(stream.release(), true) : nullptr;
}

// Opens a file on the caller's own thread, without a job or a callback. A new reader is not
// registered here; createMediaSource does that when it is given the reader and its path.
juce::AudioFormatReader* AsyncReaderFactory::createReaderForFile(const juce::String& path, bool allowVideoMedia)
{
    if (auto* shared = qorv::MediaFormatTrasher::getInstance()->acquireReader(path))
        return shared;
    const juce::File file = factoryFileOf(path);
    if (file == juce::File())
        return nullptr;
    // When video is allowed ffmpeg gets the first try; if it makes no reader, the primary formats
    // are tried as for any other file.
    if (allowVideoMedia && secondaryFfmpeg->canHandleFile(file))
        if (auto* reader = readerFromFormat(*secondaryFfmpeg, file))
            return reader;
    return primaryFormats.createReaderFor(file);
}

// Takes the reader over, also on failure, so the caller must not use or release it afterwards. The
// status is written only when null is returned.
std::unique_ptr<qorv::MediaSource> AsyncReaderFactory::createMediaSource(const juce::String& path,
                                                                         juce::AudioFormatReader* reader, int& status,
                                                                         bool silent, bool hasRange, double startMs,
                                                                         double lengthMs, int cacheOption)
{
    if (reader == nullptr)
    {
        status = unspecifiedError;
        return nullptr;
    }
    auto* extended = dynamic_cast<qorv::ExtendedAudioFormatReader*>(reader);
    // A reader that is already extended is used as it is, neither wrapped again nor registered
    // again. Wrapping, the memory decision and registration apply just to plain readers.
    const bool madeHere = extended == nullptr;
    bool streamed = false;
    if (madeHere && silent)
    {
        extended = new qorv::ExtendedSilentAudioFormatReader(reader, true);
    }
    else if (madeHere)
    {
        const juce::AudioFormat* format = nullptr;
        for (int i = 0; i < primaryFormats.getNumKnownFormats(); ++i)
            if (primaryFormats.getKnownFormat(i)->getFormatName() == reader->getFormatName())
                format = primaryFormats.getKnownFormat(i);
        // A reader whose format name matches none of the registered formats is wrapped directly
        // and skips the memory decision.
        if (format == nullptr)
        {
            extended = new qorv::ExtendedAudioFormatReader(reader, true, false, false);
        }
        else
        {
            // Four bytes for each sample of the length: ten minutes at 44100 Hz are 26,460,000
            // samples, or 105,840,000 bytes.
            const double need = static_cast<double>(reader->lengthInSamples) * 4.0;
            const auto physical = static_cast<double>(platform::getPhysicalMemoryBytes());
            // The budget is a share of the physical memory, read anew for each source. At 25
            // percent of 8,000,000,000 bytes it is 2,000,000,000; with 1,500,000,000 already
            // cached, 500,000,000 are left. If the cache already exceeds the budget the rest is
            // negative, and no reader with samples fits.
            const double budget = std::round(physical * memoryBudgetPercent.load() / 100.0);
            const double free = std::round(budget - qorv::getCachedBytes());
            const double reserved = physical - static_cast<double>(platform::getAvailableMemoryBytes());
            if (need <= reserved && need <= free)
            {
                extended = new qorv::ExtendedAudioFormatReader(new qorv::CachedAudioReader(reader, cacheOption), true,
                                                               true, false);
            }
            else if (factoryFormatIsStreamable(format->getFormatName()))
            {
                extended = new qorv::ExtendedStreamedAudioFormatReader(reader, true, true);
                streamed = true;
            }
            else
            {
                // Reached only when the media does not fit and its format cannot be streamed.
                // Nothing has wrapped the reader yet, so it is deleted directly.
                status = fileTooBig;
                delete reader;
                return nullptr;
            }
        }
        // Checked on the wrapper, before a source exists or the reader is registered, so empty
        // media never gets shared.
        if (extended->lengthInSamples <= 0)
        {
            status = invalidFile;
            delete extended;
            return nullptr;
        }
    }

    auto source = std::make_unique<qorv::MediaSource>(extended);
    // A reader streamed here stays out of the registry and serves this source alone. Media without
    // a path has no key to be found under.
    if (madeHere && !streamed && path.isNotEmpty())
    {
        // registerReader may replace this pointer with the reader already held under the key, so a
        // copy is passed and extended keeps the one made here.
        auto* registered = extended;
        if (!qorv::MediaFormatTrasher::getInstance()->registerReader(makeCacheKey(path, startMs, lengthMs), registered))
        {
            // Another source registered this media meanwhile: share its reader.
            source.reset();
            source = std::make_unique<qorv::MediaSource>(registered);
        }
    }
    source->setMediaInfo(hasRange, silent, startMs, lengthMs);
    return source;
}

AsyncCreateReader::AsyncCreateReader(AsyncReaderFactory& owner, juce::uint64 id, Request r)
    : juce::ThreadPoolJob("AsyncCreateReader"), factory(owner), requestId(id), request(std::move(r))
{
    // Listed from construction on, so a cancellation also reaches a job that is still waiting in
    // the queue.
    factory.addLiveJob(this);
}

AsyncCreateReader::~AsyncCreateReader() { factory.removeLiveJob(this); }

std::unique_ptr<juce::InputStream> AsyncCreateReader::openWebStream(const juce::String& path)
{
    // A remote track's name becomes its service's stream address (with the headers it wants).
    juce::URL url(path);
    juce::String headers;
    if (path.startsWith(AsyncReaderFactory::remoteTrackPrefix))
    {
        auto* manager = remote_media::ServiceManager::getInstanceWithoutCreating();
        // Without a service manager, or when it has no address for the track, the URL is empty and
        // no stream is opened. The job then goes on without one, and makeReader decides how the
        // request ends.
        url = manager != nullptr ? manager->getStreamURL(path, headers) : juce::URL();
        if (url.isEmpty())
            return nullptr;
    }
    auto stream = remote_media::openURLStream(url, 1, 0, headers, nullptr, nullptr);
    // A first reply that failed leaves nothing to read.
    if (stream != nullptr && stream->getTotalLength() == 0)
        return nullptr;
    return stream;
}

// Runs on the worker. A failure is delivered like a success, with a null reader and its status;
// only a stopped job stays silent.
juce::ThreadPoolJob::JobStatus AsyncCreateReader::runJob()
{
    std::unique_ptr<juce::InputStream> webStream;
    if (AsyncReaderFactory::isWebAddress(request.path))
    {
        ++factory.webStreamCount;
        webStream = openWebStream(request.path);
    }
    auto result = std::make_unique<FactoryResult>();
    result->callback = request.callback;
    if (shouldExit())
        return jobHasFinished; // a stopped job delivers nothing
    result->reader = makeReader(std::move(webStream), result->status);
    // A stop may arrive while the reader is being made. Nobody will receive it then, so its use
    // goes back here; a null reader is harmless.
    if (shouldExit())
    {
        factory.releaseReader(result->reader);
        return jobHasFinished;
    }
    // The pool may delete the job before the message is handled, so the lambda captures copies and
    // never the job itself. The result is in a shared_ptr because the lambda has to be copyable.
    const auto generation = factory.generation;
    juce::MessageManager::callAsync(
        [generation, id = requestId, result = std::shared_ptr<FactoryResult>(std::move(result))] {
            auto* current = AsyncReaderFactory::getInstanceWithoutCreating();
            // The generation is compared first, so a later factory is not asked about an id it
            // never issued.
            if (current == nullptr || current->generation != generation || !current->takeDelivery(id))
            {
                // The factory (and with it every requester) has gone, or the request was cancelled
                // after the job had finished: its requester may have gone.
                factoryReleaseReader(result->reader);
                return;
            }
            if (result->callback != nullptr)
                result->callback->readerCreated(result->reader, result->status);
        });
    return jobHasFinished;
}

// Tries the sources in a fixed order: the registry, the web stream, video and image formats,
// silence, and finally the primary formats. The stop flag is checked between the costly steps. A
// range is cut out at the end, once the sample rate is known.
juce::AudioFormatReader* AsyncCreateFullReader::makeReader(std::unique_ptr<juce::InputStream> webStream, int& status)
{
    auto* registry = qorv::MediaFormatTrasher::getInstance();
    const auto key = AsyncReaderFactory::makeCacheKey(request.path, request.startMs, request.lengthMs);
    // Asked again although createReader has already looked: another source may have registered the
    // same media while this job waited.
    if (auto* shared = registry->acquireReader(key))
        return shared;
    std::unique_ptr<juce::AudioFormatReader> reader;
    // The reader may be a shared one, so it is taken out of the unique_ptr and released instead of
    // being deleted by it. Each return has to do the same.
    const auto stopped = [&] {
        if (!shouldExit())
            return false;
        factory.releaseReader(reader.release());
        status = AsyncReaderFactory::userCanceled;
        return true;
    };
    if (stopped())
        return nullptr;

    // A web stream is read by ffmpeg alone and returned whole: the silence and range steps below
    // do not apply to it.
    if (webStream != nullptr)
        return factory.secondaryFfmpeg->createReaderFor(webStream.release(), true);

    const juce::File file = factoryFileOf(request.path);
    if (request.allowVideoMedia && file != juce::File())
    {
        if (factory.secondaryFfmpeg->canHandleFile(file))
        {
            reader.reset(factory.readerFromFormat(*factory.secondaryFfmpeg, file));
        }
        else if (factory.secondaryImage->canHandleFile(file))
        {
            auto& image = static_cast<qorv::ImageAudioFormat&>(*factory.secondaryImage);
            auto stream = file.createInputStream();
            // A requested length is passed in seconds, so 5000 ms becomes 5.0; without one the
            // format chooses the length itself.
            if (stream != nullptr)
                reader.reset(request.lengthMs > 0.0
                                 ? image.createImageReader(stream.release(), true, request.lengthMs / 1000.0)
                                 : image.createReaderFor(stream.release(), true));
        }
    }
    // When no audio is required, a silent reader of the requested length stands in for media that
    // gave no reader above.
    if (reader == nullptr && !request.audioRequired)
        reader = std::make_unique<qorv::SilentAudioReader>(request.lengthMs);
    if (stopped())
        return nullptr;

    // A range can be cut from the whole file's registered reader, which saves opening the file
    // again. Any reader held up to here was made by this job, so reset may delete it.
    if (request.startMs >= 0.0)
        if (auto* whole = registry->acquireReader(request.path))
            reader.reset(whole);
    if (reader == nullptr && file != juce::File())
        reader.reset(factory.primaryFormats.createReaderFor(file));
    if (stopped())
        return nullptr;

    // Also catches a path that names no file, since no format was tried for it.
    if (reader == nullptr || reader->lengthInSamples <= 0)
    {
        factory.releaseReader(reader.release());
        status = AsyncReaderFactory::unknownFormat;
        return nullptr;
    }
    if (request.startMs >= 0.0 && request.lengthMs > 0.0 && request.audioRequired)
    {
        // At 44100 Hz, a start of 2000 ms and a length of 500 ms give first 88200 and count 22050,
        // so the file needs at least 110250 samples. A range that is empty or runs past the end is
        // not shortened: the whole reader is returned instead.
        const auto first = static_cast<juce::int64>(reader->sampleRate * request.startMs / 1000.0);
        const auto count = static_cast<juce::int64>(reader->sampleRate * request.lengthMs / 1000.0);
        if (count > 0 && first + count <= reader->lengthInSamples)
        {
            auto* extended = dynamic_cast<qorv::ExtendedAudioFormatReader*>(reader.get());
            if (extended != nullptr)
            {
                // The shared reader passes to the subsection reader made below, so the unique_ptr
                // must let go of it without deleting it.
                reader.release();
            }
            else
            {
                // A plain reader is wrapped and registered under the bare path, so later ranges of
                // the same file find it and share it.
                auto* wrapper = new qorv::ExtendedStreamedAudioFormatReader(reader.release(), true, true);
                extended = wrapper;
                if (!registry->registerReader(request.path, extended))
                    delete wrapper; // the registered one came back in extended, with a use for us
            }
            return new qorv::DecoratedAudioSubsectionReader(extended, first, count);
        }
    }
    return reader.release();
}
} // namespace tarvelion_engine
