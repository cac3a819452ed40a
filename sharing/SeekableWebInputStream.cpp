#include "sharing/SeekableWebInputStream.h"

#include "sharing/WebRequests.h"

namespace remote_media
{
namespace
{
/** Reads and drops count bytes; false when the stream ends first. */
bool skipBytes(juce::InputStream& stream, juce::int64 count)
{
    char buffer[16384];
    while (count > 0)
    {
        const int got = stream.read(buffer, static_cast<int>(juce::jmin<juce::int64>(count, sizeof(buffer))));
        if (got <= 0)
            return false;
        count -= got;
    }
    return true;
}

juce::String findHeader(const juce::StringPairArray& headers, const char* name)
{
    for (const auto& key : headers.getAllKeys())
        if (key.equalsIgnoreCase(name))
            return headers[key].trim();
    return {};
}
} // namespace

SeekableWebInputStream::SeekableWebInputStream(const juce::URL& address, const juce::String& headers,
                                               juce::StringPairArray* responseHeaders, int mode)
    : url(address), retryMode(mode), extraHeaders(headers)
{
    int status = 0;
    auto first = openURLStream(url, 0, retryMode, extraHeaders, &status, responseHeaders);
    // An error page is not the file.
    if (first != nullptr && (status == 200 || status == 206))
    {
        firstStatus = status;
        totalLength = first->getTotalLength();
        current = std::move(first);
    }
}

SeekableWebInputStream::~SeekableWebInputStream() = default;

bool SeekableWebInputStream::isExhausted()
{
    const juce::ScopedLock held(lock);
    return current == nullptr || current->isExhausted();
}

juce::int64 SeekableWebInputStream::getPosition()
{
    const juce::ScopedLock held(lock);
    return current != nullptr ? current->getPosition() + startOffset : 0;
}

int SeekableWebInputStream::read(void* destBuffer, int maxBytesToRead)
{
    const juce::ScopedLock held(lock);
    if (current == nullptr || maxBytesToRead <= 0)
        return 0;
    const auto left = juce::jmax<juce::int64>(0, totalLength - getPosition());
    const int wanted = static_cast<int>(juce::jmin<juce::int64>(maxBytesToRead, left));
    // The connection may answer a little at a time: a read gives what was asked unless the body ends.
    auto* dest = static_cast<char*>(destBuffer);
    int total = 0;
    while (total < wanted)
    {
        const int got = current->read(dest + total, wanted - total);
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}

bool SeekableWebInputStream::setPosition(juce::int64 newPosition)
{
    if (newPosition == getPosition())
        return true;
    juce::String headers = "Range: bytes=" + juce::String(newPosition) + "-";
    if (extraHeaders.isNotEmpty())
        headers = extraHeaders + "\r\n" + headers;
    const juce::ScopedLock held(lock);
    current.reset();
    current = openAt(newPosition, headers);
    return true;
}

std::unique_ptr<juce::InputStream> SeekableWebInputStream::openAt(juce::int64 position, const juce::String& headers)
{
    int status = 0;
    juce::StringPairArray replyHeaders(true);
    auto stream = openURLStream(url, 0, retryMode, headers, &status, &replyHeaders);
    if (stream == nullptr)
        return nullptr;
    if (status == 206)
    {
        // "bytes <first>-<last>/<total>": only a range that starts at the asked byte is this position.
        const auto range = findHeader(replyHeaders, "Content-Range");
        const auto first = range.fromFirstOccurrenceOf("bytes", false, true).trim().getLargeIntValue();
        if (first != position)
            return nullptr;
        startOffset = position;
        return stream;
    }
    if (status == 200)
    {
        // The server ignored the range and sent the whole file: read through to the position.
        startOffset = 0;
        if (!skipBytes(*stream, position))
            return nullptr;
        return stream;
    }
    return nullptr;
}
} // namespace remote_media
