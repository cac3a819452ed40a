#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace plinth
{
/** Fetches one resource over HTTP(S) into a file of a destination folder, synchronously on the
    calling worker thread. It can resume a partial file with an open byte range; a server that
    ignores the range restarts the file. Plain http is allowed for loopback hosts only. */
class Download
{
public:
    /** Told of progress and asked whether to stop, on the downloading thread. Never deleted through this. */
    class DownloadOwner
    {
    public:
        virtual bool shouldStopDownload(Download& download) = 0;
        /** fraction in 0 ... 1, or -1 while the length is unknown. */
        virtual void downloadProgressChanged(Download& download, double fraction) = 0;

    protected:
        ~DownloadOwner() = default;
    };

    enum State
    {
        notRun = 0,
        failed = 1,
        done = 2
    };

    static constexpr int bufferSize = 32768;

    explicit Download(DownloadOwner* owner);
    virtual ~Download();

    void setDestinationFolder(const juce::File& folder) { destinationFolder = folder; }
    // Copied through a temporary: juce::URL's copy assignment memcpys from a null block when it
    // has no POST data, which the sanitizers (rightly) stop on; its move assignment does not.
    void setURL(const juce::URL& newURL) { url = juce::URL(newURL); }
    /** The validator (an ETag or a Last-Modified date) of the partial file's first response. When
        set, a resume sends it as If-Range, so a server whose resource changed since answers with
        the whole new one (200) instead of a range of it; empty sends a bare range. */
    void setResumeValidator(const juce::String& validator) { resumeValidator = validator; }
    /** The ETag of the last response, else its Last-Modified date; empty when it had neither. */
    juce::String getResponseValidator() const { return responseValidator; }
    /** Connection time-out in milliseconds (5000 after construction). */
    void setTimeout(int milliseconds) noexcept { timeoutMs = milliseconds; }

    int getState() const noexcept { return state; }
    /** The destination file of the last download (the folder's child named after the URL). */
    juce::File getFile() const { return destinationFile; }
    /** The HTTP status of the last download's response; 0 when none came. */
    int getLastStatusCode() const noexcept { return lastStatusCode; }
    /** Whether the owner asks to stop, or cancel was called. */
    bool shouldStop();
    /** Stops the download under way (or the next one) from any thread: a read waiting on a
        silent server returns at once instead of after the low-speed time-out. */
    void cancel();

    /** Runs the whole transfer and returns failed or done (also the new state). With resume, an
        existing file is continued from its size; a failure other than a stop keeps it for the
        next attempt. Without resume, an existing file is replaced, and removed on failure. */
    int download(bool resume);
    /** download, with the reason when it fails ("The server answered 404 for <address>", "No space
        left on the disk writing <file> ...", "Cannot connect to <address>", ...). Failures other
        than a stop asked by the owner go to the failure log too. */
    juce::Result tryDownload(bool resume);

    /** The plain file name a URL is saved under: the last part of its path, %-decoded, with any
        separator turned into "_"; empty when there is none (or it is "." or ".."). */
    static juce::String fileNameFor(const juce::URL& url);
    /** https to any host; http to a loopback host only. */
    static bool isAllowedURL(const juce::URL& url);
    /** The URL of a path on a host given by the settings; https when the host text has no scheme. */
    static juce::URL makeServerURL(const juce::String& host, const juce::String& path);

private:
    juce::Result finish(const juce::Result& outcome, bool resume);
    juce::Result transfer(bool resume);
    /** The URL without its query (where tokens travel), for reasons. */
    juce::String getAddressText() const;

    DownloadOwner* owner; // not owned, may be null
    int state = notRun;
    juce::File destinationFolder;
    juce::File destinationFile;
    juce::URL url;
    int timeoutMs = 5000;
    juce::HeapBlock<char> buffer;
    int lastStatusCode = 0;
    juce::String resumeValidator, responseValidator;
    bool deletePartialFile = false;
    bool stopped = false; // the last download ended by the owner's stop: not a failure to log
    std::atomic<bool> cancelled { false };
    juce::CriticalSection streamLock;
    juce::WebInputStream* currentStream = nullptr; // under streamLock, while a transfer runs

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Download)
};
} // namespace plinth
