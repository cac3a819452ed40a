#include "plinth/net/Download.h"

#include "foundation/core/FailureLog.h"
#include "plinth/text/FileUtilities.h"

#include <juce_events/juce_events.h>

namespace plinth
{
namespace
{
// The host part of an http(s) URL text, without port; empty when it carries user information
// (which could make a remote host look like a loopback one).
juce::String hostOf(const juce::String& urlText)
{
    const int start = urlText.indexOf("://");
    if (start < 0)
        return {};
    juce::String authority = urlText.substring(start + 3);
    for (auto stop : { '/', '?', '#' })
        authority = authority.upToFirstOccurrenceOf(juce::String::charToString(stop), false, false);
    if (authority.containsChar('@'))
        return {};
    if (authority.startsWithChar('['))
        return authority.upToFirstOccurrenceOf("]", true, false);
    return authority.upToFirstOccurrenceOf(":", false, false);
}

bool isLoopbackHost(const juce::String& host)
{
    if (host.equalsIgnoreCase("localhost") || host == "[::1]")
        return true;
    juce::StringArray parts;
    parts.addTokens(host, ".", "");
    if (parts.size() != 4 || parts[0] != "127")
        return false;
    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || !part.containsOnly("0123456789") || part.getIntValue() > 255)
            return false;
    return true;
}

// "bytes first-last/complete" must start at the offset asked for, cover the announced length
// (when known) and run to the end of the resource (when its size is given).
bool contentRangeMatches(const juce::String& header, juce::int64 offset, juce::int64 length)
{
    const juce::String value = header.trim();
    if (!value.startsWithIgnoreCase("bytes "))
        return false;
    const juce::String rangeSet = value.substring(6).trim();
    const juce::String range = rangeSet.upToFirstOccurrenceOf("/", false, false).trim();
    const juce::String complete = rangeSet.fromFirstOccurrenceOf("/", false, false).trim();
    const juce::String firstText = range.upToFirstOccurrenceOf("-", false, false).trim();
    const juce::String lastText = range.fromFirstOccurrenceOf("-", false, false).trim();
    if (firstText.isEmpty() || lastText.isEmpty() || !firstText.containsOnly("0123456789")
        || !lastText.containsOnly("0123456789"))
        return false;
    const juce::int64 first = firstText.getLargeIntValue();
    const juce::int64 last = lastText.getLargeIntValue();
    if (first != offset || last < first)
        return false;
    if (length >= 0 && last - first + 1 != length)
        return false;
    if (complete != "*")
    {
        if (complete.isEmpty() || !complete.containsOnly("0123456789") || complete.getLargeIntValue() != last + 1)
            return false;
    }
    return true;
}

struct StopListener : juce::WebInputStream::Listener
{
    explicit StopListener(Download& d) : download(d) {}
    bool postDataSendProgress(juce::WebInputStream&, int, int) override { return !download.shouldStop(); }
    Download& download;
};

bool applicationIsQuitting()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->hasStopMessageBeenSent();
}
} // namespace

Download::Download(DownloadOwner* o) : owner(o), buffer(static_cast<size_t>(bufferSize)) {}

Download::~Download() = default;

bool Download::shouldStop() { return cancelled.load() || (owner != nullptr && owner->shouldStopDownload(*this)); }

void Download::cancel()
{
    cancelled.store(true);
    const juce::ScopedLock sl(streamLock);
    if (currentStream != nullptr)
        currentStream->cancel();
}

juce::String Download::fileNameFor(const juce::URL& u)
{
    // The URL keeps its query and anchor apart; "+" is a plain character in a path.
    juce::String path = u.toString(false).upToFirstOccurrenceOf("#", false, false);
    const juce::String last = path.fromLastOccurrenceOf("/", false, false);
    juce::String name = juce::URL::removeEscapeChars(last.replace("+", "%2B"));
    // Decoded separators must not lead out of the destination folder: the name stays one name.
    name = name.replaceCharacters("/\\", "__");
    if (name.isEmpty() || name == "." || name == "..")
        return {};
    return name;
}

bool Download::isAllowedURL(const juce::URL& u)
{
    const juce::String text = u.toString(false);
    const juce::String scheme = text.upToFirstOccurrenceOf("://", false, false).toLowerCase();
    const juce::String host = hostOf(text);
    if (host.isEmpty())
        return false;
    if (scheme == "https")
        return true;
    return scheme == "http" && isLoopbackHost(host);
}

juce::URL Download::makeServerURL(const juce::String& host, const juce::String& path)
{
    juce::String base = host.trim();
    if (!base.contains("://"))
        base = "https://" + base;
    while (base.endsWithChar('/'))
        base = base.dropLastCharacters(1);
    return juce::URL(base + (path.startsWithChar('/') ? path : "/" + path));
}

juce::String Download::getAddressText() const
{
    return url.toString(false).upToFirstOccurrenceOf("?", false, false).upToFirstOccurrenceOf("#", false, false);
}

juce::Result Download::finish(const juce::Result& outcome, bool resume)
{
    state = outcome.wasOk() ? done : failed;
    // Only a regular file is ever removed here, never a folder that happens to have the name.
    if (outcome.failed() && (deletePartialFile || !resume) && destinationFile.existsAsFile())
        destinationFile.deleteFile();
    return outcome;
}

int Download::download(bool resume)
{
    [[maybe_unused]] const auto result = tryDownload(resume);
    return state;
}

juce::Result Download::tryDownload(bool resume)
{
    const auto result = transfer(resume);
    if (result.failed() && !stopped)
        core::logFailure("Downloading " + getAddressText(), result);
    return result;
}

juce::Result Download::transfer(bool resume)
{
    deletePartialFile = false;
    stopped = false;
    lastStatusCode = 0;
    responseValidator = {};
    destinationFile = juce::File();

    // Nothing touched by these refusals.
    if (!isAllowedURL(url))
    {
        state = failed;
        return juce::Result::fail("Refused the address " + getAddressText() + ": only https, or http to this computer");
    }
    const juce::String name = fileNameFor(url);
    if (name.isEmpty())
    {
        state = failed;
        return juce::Result::fail("The address " + getAddressText() + " names no file");
    }
    if (destinationFolder == juce::File())
    {
        state = failed;
        return juce::Result::fail("No destination folder for " + getAddressText());
    }

    // Joined by hand: getChildFile would take a name starting with "~" for an absolute path.
    destinationFile = juce::File(destinationFolder.getFullPathName() + "/" + name);
    if (destinationFile.isDirectory())
    {
        state = failed;
        return juce::Result::fail("Cannot download into " + destinationFile.getFullPathName() + ": it is a folder");
    }

    juce::int64 offset = 0;
    if (destinationFile.existsAsFile())
    {
        if (resume)
            offset = destinationFile.getSize();
        else
        {
            destinationFile.deleteFile();
            destinationFile.create();
        }
    }

    juce::WebInputStream stream(url, false);
    if (offset > 0)
    {
        juce::String headers = "Range: bytes=" + juce::String(offset) + "-";
        // A validator with a line break would add headers of its own: such a one is not sent.
        if (resumeValidator.isNotEmpty() && !resumeValidator.containsAnyOf("\r\n"))
            headers << "\r\nIf-Range: " << resumeValidator;
        stream.withExtraHeaders(headers);
    }
    stream.withConnectionTimeout(timeoutMs);
    stream.withNumRedirectsToFollow(5);

    // A stream error right after connecting is not checked here: the framework may already hold
    // the first data of a response whose connection then broke. The status (0 without a
    // response) and the transfer loop decide.
    // Known to cancel while it exists; a cancel that came first stops before connecting.
    struct CurrentStream
    {
        CurrentStream(Download& d, juce::WebInputStream& s) : download(d)
        {
            const juce::ScopedLock sl(download.streamLock);
            download.currentStream = &s;
        }
        ~CurrentStream()
        {
            const juce::ScopedLock sl(download.streamLock);
            download.currentStream = nullptr;
        }
        Download& download;
    } current(*this, stream);
    if (cancelled.load())
    {
        stopped = true;
        return finish(juce::Result::fail("The download of " + getAddressText() + " was stopped"), resume);
    }

    StopListener listener(*this);
    if (!stream.connect(&listener))
    {
        stopped = cancelled.load();
        return finish(juce::Result::fail("Cannot connect to " + getAddressText()), resume);
    }

    lastStatusCode = stream.getStatusCode();
    {
        const auto responseHeaders = stream.getResponseHeaders();
        responseValidator = responseHeaders["ETag"].trim();
        if (responseValidator.isEmpty())
            responseValidator = responseHeaders["Last-Modified"].trim();
    }
    const juce::int64 total = stream.getTotalLength(); // of the part sent; -1 when not announced
    if (lastStatusCode == 200)
    {
        // The whole resource came back: a server that ignores the range restarts the file.
        if (offset > 0)
        {
            offset = 0;
            destinationFile.deleteFile();
        }
    }
    else if (lastStatusCode == 206)
    {
        // The framework's curl backend drops the first header line of a response; servers send
        // Server or Date first, and a 206 whose Content-Range cannot be read is refused.
        if (!contentRangeMatches(stream.getResponseHeaders()["Content-Range"], offset, total))
            return finish(juce::Result::fail("The server sent another part of " + getAddressText()
                                             + " than the one asked for (from byte " + juce::String(offset) + ")"),
                          resume);
    }
    else if (lastStatusCode == 0)
    {
        return finish(juce::Result::fail("Cannot connect to " + getAddressText() + ": no answer came"), resume);
    }
    else
    {
        // Any other status, 4xx and 5xx among them.
        return finish(
            juce::Result::fail("The server answered " + juce::String(lastStatusCode) + " for " + getAddressText()),
            resume);
    }

    const juce::int64 freeBytes = destinationFile.getBytesFreeOnVolume();
    if (total >= 0 && total >= freeBytes)
        return finish(noSpaceFor(destinationFile, total, freeBytes), resume);

    bool interrupted = false;
    bool stoppedByOwner = false;
    juce::Result written = juce::Result::ok();
    juce::int64 received = 0;
    {
        const auto folderMade = destinationFolder.createDirectory();
        if (folderMade.failed())
            return finish(juce::Result::fail("Cannot create the folder " + destinationFolder.getFullPathName() + ": "
                                             + folderMade.getErrorMessage()),
                          resume);
        juce::FileOutputStream out(destinationFile, bufferSize);
        if (out.failedToOpen() || !out.setPosition(offset))
            return finish(juce::Result::fail("Cannot open " + destinationFile.getFullPathName() + ": "
                                             + (out.getStatus().failed() ? out.getStatus().getErrorMessage()
                                                                         : juce::String("cannot seek"))),
                          resume);

        for (;;)
        {
            // Exhausted: the end of the data, or a broken connection with nothing left buffered.
            // Data the framework took in before the connection broke is still read and kept.
            if (stream.isExhausted())
                break;
            const int wanted =
                total >= 0 ? static_cast<int>(juce::jmin<juce::int64>(bufferSize, total - received)) : bufferSize;
            if (wanted <= 0)
                break;
            const int n = stream.read(buffer.get(), wanted);
            if (n < 0)
            {
                interrupted = true; // a read error: the partial file is kept for a resume
                break;
            }
            if (n > 0 && !out.write(buffer.get(), static_cast<size_t>(n)))
            {
                written = writeFailureOf(destinationFile, out.getStatus(), bufferSize);
                break;
            }
            received += n;
            if (owner != nullptr)
                owner->downloadProgressChanged(*this, total >= 0 ? static_cast<double>(offset + received)
                                                                       / static_cast<double>(offset + total)
                                                                 : -1.0);
            if (shouldStop())
            {
                interrupted = true;
                stoppedByOwner = true;
                break;
            }
            if (n == 0)
                break;
        }
        // A broken connection (a stream error): the partial file is kept for a resume.
        if (stream.isError())
            interrupted = true;

        out.flush();
        if (written.wasOk() && !out.getStatus().wasOk())
            written = writeFailureOf(destinationFile, out.getStatus(), bufferSize);
    }

    // A stop asked by the owner discards the partial file, unless the application is quitting.
    if (stoppedByOwner && !applicationIsQuitting())
        deletePartialFile = true;

    if (stoppedByOwner)
    {
        stopped = true;
        return finish(juce::Result::fail("The download of " + getAddressText() + " was stopped"), resume);
    }
    if (written.failed())
        return finish(written, resume);
    const juce::String progress = juce::String(offset + received) + " of "
                                  + (total >= 0 ? juce::String(offset + total) : juce::String("an unknown number of"))
                                  + " bytes";
    if (interrupted)
        return finish(juce::Result::fail("The connection to " + getAddressText() + " broke after " + progress), resume);
    if (total >= 0 ? (received < total || destinationFile.getSize() != offset + total)
                   : (stream.isError() || destinationFile.getSize() != offset + received)) // no length announced
        return finish(juce::Result::fail("The download of " + getAddressText() + " ended incomplete after " + progress),
                      resume);
    return finish(juce::Result::ok(), resume);
}
} // namespace plinth
