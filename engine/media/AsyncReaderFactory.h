#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <set>
#include <vector>

namespace qorv
{
class MediaSource;
}

namespace tarvelion_engine
{
/** Told, on the message thread, of the reader a request made (or null) and its status. */
class AsyncReaderCreationCallback
{
public:
    virtual ~AsyncReaderCreationCallback() = default;
    virtual void readerCreated(juce::AudioFormatReader* reader, int status) = 0;
};

/** The share of memory (percent) that readers held whole in memory may take together. */
inline std::atomic<int> memoryBudgetPercent { 60 };

class AsyncReaderFactory;

/** A queued request of the factory: makes one reader on the factory's worker thread and posts it
    to the requester on the message thread, unless it was told to stop. */
class AsyncCreateReader : public juce::ThreadPoolJob
{
public:
    struct Request
    {
        juce::String path;
        bool allowVideoMedia = false;
        bool audioRequired = true;
        double startMs = -1.0;
        double lengthMs = -1.0;
        AsyncReaderCreationCallback* callback = nullptr;
    };

    AsyncCreateReader(AsyncReaderFactory& factory, juce::uint64 requestId, Request request);
    ~AsyncCreateReader() override;

    juce::uint64 getRequestId() const noexcept { return requestId; }
    JobStatus runJob() override;
    /** A seekable stream of a web address or of a remote track's stream address, one attempt;
        null when it cannot be opened. */
    static std::unique_ptr<juce::InputStream> openWebStream(const juce::String& path);

protected:
    /** The reader of the request, given a web stream (owned) for a web address; null with status set. */
    virtual juce::AudioFormatReader* makeReader(std::unique_ptr<juce::InputStream> webStream, int& status) = 0;

    AsyncReaderFactory& factory;
    const juce::uint64 requestId;
    const Request request;
};

/** The reader job the factory queues: the whole file's reader, or a part of it. */
class AsyncCreateFullReader : public AsyncCreateReader
{
public:
    using AsyncCreateReader::AsyncCreateReader;

protected:
    juce::AudioFormatReader* makeReader(std::unique_ptr<juce::InputStream> webStream, int& status) override;
};

/** Opens media readers on one background thread, shares them through the reader registry under a
    key naming the file and the requested range, posts finished readers to their requesters on
    the message thread and turns readers into playback chains. Made on first use; the session
    deletes it. createReader, createMediaSource and cancelReaderCreation run on the message thread. */
class AsyncReaderFactory
{
public:
    enum Status
    {
        noError = 0,
        fileTooBig = 1,
        unknownFormat = 2,
        invalidFile = 3,
        accessRestricted = 4,
        unspecifiedError = 5,
        fileNotFound = 6,
        checkAudioSettings = 7,
        userCanceled = 8
    };

    static AsyncReaderFactory* getInstance();
    static AsyncReaderFactory* getInstanceWithoutCreating() noexcept;
    static void deleteInstance();

    ~AsyncReaderFactory();

    /** The reader shared under the request's key at once, or null: then status tells a refusal
        (3 empty path, 6 missing file, 4 restricted access), or a job was queued whose id goes to
        requestId and whose reader reaches callback later. */
    juce::AudioFormatReader* createReader(const juce::String& path, int& status, bool allowVideoMedia,
                                          bool& mayBeSilent, bool& isSubRange, double startMs, double lengthMs,
                                          bool audioRequired, AsyncReaderCreationCallback* callback,
                                          juce::uint64& requestId);
    /** Stops the queued or running request of that id; a reader it already posted is released
        instead of delivered, so the requester may go right after. No effect when none matches. */
    void cancelReaderCreation(juce::uint64 requestId);
    /** Hands a reader back to the reader registry (an engine extended reader) or deletes it. */
    void releaseReader(juce::AudioFormatReader* reader);
    /** The playback chain over reader, which it takes over; null with status 5, 1 or 3. */
    std::unique_ptr<qorv::MediaSource> createMediaSource(const juce::String& path, juce::AudioFormatReader* reader,
                                                         int& status, bool silent, bool hasRange, double startMs,
                                                         double lengthMs, int cacheOption);
    /** A reader for a file on the caller's thread: the shared whole-file reader, the FFmpeg reader
        when video media are allowed and it takes the file, else the primary manager's; or null. */
    juce::AudioFormatReader* createReaderForFile(const juce::String& path, bool allowVideoMedia);

    juce::AudioFormatManager& getFormatManager() noexcept { return primaryFormats; }
    static juce::String getStatusText(int code);

    /** The path, or with a range the path followed by "?start=<s>&lengthInMs=<l>" in %g form. */
    static juce::String makeCacheKey(const juce::String& path, double startMs, double lengthMs);
    /** How the names of remote tracks (served by an online service) begin. */
    static constexpr const char* remoteTrackPrefix = "remote-track://";
    /** http:// and https:// addresses (any case) and remote-track names: opened over the network. */
    static bool isWebAddress(const juce::String& path);
    /** The hash of the path and the current second, folded with a process-wide counter, so that
        no two requests share an id. */
    static juce::uint64 makeRequestId(const juce::String& path);

    /** Web streams the jobs tried to open. */
    int getWebStreamCount() const noexcept { return webStreamCount.load(); }

private:
    friend class AsyncCreateReader;
    friend class AsyncCreateFullReader;

    AsyncReaderFactory();

    void addLiveJob(AsyncCreateReader* job);
    void removeLiveJob(AsyncCreateReader* job);
    /** True once for a request still awaited (not cancelled); its delivery may go ahead. */
    bool takeDelivery(juce::uint64 requestId);
    juce::AudioFormatReader* readerFromFormat(juce::AudioFormat& format, const juce::File& file);

    juce::AudioFormatManager primaryFormats;
    juce::AudioFormatManager secondaryFormats;
    juce::AudioFormat* secondaryFfmpeg = nullptr;
    juce::AudioFormat* secondaryImage = nullptr;
    juce::CriticalSection jobsLock;
    std::vector<AsyncCreateReader*> liveJobs; // in the order queued
    std::set<juce::uint64> awaitedDeliveries; // requests neither delivered nor cancelled
    std::atomic<int> webStreamCount { 0 };
    const juce::uint64 generation;
    juce::ThreadPool pool;

    JUCE_DECLARE_NON_COPYABLE(AsyncReaderFactory)
};
} // namespace tarvelion_engine
